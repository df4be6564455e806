#include <gtest/gtest.h>

#include "platform/shellapi/SessionEnd.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <vector>

using platform::shellapi::SessionEnd;

namespace {

void (*currentAction(int signalNumber))(int)
{
    struct sigaction action { };
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

} // namespace

// Each of the desktop's end signals reaches the handler on the thread that installed it, once
// per signal, instead of ending the process; removing the object gives the defaults back.
TEST(SessionEndTest, EachEndSignalReachesTheHandlerOnTheMainThreadInsteadOfEndingTheProcess)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signalNumber);
        std::vector<int> received;
        QThread* calledOn = nullptr;
        {
            SessionEnd end([&](int number) {
                received.push_back(number);
                calledOn = QThread::currentThread();
            });
            ASSERT_NE(currentAction(signalNumber), SIG_DFL);
            ASSERT_EQ(::raise(signalNumber), 0); // without the installation the test would end here
            EXPECT_TRUE(SessionEnd::ending());
            ASSERT_TRUE(testing_support::processEventsUntil([&] { return !received.empty(); }));
            ASSERT_EQ(::raise(signalNumber), 0);
            ASSERT_TRUE(testing_support::processEventsUntil([&] { return received.size() == 2; }));
            EXPECT_EQ(received, (std::vector<int> { signalNumber, signalNumber }));
            EXPECT_EQ(calledOn, QCoreApplication::instance()->thread());
        }
        EXPECT_EQ(currentAction(signalNumber), SIG_DFL);
    }
}

// A later installation takes over: the earlier handler is no longer called, and the earlier
// object's removal leaves the later one in place.
TEST(SessionEndTest, TheLastInstallationIsTheOneCalled)
{
    int first = 0;
    int second = 0;
    auto earlier = std::make_unique<SessionEnd>([&](int) { ++first; });
    SessionEnd later([&](int) { ++second; });
    earlier.reset();
    ASSERT_NE(currentAction(SIGTERM), SIG_DFL);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return second == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
}
