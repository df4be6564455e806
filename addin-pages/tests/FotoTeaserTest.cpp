/*
 * Checks the photo teaser's click areas, layout, icon colours and its behaviour without a picture.
 * The fixture supplies a bare host widget, and make() builds the teaser on it with a callback that
 * records the actions raised. The controls are looked up by object name on the host, because they
 * are children of the host and not of the teaser. Positions are mostly checked relative to the
 * neighbouring control, so they hold for other font sizes.
 */
#include <gtest/gtest.h>

#include "addin-pages/FotoTeaser.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/DirectoryInfo.h"
#include "common/ProgramFolders.h"
#include "common/SystemUtils.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

// The photo teaser on a plain tray-coloured surface, with the picture the build drew.

using namespace tellora;

namespace {

class FotoTeaserTest : public ::testing::Test {
protected:
    // The host paints its own background, so the screenshots show the teaser on a filled surface.
    // It is not shown yet; make() does that.
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(520, 420);
        QPalette pal = host->palette();
        pal.setColor(QPalette::Window, QColor(0xF0, 0xF2, 0xF5));
        host->setPalette(pal);
        host->setAutoFillBackground(true);
    }
    // The program directory is a process-wide setting that one test redirects; it is reset after
    // every test here so that later ones find their pictures.
    void TearDown() override { setProgramDirectory(nullptr); }

    // Builds the teaser before the host is shown: in Qt, children added to a widget that is
    // already visible stay hidden until they are shown themselves. The callback captures the
    // fixture, so the teaser must not raise actions after the fixture is gone.
    FotoTeaser& make(bool mini)
    {
        teaser = new FotoTeaser(
            host.get(), ZavSkinProvider::getInstance().getDefaultSkin(), QRect(8, 6, 200, 200),
            [this](int action, bool async) { raised.emplace_back(action, async); }, mini);
        host->show();
        return *teaser;
    }
    template <class Control> Control* control(const char* name) const
    {
        return host->findChild<Control*>(QLatin1String(name));
    }

    std::unique_ptr<QWidget> host;
    FotoTeaser* teaser = nullptr;
    // Action number and async flag, in the order raised.
    std::vector<std::pair<int, bool>> raised;
};

} // namespace

