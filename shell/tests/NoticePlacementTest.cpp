#include "shell/NoticePlacement.h"

#include <gtest/gtest.h>

// Where a notice goes beside a window on a laptop's work area (1366 x 736 below a panel), on the
// right of two monitors, and over a window that fills its screen: never over the window where the
// screen has room beside it, never over a button of the window's where it has none.
using namespace tellora;

TEST(NoticePlacement, ANoticeGoesBesideTheWindowOrWhereItCoversNoneOfItsButtons)
{
    const QRect laptop(0, 0, 1366, 736);
    const QRect rightMonitor(1920, 0, 1280, 1024);
    const QSize box(420, 160);
    // Stop and Record of a window that fills the laptop's work area.
    const QList<QRect> fullButtons { QRect(1200, 600, 60, 40), QRect(1270, 600, 60, 40) };
    struct Row {
        const char* what;
        QRect screen;
        QRect window;
        QList<QRect> buttons;
        QRect placed;
    };
    const Row rows[] = {
        { "a small window at the left: to its right, at its top", laptop, QRect(100, 100, 500, 300), {},
            QRect(600, 100, 420, 160) },
        { "a window at the right edge: to its left", laptop, QRect(900, 200, 466, 300), {},
            QRect(480, 200, 420, 160) },
        { "a wide window high up: below it", laptop, QRect(0, 0, 1366, 400), {}, QRect(0, 400, 420, 160) },
        { "a wide window low down: above it", laptop, QRect(0, 500, 1366, 236), {}, QRect(0, 340, 420, 160) },
        { "a window near the bottom: to its right, moved up onto the screen", laptop,
            QRect(100, 650, 500, 86), {}, QRect(600, 576, 420, 160) },
        { "on the right monitor: beside the window there", rightMonitor, QRect(2000, 300, 500, 300), {},
            QRect(2500, 300, 420, 160) },
        { "a window that fills the screen, its buttons at the bottom right: the top right corner", laptop,
            laptop, fullButtons, QRect(946, 0, 420, 160) },
        { "a window that fills the screen, buttons at the top right and bottom left: the top left corner",
            laptop, laptop, { QRect(1200, 10, 60, 40), QRect(10, 600, 60, 40) }, QRect(0, 0, 420, 160) },
        { "no room beside the window: the place that covers least of it, a corner", laptop,
            QRect(316, 100, 734, 540), {}, QRect(946, 0, 420, 160) },
        { "the same, a button in that corner: the next place that covers as little", laptop,
            QRect(316, 100, 734, 540), { QRect(1000, 20, 40, 40) }, QRect(0, 0, 420, 160) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QRect placed = noticePlacement(row.screen, row.window, box, row.buttons);
        EXPECT_EQ(placed, row.placed)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(row.screen.contains(placed));
        for (const QRect& button : row.buttons)
            EXPECT_FALSE(placed.intersects(button));
    }
}
