// The programs that show web pages, run as root with nothing in their environment about the browser
// engine's sandbox, as a user runs them with sudo: each opens its page by the user's road and the
// page shows (once drawn, it tells the loopback server that stands for the product site),
// while the program goes on. Each runs as a child process on a virtual X screen of its own with
// openbox, over the real recorder component.
#include "common/AppProps.h"
#include "common/ServiceAddresses.h"
#include "shell/TopMenuTables.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <unistd.h>

namespace {

using testing_support::HttpAnswer;
using testing_support::processEventsUntil;
using testing_support::WindowManager;

// Every page of the site asks for this once it has been drawn: asked for, the page was shown.
const QString kPainted = QStringLiteral("/page-painted");

enum class Road {
    HelpKey, // F1 on the round head opens the help
    GreetingCard, // the eCard tile of the main window's menu opens the greeting cards
};

struct Case {
    const char* name;
    const char* program;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class PagesAsRootTest : public testing_support::FreshHivesTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the tests do not run as root here: the engine keeps its sandbox for other users";
        FreshHivesTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_EQ(testing_support::registerRealRecorder().exitCode, 0);
        site.serve(kPainted, HttpAnswer::page(""));
        site.serveOtherPaths(
            HttpAnswer::page("<html><head><title>Site</title></head><body><h1>A page of the site</h1><script>"
                             "requestAnimationFrame(function() { requestAnimationFrame(function() { fetch('"
                + kPainted.toLatin1() + "'); }); });</script></body></html>"));
        using namespace tellora;
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        AppProps::setStringProperty(ServiceAddresses::settingsKey(),
            QLatin1String(ServiceAddresses::kProductSite), site.url(QString()).toString());
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        windowManager.stop();
    }

    void start(const char* program, const QStringList& arguments)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        // Nothing about the engine's sandbox: what a user's sudo leaves.
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { log += QString::fromLocal8Bit(process.readAllStandardError()); });
        process.start(QString::fromLatin1(program), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The program's largest window, once it shows one with its frame.
    std::string mainWindow()
    {
        std::vector<std::string> windows;
        processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(process.processId());
                return (!windows.empty() && !WindowManager::frameOf(windows.front()).isEmpty())
                    || process.state() == QProcess::NotRunning;
            },
            60000);
        const auto area = [](const std::string& window) {
            const QRect frame = WindowManager::frameOf(window);
            return frame.width() * frame.height();
        };
        std::sort(windows.begin(), windows.end(),
            [&](const std::string& a, const std::string& b) { return area(a) > area(b); });
        return windows.empty() ? std::string() : windows.front();
    }

    void openPage(const Case& c)
    {
        switch (c.road) {
        case Road::HelpKey: {
            ASSERT_NO_FATAL_FAILURE(start(c.program, {}));
            const std::string window = mainWindow();
            ASSERT_FALSE(window.empty()) << log.toStdString();
            ASSERT_TRUE(WindowManager::activate(window));
            ASSERT_TRUE(WindowManager::pressKeys({ "key", "F1" }));
            break;
        }
        case Road::GreetingCard: {
            ASSERT_NO_FATAL_FAILURE(start(c.program, {}));
            const std::string window = mainWindow();
            ASSERT_FALSE(window.empty()) << log.toStdString();
            ASSERT_TRUE(WindowManager::activate(window));
            // The eCard tile of the menu at the window's top, as the menu lays it out.
            const QPoint tile
                = tellora::topMenuGeometry(tellora::topMenuTable(tellora::tvZavMain)).buttons[1].center();
            ASSERT_TRUE(WindowManager::pressKeys({ "mousemove", "--window", window, std::to_string(tile.x()),
                std::to_string(tile.y()), "click", "1" }));
            break;
        }
        }
    }

    testing_support::LoopbackHttpServer site;
    WindowManager windowManager;
    QProcess process;
    QString log;
};

TEST_P(PagesAsRootTest, ThePageShowsAndTheProgramGoesOn)
{
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openPage(c));
    const bool shown = processEventsUntil(
        [&] { return site.requestCount(kPainted) > 0 || process.state() == QProcess::NotRunning; }, 90000);
    testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
        QStringLiteral("PagesAsRoot-%1").arg(QLatin1String(c.name)));
    ASSERT_EQ(process.state(), QProcess::Running) << "the program ended (" << process.exitCode() << "):\n"
                                                  << log.toStdString();
    EXPECT_TRUE(shown && site.requestCount(kPainted) > 0) << "no page shown:\n" << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("starts without its sandbox")), 1) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, PagesAsRootTest,
    ::testing::Values(Case { "SoundDialog2", SOUNDDIALOG2_PROGRAM, Road::HelpKey },
        Case { "Tellora", TELLORA_PROGRAM, Road::GreetingCard }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
