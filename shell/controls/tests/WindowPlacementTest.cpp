/*
 * Runs frameInside over a table of window places and compares each answer with a fixed rectangle.
 * A row gives the wanted client area, the margins of the frame around it and the work area of a
 * monitor. The client area is what goes in and comes out, while frame and client area together
 * have to fit. PrintTo above the table makes a failed comparison readable.
 */
#include "shell/controls/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace tellora;

// Where a place differs, gtest shows it as "x,y wxh" (found by argument lookup for QRect).
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

TEST(WindowPlacementTest, TheFrameEndsInsideTheWorkArea)
{
    struct Case {
        const char* name;
        QRect wanted;
        QMargins frame;
        QRect workArea;
        QRect expected;
    };
    // With no frame, the largest x is the work area's right edge less the width: 1280 - 920 = 360
    // here and 1280 + 1920 - 920 = 2280 on the second monitor.
    const QRect screen(0, 0, 1280, 1024);
    // A second monitor to the right, its panel at the top.
    const QRect second(1280, 24, 1920, 1032);
    // A laptop's screen with a panel of 32 pixels at the bottom.
    const QRect laptop(0, 0, 1366, 736);
    // Openbox's title bar and borders.
    const QMargins openbox(1, 20, 1, 5);
    // With openbox on the laptop the client area starts no nearer than 1, 20 and is at most 1366 -
    // 1 - 1 = 1364 wide and 736 - 20 - 5 = 711 high. So a height of 768 is cut to 711, while 220
    // fits and only moves: 520 + 220 + 5 = 745 is 9 past the panel, which gives y = 511.
    const Case cases[] = {
        // Without a frame.
        { "inside stays", { 100, 100, 920, 640 }, {}, screen, { 100, 100, 920, 640 } },
        { "right edge meets the work area's", { 800, 100, 920, 640 }, {}, screen, { 360, 100, 920, 640 } },
        { "exactly at the right edge stays", { 360, 100, 920, 640 }, {}, screen, { 360, 100, 920, 640 } },
        { "bottom edge meets the work area's", { 100, 600, 920, 640 }, {}, screen, { 100, 384, 920, 640 } },
        { "both edges", { 1000, 900, 920, 640 }, {}, screen, { 360, 384, 920, 640 } },
        { "wider and taller than the work area: cut to it", { 500, 100, 920, 640 }, {}, { 0, 0, 800, 600 },
            { 0, 0, 800, 600 } },
        { "second monitor, right edge", { 2500, 100, 920, 640 }, {}, second, { 2280, 100, 920, 640 } },
        { "second monitor, above its panel", { 1400, 10, 920, 640 }, {}, second, { 1400, 24, 920, 640 } },
        { "left of the work area", { -50, 100, 400, 300 }, {}, screen, { 0, 100, 400, 300 } },
        // With the window manager's frame.
        { "a title bar above the screen comes down", { 0, 0, 1024, 600 }, openbox, laptop,
            { 1, 20, 1024, 600 } },
        { "the greeting-card page on a laptop: cut by the frame and the panel", { 0, 0, 1024, 768 }, openbox,
            laptop, { 1, 20, 1024, 711 } },
        { "the help at the head's right: moved up, cut", { 612, 0, 700, 768 }, openbox, laptop,
            { 612, 20, 700, 711 } },
        { "a movie of 800 x 818 at 0, 0", { 0, 0, 800, 818 }, openbox, laptop, { 1, 20, 800, 711 } },
        { "the bottom border over the panel moves up", { 300, 520, 600, 220 }, openbox, laptop,
            { 300, 511, 600, 220 } },
        { "the right border past the edge moves left", { 800, 100, 566, 300 }, openbox, laptop,
            { 799, 100, 566, 300 } },
        { "a frame just inside stays", { 1, 20, 1364, 711 }, openbox, laptop, { 1, 20, 1364, 711 } },
        { "no work area known: as wanted", { -5, -5, 100, 100 }, openbox, {}, { -5, -5, 100, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameInside(c.wanted, c.frame, c.workArea), c.expected);
    }
}

} // namespace