// A position exactly on a boundary belongs to the third on its left. With width 400 the integer
// boundaries are 400 / 3 = 133 and 800 / 3 = 266, so 134 is the first position of the second third
// and 267 the first of the last.
TEST(FotoTeaserRule, TheClickedThirdOfThePictureGivesTheAction)
{
    struct Case {
        int x;
        int width;
        int action;
    };
    const Case cases[] = {
        { 0, 300, 960 },
        { 100, 300, 960 }, // exactly w/3
        { 101, 300, 961 },
        { 200, 300, 961 }, // exactly 2w/3
        { 201, 300, 962 },
        { 299, 300, 962 },
        { 133, 400, 960 }, // 400/3 = 133 by integer division
        { 134, 400, 961 },
        { 267, 400, 962 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FotoTeaser::actionAt(c.x, c.width), c.action) << c.x << " of " << c.width;
}

TEST_F(FotoTeaserTest, ThePictureWorksAsThreeButtonsAndTheUsesFollowTheCaptions)
{
    make(false);
    auto* picture = control<QLabel>("imgThumbs");
    ASSERT_NE(picture->pixmap().toImage().isNull(), true) << "the build drew images/FotoTeaser.png";
    EXPECT_EQ(picture->x(), 35);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below it
    // and 13 is the actual gap. The other position checks in this test are written the same way.
    EXPECT_EQ(picture->y(), control<QLabel>("lblTitle")->geometry().bottom() + 1 + 13);
    const int w = picture->width();
    // Takes the last position of the first third and then the first positions of the second and
    // last thirds, which gives 960, 961 and 962.
    for (const int x : { w / 3, w / 3 + 1, 2 * w / 3 + 1 })
        QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(x, picture->height() / 2));
    // A release of the right button counts too; at x 5 it raises 960 a second time.
    QTest::mouseRelease(picture, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(raised,
        (std::vector<std::pair<int, bool>> {
            { 960, false }, { 961, false }, { 962, false }, { 960, false } }));

    EXPECT_EQ(control<QLabel>("lblFolders")->text(), QStringLiteral("From your \nphoto folders.."));
    for (const char* caption : { "lblFolders", "lblScreenshot", "lblCards" })
        EXPECT_EQ(control<QLabel>(caption)->y(), picture->geometry().bottom() + 1 + 10) << caption;
    EXPECT_EQ(
        control<QLabel>("lblPerfect")->y(), control<QLabel>("lblFolders")->geometry().bottom() + 1 + 50);
    EXPECT_EQ(control<OzBiColorTransButton>("btnFacebook")->y(),
        control<OzBiColorTransButton>("btnEmail")->geometry().bottom() + 1 + 5);
    EXPECT_EQ(control<QLabel>("lblUses3")->x(),
        control<OzBiColorTransButton>("btnEmail")->geometry().right() + 1 + 8);
    testing_support::saveGrab(*host, QStringLiteral("FotoTeaser_full"));

    // Searches the host recursively, so one control forgotten by showComponents would fail the
    // test.
    teaser->showComponents(false);
    for (QWidget* child : host->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
}

namespace {

// The pixels a two-colour picture draws: all but those of its transparent colour, which for the
// build's pictures is white and for a recoloured glyph the complement of its foreground.
QImage drawnPixels(const QImage& picture, QRgb transparent)
{
    // A new QImage starts with undefined pixels; the loop writes every one of them, so the mask
    // needs no fill. Only the lower 24 bits are compared, which leaves alpha out.
    QImage mask(picture.size(), QImage::Format_Mono);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            mask.setPixel(x, y, (picture.pixel(x, y) & 0xffffff) == (transparent & 0xffffff) ? 0 : 1);
    return mask;
}

} // namespace

// Shape and colour are checked separately: first the masks of the glyph and the source picture
// must match, then the drawn pixels must have the skin's colour.
TEST_F(FotoTeaserTest, TheMailAndSocialNetworkIconsAreTheBuildsPicturesInTheSkinsColour)
{
    make(false);
    const ZavSkin& skin = ZavSkinProvider::getInstance().getDefaultSkin();
    const QRgb foreground = colorToQColor(skin.TrayForeground()).rgb();
    const struct {
        const char* button;
        const char* picture;
    } icons[]
        = { { "btnEmail", ":/addin-pages/EMAIL.png" }, { "btnFacebook", ":/addin-pages/FACEBOOK16.png" } };
    for (const auto& icon : icons) {
        const QImage picture(QLatin1String(icon.picture));
        ASSERT_FALSE(picture.isNull()) << icon.picture;
        auto* button = control<OzBiColorTransButton>(icon.button);
        const QImage& glyph = button->Glyph();
        // Stops here if the sizes differ, as the masks could not match in that case.
        ASSERT_EQ(glyph.size(), picture.size()) << icon.button;
        // The glyph is masked with the button's own transparent colour, the source picture with
        // white; after that only the shapes are compared.
        const QImage drawn = drawnPixels(glyph, colorToQColor(button->TransparentColor()).rgb());
        EXPECT_EQ(drawn, drawnPixels(picture, qRgb(255, 255, 255)))
            << icon.button << " shows the shape the build drew";
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                if (drawn.pixelIndex(x, y)) {
                    // Alpha is set on both sides so that only the colour counts. The assertion
                    // ends the test at the first wrong pixel, where an expectation would report
                    // each one.
                    ASSERT_EQ(glyph.pixel(x, y) | 0xff000000u, foreground | 0xff000000u) << icon.button;
                }
            }
        }
        EXPECT_GE(button->width(), picture.width()) << icon.button << " shows its whole picture";
    }
    // The diary's icon stays in the same column and recoloured as well.
    auto* diary = control<OzBiColorTransButton>("btnDiary");
    EXPECT_EQ(diary->x(), 35);
    EXPECT_EQ(diary->ForegroundColor(), skin.TrayForeground());
    testing_support::saveGrab(*host, QStringLiteral("FotoTeaser_icons"));
}

TEST_F(FotoTeaserTest, AMiniTeaserShowsOnlyHeadingPictureAndCaptions)
{
    make(true);
    QStringList names;
    for (QWidget* child : host->findChildren<QWidget*>())
        names.append(child->objectName());
    // Sorted so that the comparison does not depend on the order in which the controls were
    // created.
    names.sort();
    EXPECT_EQ(names, (QStringList { "imgThumbs", "lblCards", "lblFolders", "lblScreenshot", "lblTitle" }));
    testing_support::saveGrab(*host, QStringLiteral("FotoTeaser_mini"));
    // The host lives on and owns the controls as their parent, so they disappear here only if the
    // teaser's destructor removes them.
    delete teaser;
    EXPECT_TRUE(host->findChildren<QWidget*>().isEmpty()) << "the teaser's controls go with it";
}

TEST_F(FotoTeaserTest, AMissingPictureLeavesAnEmptyStripWithTheCaptionsBelowIt)
{
    const auto empty = testing_support::TestEnvironment::makeScratchDir("no-pictures");
    // Must come before make(), so that the teaser looks for its picture in the empty folder.
    setProgramDirectory(DirectoryInfo::create(QString::fromStdString(empty.string())));
    make(true);
    auto* picture = control<QLabel>("imgThumbs");
    // The picture label keeps a size of 100 x 5 without a picture, and the captions still start 10
    // pixels below it.
    EXPECT_EQ(picture->size(), QSize(100, 5));
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_EQ(control<QLabel>("lblCards")->y(), picture->geometry().bottom() + 1 + 10);
}
