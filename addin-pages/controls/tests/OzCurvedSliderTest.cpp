#include <gtest/gtest.h>

#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"

#include <QSignalSpy>
#include <QTest>

using namespace tellora;

namespace {

struct SliderFixture {
    SliderFixture()
    {
        slider.setGeometry(0, 0, 57, 15);
        slider.setMax(60);
        slider.setMin(0);
        slider.setThumbSize(11);
        slider.show();
    }
    QWidget parent;
    OzCurvedSlider slider { &parent };
};

} // namespace

TEST(OzCurvedSliderTest, ThumbFollowsTheShallowCurve)
{
    SliderFixture f;
    // 46 pixels over 60 units.
    const struct {
        int position;
        QPoint topLeft;
    } cases[]
        = { { 50, { 38, 1 } }, { 30, { 23, 2 } }, { 0, { 0, 0 } }, { 60, { 46, 0 } }, { 10, { 7, 1 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        f.slider.setPosition(c.position);
        EXPECT_EQ(f.slider.thumbRect(), QRect(c.topLeft, QSize(11, 11)));
    }
    // Set positions are clamped, and an empty range leaves the thumb at the left end.
    f.slider.setPosition(99);
    EXPECT_EQ(f.slider.Position(), 60);
    f.slider.setMax(0);
    f.slider.setPosition(0);
    EXPECT_EQ(f.slider.thumbRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.slider.positionFromX(30), 0);
}

TEST(OzCurvedSliderTest, DraggingTheThumbFiresAChangeAtEveryStepAndSettingDoesNot)
{
    SliderFixture f;
    QSignalSpy changes(&f.slider, &OzCurvedSlider::OnChange);
    f.slider.setPosition(30);
    EXPECT_EQ(changes.count(), 0);

    // A press beside the thumb does not drag.
    QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(50, 7));
    EXPECT_FALSE(f.slider.isDragging());
    QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(50, 7));

    QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(27, 7));
    ASSERT_TRUE(f.slider.isDragging());
    QMouseEvent toLeft(QEvent::MouseMove, QPointF(3, 7), QPointF(3, 7), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&f.slider, &toLeft);
    EXPECT_EQ(f.slider.Position(), 0); // not more than half the thumb: Min
    QMouseEvent toRight(QEvent::MouseMove, QPointF(57, 7), QPointF(57, 7), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&f.slider, &toRight);
    EXPECT_EQ(f.slider.Position(), 60); // the width and beyond: Max
    EXPECT_EQ(changes.count(), 2);
    // Released inside: the drag ends without another change.
    QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(50, 7));
    EXPECT_FALSE(f.slider.isDragging());
    EXPECT_EQ(changes.count(), 2);
}

TEST(OzCurvedSliderTest, ReleasingOutsideWhileDraggingFiresOneChange)
{
    SliderFixture f;
    QSignalSpy changes(&f.slider, &OzCurvedSlider::OnChange);
    f.slider.setPosition(30);
    QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(27, 7));
    ASSERT_TRUE(f.slider.isDragging());
    QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_FALSE(f.slider.isDragging());
    EXPECT_EQ(changes.count(), 1);
    // The leave that follows the release fires nothing more.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&f.slider, &leave);
    EXPECT_EQ(changes.count(), 1);
}

TEST(OzSkinnedImageTest, RecoloursTheForegroundAndKeepsTheBackgroundClear)
{
    // A white picture with a grey mark: white is the transparent colour.
    QImage source(4, 2, QImage::Format_RGB32);
    source.fill(Qt::white);
    source.setPixelColor(1, 0, QColor(0x67, 0x6a, 0x69));
    source.setPixelColor(2, 1, QColor(0x67, 0x6a, 0x69));

    QWidget parent;
    OzSkinnedImage image(&parent, QColor(0x67, 0x6a, 0x69));
    image.setMaskPicture(source, Qt::white);
    EXPECT_EQ(image.picture().pixelColor(1, 0), QColor(0x67, 0x6a, 0x69));
    EXPECT_EQ(qAlpha(image.picture().pixel(0, 0)), 0);

    // Two colours in a row: the second recolours from the first.
    image.changeForegroundColor(QColor(255, 0, 0));
    image.changeForegroundColor(QColor(0, 0, 200));
    EXPECT_EQ(image.ForegroundColor(), QColor(0, 0, 200));
    EXPECT_EQ(image.picture().pixelColor(1, 0), QColor(0, 0, 200));
    EXPECT_EQ(image.picture().pixelColor(2, 1), QColor(0, 0, 200));
    EXPECT_EQ(qAlpha(image.picture().pixel(3, 1)), 0);
    // The current colour changes nothing.
    const QImage before = image.picture();
    image.changeForegroundColor(QColor(0, 0, 200));
    EXPECT_EQ(image.picture(), before);

    // Grey becomes black, white stays.
    const QImage black = OzSkinnedImage::replaceZavGrayWithBlack(source);
    EXPECT_EQ(black.pixelColor(1, 0), QColor(Qt::black));
    EXPECT_EQ(black.pixelColor(0, 0), QColor(Qt::white));
}
