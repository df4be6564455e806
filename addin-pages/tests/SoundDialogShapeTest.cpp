#include <gtest/gtest.h>

#include "addin-pages/SoundDialogShape.h"

using namespace tellora::sound_dialog_shape;

namespace {

struct MaskCase {
    const char* name;
    QPoint point;
    bool inClosed; // tray closed, whatever the width
    bool inOpen920x640; // tray open at its least size
    bool inOpen1200x900; // tray open, dragged larger
};

// Points of the head's two ellipses, of the tray's rounded rectangle and of the corners both
// leave out.
const MaskCase kMaskCases[] = {
    { "head centre", { 181, 181 }, true, true, true },
    { "upper ellipse, right rim", { 360, 181 }, true, true, true },
    { "lower ellipse, bottom", { 183, 400 }, true, true, true },
    { "head's top-left corner", { 5, 5 }, false, false, false },
    { "right of the head, below its top", { 361, 35 }, false, true, true },
    { "above the tray", { 361, 5 }, false, false, false },
    { "beside the lower ellipse", { 45, 395 }, false, true, true },
    { "left of the tray", { 5, 395 }, false, false, false },
    { "cut square above the tray", { 31, 31 }, false, false, false },
    { "tray's left edge", { 40, 300 }, false, true, true },
    { "tray's middle", { 600, 300 }, false, true, true },
    { "rounded bottom-right corner", { 915, 635 }, false, false, true },
    { "inside the bottom-right rounding", { 880, 600 }, false, true, true },
    { "rounded bottom-left corner", { 33, 635 }, false, false, true },
    { "beyond 920 x 640", { 1000, 700 }, false, false, true },
    { "beyond the window", { 1300, 300 }, false, false, false },
};

} // namespace

TEST(SoundDialogShapeTest, MaskPointsClosedOpenAndClosedWhenWide)
{
    const QRegion closed = closedRegion();
    const QRegion open = openRegion(kTrayMinimumSize.width(), kTrayMinimumSize.height());
    const QRegion larger = openRegion(1200, 900);
    for (const MaskCase& c : kMaskCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(closed.contains(c.point), c.inClosed);
        EXPECT_EQ(open.contains(c.point), c.inOpen920x640);
        EXPECT_EQ(larger.contains(c.point), c.inOpen1200x900);
    }
    // The upper ellipse reaches one pixel past the designed head, as the window always drew it.
    EXPECT_EQ(closed.boundingRect(), QRect(0, 0, 363, 404));
    EXPECT_EQ(open.boundingRect(), QRect(QPoint(0, 0), kTrayMinimumSize));
}

TEST(SoundDialogShapeTest, OpenRegionNoLargerThanTheHeadGivesTheHead)
{
    // A size the tray cannot have keeps the head, never an empty window.
    EXPECT_EQ(openRegion(0, 0), closedRegion());
    EXPECT_EQ(openRegion(20, 20), closedRegion());
}

