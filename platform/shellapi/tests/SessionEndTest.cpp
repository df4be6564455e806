#include <gtest/gtest.h>

#include "platform/shellapi/SessionEnd.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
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
// per signal, instead of ending the process; once the object is gone the signals stay caught.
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
        EXPECT_NE(currentAction(signalNumber), SIG_DFL);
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

// A signal that comes once the last installation is gone (the program's teardown after its main
// loop) finds the process ending already: it neither ends the process half-way through its
// teardown nor reaches a handler. Each signal is raised in a child first, so that the old fate
// (the process killed) shows as a failure rather than as this test program's death.
TEST(SessionEndTest, ASignalAfterTheInstallationIsGoneLeavesTheProcessToItsEnd)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signalNumber);
        int received = 0;
        {
            SessionEnd end([&](int) { ++received; });
        }
        EXPECT_NE(currentAction(signalNumber), SIG_DFL);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            ::raise(signalNumber);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_TRUE(SessionEnd::ending());
        // A later installation hears only of the signals that come after it.
        int later = 0;
        SessionEnd next([&](int) { ++later; });
        QCoreApplication::processEvents();
        EXPECT_EQ(received, 0);
        EXPECT_EQ(later, 0);
    }
}

// Nobody answers a window at a log-out: a modal window that shows when a signal comes is closed
// as its close box closes it (its exec answers as its Cancel or Escape would), before the handler
// runs; one that shows later is closed at once. Each window is the kind our programs show.
TEST(SessionEndTest, ModalWindowsAreClosedWhenTheSessionEnds)
{
    struct Case {
        const char* name;
        std::function<QDialog*()> make;
        int unanswered; // what exec gives back when the window is closed unanswered
    };
    const Case cases[] = {
        { "message",
            [] { return new QMessageBox(QMessageBox::Critical, "Tellora", "Error", QMessageBox::Ok); },
            QMessageBox::Ok },
        { "question",
            [] {
                auto* box = new QMessageBox(QMessageBox::Question, "Tellora", "Save?", QMessageBox::NoButton);
                box->addButton(QMessageBox::Yes);
                box->setEscapeButton(box->addButton(QMessageBox::No));
                return box;
            },
            QMessageBox::No },
        { "dialog", [] { return new QDialog; }, QDialog::Rejected },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> received;
        bool shownAtTheSignal = false;
        SessionEnd end([&](int number) {
            received.push_back(number);
            shownAtTheSignal = QGuiApplication::modalWindow() != nullptr;
        });
        // A window nobody closes fails the test instead of holding it up.
        const auto execWithin = [](QDialog* window, const std::function<void()>& whenShown) {
            QPointer<QDialog> guard(window);
            QTimer::singleShot(0, window, whenShown);
            bool timedOut = false;
            QTimer::singleShot(10000, window, [&] {
                timedOut = true;
                window->done(-2);
            });
            const int answer = window->exec();
            delete guard.data();
            return timedOut ? -2 : answer;
        };

        // Shown when the signal comes.
        EXPECT_EQ(execWithin(c.make(), [] { ::raise(SIGTERM); }), c.unanswered);
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int> { SIGTERM });
        EXPECT_FALSE(shownAtTheSignal) << "the handler ran while the window still showed";
        // Shown after it.
        EXPECT_EQ(execWithin(c.make(), [] {}), c.unanswered);
    }
}
