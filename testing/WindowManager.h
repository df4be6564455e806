#pragma once

#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A window manager on the test's X display ($DISPLAY), for window tests whose close box, focus or
// placement matter: openbox, started by the test and ended with it, with settings of its own (the
// test's private XDG folders hold none): a new window gets the focus, Alt+F4 and a click on the
// close box close the focused window, a title bar dragged moves its window, and a panel of
// kPanelHeight pixels at the screen's bottom is kept free of windows (the work area ends above
// it), as on a desktop. Tests that place windows run on a laptop's screen of kScreen (xvfb-run -s
// "-screen 0 1366x768x24"). The helpers act on the windows of this and other processes as a user
// does, through the window manager: wmctrl asks it to close a window (the close box's request,
// WM_DELETE_WINDOW), xdotool activates windows, clicks and types keys (XTEST); xwininfo and xprop
// tell where a window and the frame the window manager drew around it stand.
// A display without the window manager fails the test: these tests never pass without one.
class WindowManager {
public:
    // A common laptop screen, and the panel the window manager keeps free at its bottom.
    static constexpr int kScreenWidth = 1366;
    static constexpr int kScreenHeight = 768;
    static constexpr int kPanelHeight = 32;

    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // Starts openbox and waits until it manages the display. Call with ASSERT_NO_FATAL_FAILURE.
    void start()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X display (run under xvfb-run)";
        const std::filesystem::path folder = TestEnvironment::makeScratchDir("openbox");
        const std::filesystem::path config = folder / "rc.xml";
        std::ofstream(config) << kConfig;
        // openbox names itself on the root window long before it handles requests: a window
        // shown in between has its map request read during openbox's start and then left unhandled
        // until some other event reaches openbox, so the window stays unmapped for good on a quiet
        // display. It runs its start-up command once it has started, just before it waits for
        // events: a marker file that command makes says requests from then on are handled.
        const std::filesystem::path started = folder / "started";
        fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        fProcess.start(QStringLiteral("openbox"),
            { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                QString::fromStdString(config.string()), QStringLiteral("--startup"),
                QString::fromStdString("touch '" + started.string() + "'") });
        ASSERT_TRUE(fProcess.waitForStarted(10000))
            << "openbox did not start (scripts/install-deps.sh installs it)";
        // wmctrl names the window manager once one has announced itself on the root window; the
        // work area follows. The limit only stops a hang: with every core busy, openbox's start
        // takes seconds.
        ProgramOutput answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (std::filesystem::exists(started)) {
                answer = runProgram({ "wmctrl", "-m" }, std::chrono::seconds(10));
                if (answer.exitCode == 0 && answer.out.find("Openbox") != std::string::npos
                    && workArea().isValid())
                    break;
            }
            ASSERT_EQ(fProcess.state(), QProcess::Running) << "openbox ended at once";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "openbox does not manage the display: " << answer.out << answer.err;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void stop()
    {
        if (fProcess.state() == QProcess::NotRunning)
            return;
        fProcess.terminate();
        if (!fProcess.waitForFinished(5000)) {
            fProcess.kill();
            fProcess.waitForFinished(5000);
        }
    }

    // The visible windows of process pid, as xdotool names them (decimal window ids).
    static std::vector<std::string> windowsOf(qint64 pid)
    {
        const ProgramOutput found
            = runProgram({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid) });
        std::vector<std::string> windows;
        const QStringList lines
            = QString::fromStdString(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            windows.push_back(line.trimmed().toStdString());
        return windows;
    }

    // The visible windows of process pid that hold its other windows up (a message box, a question
    // shown modally): the window manager was told so (_NET_WM_STATE_MODAL).
    static std::vector<std::string> modalWindowsOf(qint64 pid)
    {
        std::vector<std::string> modal;
        for (const std::string& window : windowsOf(pid)) {
            const std::string state = runProgram({ "xprop", "-id", window, "_NET_WM_STATE" }).out;
            if (state.find("_NET_WM_STATE_MODAL") != std::string::npos)
                modal.push_back(window);
        }
        return modal;
    }

    // Makes window the active one, with the keyboard focus, and waits until it is.
    static bool activate(const std::string& window)
    {
        return runProgram({ "xdotool", "windowactivate", "--sync", window }).exitCode == 0;
    }

    // The window that has the keyboard focus (decimal window id, as windowsOf names it).
    static std::string activeWindow()
    {
        return QString::fromStdString(runProgram({ "xdotool", "getactivewindow" }).out)
            .trimmed()
            .toStdString();
    }

    // The request the window manager sends when the user clicks the window's close box.
    static bool requestClose(const std::string& window)
    {
        return runProgram({ "wmctrl", "-i", "-c", window }).exitCode == 0;
    }

    // Keys pressed and released on the focused window, as xdotool's commands give them. A
    // modifier held over other keys is keydown, key ..., keyup: our programs did not see the
    // modifier of xdotool's combined form ("key alt+r").
    static bool pressKeys(const std::vector<std::string>& xdotoolCommands)
    {
        std::vector<std::string> args { "xdotool" };
        args.insert(args.end(), xdotoolCommands.begin(), xdotoolCommands.end());
        return runProgram(args).exitCode == 0;
    }

    // The work area the window manager announces (_NET_WORKAREA): the screen less the panel.
    static QRect workArea()
    {
        const std::vector<int> values = numbersOf(runProgram({ "xprop", "-root", "_NET_WORKAREA" }).out);
        return values.size() >= 4 ? QRect(values[0], values[1], values[2], values[3]) : QRect();
    }

    // The window's frame on the screen: its client area grown by the title bar and borders the
    // window manager drew around it (_NET_FRAME_EXTENTS); empty before the window manager framed
    // it. window: a decimal or hexadecimal X window id.
    static QRect frameOf(const std::string& window)
    {
        const std::string info = runProgram({ "xwininfo", "-id", window }).out;
        const auto field = [&info](const std::string& name) {
            const std::size_t at = info.find(name + ":");
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
        };
        const QRect client(
            field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        const std::vector<int> extents
            = numbersOf(runProgram({ "xprop", "-id", window, "_NET_FRAME_EXTENTS" }).out);
        if (extents.size() < 4 || client.width() <= 0)
            return {};
        // left, right, top, bottom
        return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    }

    // A click of the left button at a point of the screen.
    static bool click(const QPoint& where)
    {
        return runProgram({ "xdotool", "mousemove", std::to_string(where.x()), std::to_string(where.y()),
                              "click", "1" })
                   .exitCode
            == 0;
    }

private:
    // The numbers of an xprop answer ("NAME(CARDINAL) = 0, 0, 1366, 736").
    static std::vector<int> numbersOf(const std::string& answer)
    {
        std::vector<int> numbers;
        const std::size_t equals = answer.find('=');
        if (equals == std::string::npos)
            return numbers;
        const QStringList parts = QString::fromStdString(answer.substr(equals + 1)).split(QLatin1Char(','));
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.trimmed().toInt(&ok);
            if (ok)
                numbers.push_back(value);
        }
        return numbers;
    }

    static constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>32</bottom><left>0</left><right>0</right></margins>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

    QProcess fProcess;
};

} // namespace testing_support
