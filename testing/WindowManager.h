#pragma once

#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A window manager on the test's X display ($DISPLAY), for window tests whose close box, focus or
// placement matter: openbox, started by the test and ended with it, with settings of its own (the
// test's private XDG folders hold none): a new window gets the focus, Alt+F4 and a click on the
// close box close the focused window, a title bar dragged moves its window. The helpers act on the windows
// of other processes as a user does, through the window manager: wmctrl asks it to close a window
// (the close box's request, WM_DELETE_WINDOW), xdotool activates windows and types keys (XTEST).
// A display without the window manager fails the test: these tests never pass without one.
class WindowManager {
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // Starts openbox and waits until it manages the display. Call with ASSERT_NO_FATAL_FAILURE.
    void start()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X display (run under xvfb-run)";
        const std::filesystem::path config = TestEnvironment::makeScratchDir("openbox") / "rc.xml";
        std::ofstream(config) << kConfig;
        fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        fProcess.start(QStringLiteral("openbox"),
            { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                QString::fromStdString(config.string()) });
        ASSERT_TRUE(fProcess.waitForStarted(10000))
            << "openbox did not start (scripts/install-deps.sh installs it)";
        // wmctrl names the window manager once one has announced itself on the root window.
        ProgramOutput answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            answer = runProgram({ "wmctrl", "-m" }, std::chrono::seconds(10));
            if (answer.exitCode == 0 && answer.out.find("Openbox") != std::string::npos)
                break;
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

    // Makes window the active one, with the keyboard focus, and waits until it is.
    static bool activate(const std::string& window)
    {
        return runProgram({ "xdotool", "windowactivate", "--sync", window }).exitCode == 0;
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

private:
    static constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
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