TEST(SoundDialogShapeTest, FitToWorkAreaAtEachEdge)
{
    struct Case {
        const char* name;
        QRect window;
        QRect workArea;
        QRect expected;
    };
    const QRect screen(0, 0, 1280, 1024);
    // A second monitor to the right, its panel at the top.
    const QRect second(1280, 24, 1920, 1032);
    const Case cases[] = {
        { "inside stays", { 100, 100, 920, 640 }, screen, { 100, 100, 920, 640 } },
        { "right edge meets the work area's", { 800, 100, 920, 640 }, screen, { 360, 100, 920, 640 } },
        { "exactly at the right edge stays", { 360, 100, 920, 640 }, screen, { 360, 100, 920, 640 } },
        { "bottom edge meets the work area's", { 100, 600, 920, 640 }, screen, { 100, 384, 920, 640 } },
        { "both edges", { 1000, 900, 920, 640 }, screen, { 360, 384, 920, 640 } },
        // A netbook's screen of 1024 x 600 and small laptops' of 800 x 600, a panel of 32 below:
        // a window larger than the work area is cut to it, its close box on the screen.
        { "taller than a netbook's work area", { 240, 100, 920, 700 }, { 0, 0, 1024, 568 },
            { 104, 0, 920, 568 } },
        { "wider and taller than the work area", { 500, 100, 920, 640 }, { 0, 0, 800, 568 },
            { 0, 0, 800, 568 } },
        { "second monitor, right edge", { 2500, 100, 920, 640 }, second, { 2280, 100, 920, 640 } },
        { "second monitor, above its panel", { 1400, 10, 920, 640 }, second, { 1400, 24, 920, 640 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitToWorkArea(c.window, c.workArea), c.expected);
    }
}

TEST(SoundDialogShapeTest, AWindowOverTheHeadMovesBesideIt)
{
    struct Case {
        const char* name;
        QRect window;
        QRect head;
        QRect expected;
    };
    const QRect screen(0, 0, 1280, 1024);
    const Case cases[] = {
        { "clear of the head stays", { 940, 40, 330, 600 }, { 0, 0, 362, 404 }, { 940, 40, 330, 600 } },
        { "over the head goes right of it", { 0, 40, 330, 600 }, { 0, 0, 362, 404 }, { 372, 40, 330, 600 } },
        { "no room on the right goes left", { 950, 40, 330, 600 }, { 900, 0, 362, 404 },
            { 560, 40, 330, 600 } },
        { "exactly fits on the right", { 500, 40, 328, 600 }, { 580, 0, 362, 404 }, { 952, 40, 328, 600 } },
        { "room on neither side narrows to the wider right", { 0, 40, 1000, 600 }, { 200, 0, 362, 404 },
            { 572, 40, 708, 600 } },
        { "room on neither side narrows to the wider left", { 0, 40, 1000, 600 }, { 800, 0, 362, 404 },
            { 0, 40, 790, 600 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = besideHead(c.window, c.head, screen);
        EXPECT_EQ(placed, c.expected);
        EXPECT_FALSE(placed.intersects(c.head));
    }
}

TEST(SoundDialogShapeTest, TrayPiecesMeetAtEverySize)
{
    auto place = [](const std::vector<TrayPiece>& pieces, const char* name) {
        for (const TrayPiece& piece : pieces) {
            if (std::string(piece.name) == name)
                return piece.place;
        }
        ADD_FAILURE() << name;
        return QRect();
    };
    for (const QSize size : { kHeadSize, kTrayMinimumSize, QSize(920, 700), QSize(1280, 1024) }) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        const auto pieces = trayPieces(size);
        const QRect top = place(pieces, "TRAY_BORDER_TOP");
        const QRect topRight = place(pieces, "TRAY_EDGE_TOPRIGHT");
        const QRect right = place(pieces, "TRAY_BORDER_RIGHT");
        const QRect bottomRight = place(pieces, "TRAY_EDGE_BOTTOMRIGHT");
        const QRect bottom = place(pieces, "TRAY_BORDER_BOTTOM");
        const QRect bottomLeft = place(pieces, "TRAY_EDGE_BOTTOMLEFT");
        const QRect left = place(pieces, "TRAY_BORDER_LEFT");
        // Clockwise round the frame, each piece begins where the last one ends.
        EXPECT_EQ(top.x() + top.width(), topRight.x());
        EXPECT_EQ(topRight.y() + topRight.height(), right.y());
        EXPECT_EQ(right.y() + right.height(), bottomRight.y());
        EXPECT_EQ(bottom.x() + bottom.width(), bottomRight.x());
        EXPECT_EQ(bottomLeft.x() + bottomLeft.width(), bottom.x());
        EXPECT_EQ(left.y() + left.height(), bottomLeft.y());
        // The outer corners lie on the window's edges, the borders keep their thickness.
        EXPECT_EQ(topRight.x() + topRight.width(), size.width());
        EXPECT_EQ(bottomRight.y() + bottomRight.height(), size.height());
        EXPECT_EQ(right.x() + right.width(), size.width());
        EXPECT_EQ(bottom.y() + bottom.height(), size.height());
        EXPECT_EQ(top.height(), 34);
        EXPECT_EQ(left.width(), 33);
        // The page's place lies inside the frame.
        const QRect inside = trayInside(size);
        EXPECT_GE(inside.left(), left.x() + left.width());
        EXPECT_LE(inside.x() + inside.width(), right.x() + 2);
        EXPECT_LE(inside.y() + inside.height(), bottom.y() + 2);
    }
}
