#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "shell/InstanceHandOver.h"
#include "testing/EventLoopWait.h"
#include "testing/FreshHivesTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <csignal>
#include <memory>
#include <vector>

using namespace tellora;

namespace {

const QString kTellora = QStringLiteral(TELLORA_PROGRAM);

// A window standing in for the first instance's main window: counts the hand-over messages.
class FirstWindow : public QWidget {
public:
    int handOvers = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == InstanceHandOver::kFileHandOverMessage)
            ++handOvers;
        return QWidget::event(e);
    }
};

// The real program, started with the test's private folders and offscreen.
std::unique_ptr<QProcess> startTellora(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(kTellora, arguments);
    return process;
}

// How long a later start may take here: the bound of 2 s is measured by bench_startup, since a
// loaded machine stretches any start; this only tells an ending start from one that stays.
constexpr int kLaterStartEnds = 15000;

// Waits for the process to end while our event loop answers it; true when it ended in time.
bool endsWithin(QProcess& process, int milliseconds)
{
    return testing_support::processEventsUntil(
        [&] { return process.state() == QProcess::NotRunning; }, milliseconds);
}

QString socketOfFirstInstance()
{
    return SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName()
        + QStringLiteral("/TfoMainSquare-socket");
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

using TelloraProcessTest = testing_support::FreshHivesTest;

} // namespace

TEST_F(TelloraProcessTest, ALaterStartHandsItsFileOverAndEnds)
{
    auto guard = InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", {});
    ASSERT_TRUE(guard);
    FirstWindow window;
    window.showMinimized();
    InstanceHandOver::connectWindow(*guard, &window);

    // Without an argument: nothing written, the window comes back.
    auto plain = startTellora({});
    ASSERT_TRUE(endsWithin(*plain, kLaterStartEnds));
    EXPECT_EQ(plain->exitCode(), 0);
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return !window.isMinimized(); }, 5000));
    EXPECT_EQ(window.handOvers, 0);
    EXPECT_FALSE(AppProps::hasProperty(AppProps::subKey("Paths"), "FileToLaunch"));

    const QString file = QDir::current().absoluteFilePath("x.wma");
    QElapsedTimer clock;
    clock.start();
    auto withFile = startTellora({ "x.wma" });
    ASSERT_TRUE(endsWithin(*withFile, kLaterStartEnds)) << "still running after " << clock.elapsed() << " ms";
    EXPECT_EQ(withFile->exitCode(), 0);
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return window.handOvers == 1; }, 5000));
    EXPECT_EQ(AppProps::getFileToLaunch(), file);
}

TEST_F(TelloraProcessTest, AKilledFirstInstanceLeavesNoLockBehind)
{
    auto first = startTellora({});
    ASSERT_TRUE(
        testing_support::processEventsUntil([] { return QFile::exists(socketOfFirstInstance()); }, 20000));
    ASSERT_EQ(first->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(5000));

    auto next = InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", {});
    EXPECT_TRUE(next);
}

TEST_F(TelloraProcessTest, OfFiveStartsAtOnceOneStays)
{
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(startTellora({}));
    const auto ended = [&] {
        int n = 0;
        for (const auto& p : starts)
            n += p->state() == QProcess::NotRunning;
        return n;
    };
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return ended() == 4; }, 20000))
        << ended() << " ended";
    // The one that stays keeps running.
    testing_support::processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(ended(), 4);
    for (const auto& p : starts) {
        if (p->state() == QProcess::NotRunning) {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
        stop(*p);
    }
}
