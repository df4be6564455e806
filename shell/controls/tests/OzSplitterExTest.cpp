/*
 * Checks the grip of seven dots in the middle of a splitter handle, first as computed places and
 * then as pixels in a grab of the handle. The fixture gives the fill and the dark palette colour
 * known values, so each pixel can be told apart as fill, shadow or highlight. Both orientations
 * use the same dot pattern, turned from a row into a column.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "shell/controls/OzSplitterEx.h"
#include "shell/controls/OzSplitterExHandle.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;

namespace {

const QRgb kShadow = qRgb(90, 100, 120);
const QRgb kFill = qRgb(238, 243, 250);
const QRgb kWhite = qRgb(255, 255, 255);

TEST(OzSplitterExTest, DotPlaces)
{
    // The dots stand 5 pixels apart around the centre of the rectangle, from 15 before it to 15
    // after it. Halves are rounded down: height 101 gives centre 50 and dots from 35 to 65, width
    // 5 gives x 2.
    const QList<QPoint> across = OzSplitterExHandle::dotPlaces(QRect(0, 0, 200, 4), false);
    EXPECT_EQ(across,
        (QList<QPoint> { { 85, 2 }, { 90, 2 }, { 95, 2 }, { 100, 2 }, { 105, 2 }, { 110, 2 }, { 115, 2 } }));
    const QList<QPoint> down = OzSplitterExHandle::dotPlaces(QRect(0, 0, 5, 101), true);
    EXPECT_EQ(down,
        (QList<QPoint> { { 2, 35 }, { 2, 40 }, { 2, 45 }, { 2, 50 }, { 2, 55 }, { 2, 60 }, { 2, 65 } }));
}

// A splitter of two labels with a 4-pixel handle, in the given orientation.
struct SplitterFixture {
    // The splitter owns the labels added to it and deletes them with itself.
    OzSplitterEx splitter;
    explicit SplitterFixture(Qt::Orientation orientation)
        : splitter(orientation)
    {
        splitter.addWidget(new QLabel("picture"));
        splitter.addWidget(new QLabel("thumbnails"));
        splitter.setHandleWidth(4);
        splitter.setColor(QColor(kFill));
        QPalette palette = splitter.palette();
        palette.setColor(QPalette::Dark, QColor(kShadow));
        splitter.setPalette(palette);
        // At 200 x 200 the handle is 200 long in either orientation, which puts its centre dot at
        // 100.
        splitter.resize(200, 200);
    }
    // Handle 1 lies between the two labels. QSplitter also has a handle 0 before the first widget,
    // but that one stays hidden.
    QImage handle() { return splitter.handle(1)->grab().toImage(); }
};

TEST(OzSplitterExTest, HandleAboveAStripShowsARowOfDotsFromItsMiddle)
{
    // Vertical means that the widgets are stacked, so the handle between them is a flat strip.
    SplitterFixture f(Qt::Vertical);
    const QImage image = f.handle();
    ASSERT_EQ(image.size(), QSize(200, 4));
    // Centre (100, 2): dots at x 85 … 115, two rows of each inside the handle.
    for (int x : { 85, 90, 95, 100, 105, 110, 115 }) {
        EXPECT_EQ(image.pixel(x, 2), kShadow) << x;
        EXPECT_EQ(image.pixel(x + 1, 3), kShadow) << x;
        EXPECT_EQ(image.pixel(x + 2, 2), kWhite) << x;
        EXPECT_EQ(image.pixel(x + 2, 3), kWhite) << x;
        EXPECT_EQ(image.pixel(x, 1), kFill) << x;
    }
    // The first dot starts at 85 and the last one, at 115, ends with its highlight in column 117,
    // so 84 and 118 are the nearest pixels that must still be fill.
    EXPECT_EQ(image.pixel(84, 2), kFill);
    EXPECT_EQ(image.pixel(118, 2), kFill);
    EXPECT_EQ(image.pixel(10, 0), kFill);
    control_pictures::saveGrab(f.splitter, "splitter-row-of-dots");
}

TEST(OzSplitterExTest, HandleBetweenSideBySideWidgetsShowsAColumn)
{
    SplitterFixture f(Qt::Horizontal);
    const QImage image = f.handle();
    ASSERT_EQ(image.size(), QSize(4, 200));
    // The handle is 4 wide and the dots start at x 2, so only their columns 2 and 3 can be seen.
    for (int y : { 85, 90, 95, 100, 105, 110, 115 }) {
        EXPECT_EQ(image.pixel(2, y), kShadow) << y;
        EXPECT_EQ(image.pixel(3, y + 1), kShadow) << y;
        EXPECT_EQ(image.pixel(2, y + 2), kWhite) << y;
    }
    EXPECT_EQ(image.pixel(2, 84), kFill);
    EXPECT_EQ(image.pixel(2, 118), kFill);
    control_pictures::saveGrab(f.splitter, "splitter-column-of-dots");
}

} // namespace
