#include <gtest/gtest.h>

#include "shell/PanelLayout.h"

// Where the main window's frames go as the panels open and close, as rectangles.

using namespace tellora;

namespace {

FrameHeights heights(int transport = 190, int photo = 0)
{
    FrameHeights h;
    h.photo = photo;
    h.topMenu = 92;
    h.transport = transport;
    h.strip = 18;
    return h;
}

std::string str(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST(PanelLayout, APanelOpensInTheRoomLeftOrTheWindowGrowsWithinItsWorkArea)
{
    struct Case {
        const char* name;
        QSize client;
        int photo; // the photo frame's height, 0 without one
        QRect window, workArea;
        QRect panel;
        int stripTop, growBy, windowTop;
    };
    const QRect big(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1280, 1024); // the second of two monitors side by side
    // A laptop's 1366 x 768 with a 32-pixel panel at the bottom, and windows framed by a title bar
    // of 24 pixels and borders of 1.
    const QRect laptop(0, 0, 1366, 736);
    const auto framed = [](int x, int y, QSize client) {
        return QRect(x - 1, y - 24, client.width() + 2, client.height() + 25);
    };
    const Case cases[] = {
        // 700 - 92 - 190 - 18 = 400 free: the bottom 350 pixels, strip and transport just above.
        { "room to spare", { 800, 700 }, 0, { 0, 0, 800, 700 }, big, { 0, 350, 800, 350 }, 332, 0, 0 },
        { "exactly 350 free", { 800, 650 }, 0, { 0, 0, 800, 650 }, big, { 0, 300, 800, 350 }, 282, 0, 0 },
        // Little room: the window grows by what is below it, at most 350.
        { "far from the bottom", { 732, 366 }, 0, { 0, 100, 732, 366 }, big, { 0, 366, 732, 350 }, -1, 350,
            100 },
        { "300 below", { 732, 366 }, 0, { 0, 358, 732, 366 }, big, { 0, 366, 732, 300 }, -1, 300, 358 },
        // 250 or less below: up so that 250 fit, then 250 more.
        { "near the bottom", { 732, 366 }, 0, { 0, 600, 732, 366 }, big, { 0, 366, 732, 250 }, -1, 250, 408 },
        { "past the bottom", { 732, 366 }, 0, { 0, 900, 732, 366 }, big, { 0, 366, 732, 250 }, -1, 250, 408 },
        { "second monitor", { 732, 366 }, 0, { 1400, 600, 732, 366 }, right, { 0, 366, 732, 250 }, -1, 250,
            408 },
        // A work area too low for the window and 250 more: up to its top, and what the growth
        // falls short of comes out of the room above the transport frame (66 pixels free).
        { "small work area", { 732, 366 }, 0, { 0, 200, 732, 366 }, { 0, 0, 800, 600 }, { 0, 350, 732, 250 },
            332, 234, 0 },
        // The new window near the laptop's top: what is below it, to the panel.
        { "laptop, new window", { 732, 366 }, 0, framed(317, 24, { 732, 366 }), laptop, { 0, 366, 732, 345 },
            -1, 345, 0 },
        // The photo frame grew the window to 940 x 660: 51 pixels to the panel, the photo frame
        // (660 - 92 - 63 - 18 = 487 high) gives the other 199.
        { "laptop, photo frame", { 940, 660 }, 487, framed(317, 24, { 940, 660 }), laptop,
            { 0, 461, 940, 250 }, -1, 51, 0 },
        { "laptop, photo frame lower down", { 940, 660 }, 487, framed(317, 64, { 940, 660 }), laptop,
            { 0, 461, 940, 250 }, -1, 51, 0 },
        { "laptop, maximised with photo frame", { 1366, 711 }, 538, framed(1, 24, { 1366, 711 }), laptop,
            { 0, 461, 1366, 250 }, -1, 0, 0 },
        // A small photo frame where the window can grow gives nothing.
        { "laptop, small photo frame", { 940, 400 }, 227, framed(317, 324, { 940, 400 }), laptop,
            { 0, 400, 940, 250 }, -1, 250, 61 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRoomRequest r;
        r.client = c.client;
        r.heights = c.photo ? heights(63, c.photo) : heights();
        r.stripTop = c.client.height() - 18;
        r.window = c.window;
        r.workArea = c.workArea;
        const PanelRoom room = reservePanelArea(r);
        EXPECT_EQ(str(room.panel), str(c.panel));
        EXPECT_EQ(room.stripTop, c.stripTop);
        if (c.stripTop >= 0) {
            EXPECT_EQ(room.transportTop, c.stripTop - 190);
        }
        EXPECT_EQ(room.growBy, c.growBy);
        EXPECT_EQ(room.windowTop, c.windowTop);
        EXPECT_EQ(room.borrowed, room.stripTop >= 0 && room.growBy == 0 ? 0 : c.panel.height() - c.growBy)
            << "what the window does not grow by comes from elsewhere";
        const QRect grown(c.window.left(), room.windowTop, c.window.width(), c.window.height() + room.growBy);
        EXPECT_TRUE(c.workArea.contains(grown) || room.growBy == 0)
            << "the frame " << str(grown) << " reaches past the work area";
    }
}

TEST(PanelLayout, OpenPanelsFillBelowTheStripSideBySideOrAloneAndCloseWhenTooLow)
{
    struct Case {
        const char* name;
        QSize client;
        bool files, transcribe;
        int stripTop; // where the strip stood
        int expectStrip;
        QRect filesRect, transcribeRect;
        bool tooSmall;
        int clientHeight;
    };
    const Case cases[] = {
        { "no panel: strip at the bottom", { 732, 366 }, false, false, 100, 348, {}, {}, false, 366 },
        { "files alone spans the width", { 732, 716 }, true, false, 348, 348, { 0, 366, 732, 350 }, {}, false,
            716 },
        { "both: halves of the strip", { 1000, 716 }, true, true, 348, 348, { 0, 366, 490, 350 },
            { 510, 366, 490, 350 }, false, 716 },
        { "odd width", { 801, 716 }, true, true, 348, 348, { 0, 366, 390, 350 }, { 410, 366, 391, 350 },
            false, 716 },
        { "exactly 50 left", { 800, 416 }, false, true, 348, 348, {}, { 0, 366, 800, 50 }, false, 416 },
        { "49 left: both close", { 800, 415 }, true, true, 348, 348, {}, {}, true, 366 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormLayoutRequest r;
        r.client = c.client;
        r.heights = heights();
        r.stripTop = c.stripTop;
        r.filesVisible = c.files;
        r.transcribeVisible = c.transcribe;
        r.openPanelHeight = 350;
        const FormLayout l = formLayoutFor(r);
        EXPECT_EQ(l.stripTop, c.expectStrip);
        EXPECT_EQ(l.transportTop, c.expectStrip - 190) << "the transport frame stands on the strip";
        EXPECT_EQ(l.tooSmall, c.tooSmall);
        EXPECT_EQ(l.clientHeight, c.clientHeight);
        if (!c.tooSmall) {
            EXPECT_EQ(str(l.files), str(c.filesRect));
            EXPECT_EQ(str(l.transcribe), str(c.transcribeRect));
        }
    }
}

TEST(PanelLayout, APhotoFrameTakesWhatTheOtherFramesLeave)
{
    FormLayoutRequest r;
    r.client = QSize(940, 660);
    r.heights = heights(63, 200);
    r.hasPhoto = true;
    r.filesVisible = true;
    r.openPanelHeight = 150;
    const FormLayout l = formLayoutFor(r);
    // 660 - 92 - 63 - 18 - 150 = 337 for the photos.
    EXPECT_EQ(str(l.photo), str(QRect(0, 92, 940, 337)));
    EXPECT_EQ(l.transportTop, 429);
    EXPECT_EQ(l.stripTop, 492);
    EXPECT_EQ(str(l.files), str(QRect(0, 510, 940, 150)));
    EXPECT_FALSE(l.tooSmall);
}
