/*
 * Checks that the hourglass, beeps and error reports reach the user on the main thread, whichever
 * thread asks for them. RecordingUserDialogs takes the place of the real dialogs and counts the
 * calls. What a worker asks for waits in the queue until the main event loop turns, while a
 * warning given on the main thread is reported at once.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/UserDialogs.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>
#include <thread>

using namespace tellora;

namespace {

class UserDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { dialogs = RecordingUserDialogs::install(); }
    void TearDown() override
    {
        // The listener of a test captures its local variables, so it must not stay set after the
        // test.
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    static bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

    std::shared_ptr<RecordingUserDialogs> dialogs;
};

} // namespace

TEST_F(UserDialogsTest, WaitCursorGoesBackAlsoWhenAnExceptionPasses)
{
    {
        WaitCursor outer;
        EXPECT_EQ(dialogs->waitCursorDepth, 1);
        try {
            WaitCursor inner;
            EXPECT_EQ(dialogs->waitCursorDepth, 2);
            // Unwinding destroys inner before the handler is entered, which takes the depth from 2
            // back to 1.
            throw std::runtime_error("conversion failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(dialogs->waitCursorDepth, 1) << "the outer hourglass is still up";
    }
    EXPECT_EQ(dialogs->waitCursorDepth, 0);
    // This counts how often an hourglass was shown and, unlike the depth, does not go down again.
    EXPECT_EQ(dialogs->waitCursors, 2);
}

TEST_F(UserDialogsTest, WorkerThreadsReachTheUserOnTheMainThread)
{
    std::vector<std::pair<QString, bool>> reports;
    ErrorHandler::instance().setErrorListener(
        [&](const QString& msg, int) { reports.emplace_back(msg, onMainThread()); });
    std::thread worker([] {
        WaitCursor hourglass;
        UserDialogs::beepOnMainThread();
        ErrorHandler::instance().error(QStringLiteral("File can not be opened"));
    });
    // The loop is not turning here, so join returns only because the worker queues its calls
    // without waiting for the main thread.
    worker.join();
    EXPECT_TRUE(reports.empty()) << "the worker did not report on its own thread";
    EXPECT_EQ(dialogs->beeps, 0);

    // The report was queued after the hourglass and the beep, so its arrival means that those two
    // have been handled as well.
    testing_support::processEventsUntil([&] { return !reports.empty(); }, 5000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "File can not be opened");
    EXPECT_TRUE(reports[0].second);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(dialogs->waitCursors, 1);
    EXPECT_EQ(dialogs->waitCursorDepth, 0) << "shown and taken back in the worker's order";

    // On the main thread everything happens at once.
    ErrorHandler::instance().warn(QStringLiteral("at once"));
    EXPECT_EQ(reports.size(), 2u);
}
