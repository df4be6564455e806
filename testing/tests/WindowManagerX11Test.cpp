// The window manager the desktop tests start (WindowManager.h) on a virtual X screen of its own:
// once start() returns, a window shown at once is framed by it and exposed, with nothing else
// happening on the display that could wake it. Desktop tests start openbox anew for each case on
// one display, so the later starts find the work area an earlier one announced.
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"
#include "testing/WindowManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using testing_support::processEventsUntil;
using testing_support::WindowManager;

namespace {

struct FirstWindow {
    const char* name;
    // Where the window asks to stand: in the work area, or reaching below the screen's bottom.
    QRect place;
};

const FirstWindow kFirstWindows[] = {
    { "InTheWorkArea", QRect(100, 80, 400, 300) },
    { "ReachingBelowTheScreen", QRect(900, 700, 300, 100) },
    { "AsLargeAsTheScreen", QRect(0, 0, 1366, 768) },
};

TEST(WindowManagerOnTheDisplay, AWindowShownRightAfterEachStartIsFramedAndExposed)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
    // Several starts on one display, as a test program's cases make them.
    for (int round = 0; round < 4; ++round) {
        for (const FirstWindow& first : kFirstWindows) {
            SCOPED_TRACE(std::string(first.name) + ", start " + std::to_string(round + 1));
            WindowManager windowManager;
            ASSERT_NO_FATAL_FAILURE(windowManager.start());
            QWidget window;
            window.setWindowTitle(QString::fromLatin1(first.name));
            window.setGeometry(first.place);
            window.show();
            const std::string id = std::to_string(window.winId());
            // The limits only stop a hang: a request the window manager never sees waits forever.
            EXPECT_TRUE(processEventsUntil([&] { return WindowManager::frameOf(id).isValid(); }, 30000))
                << "not framed";
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 30000)) << "not exposed";
            if (round == 0)
                testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                    QStringLiteral("WindowManager-%1").arg(QLatin1String(first.name)));
        }
    }
}

} // namespace
