#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace testing_support {

// Lets the event loop run until pred holds; false when the time runs out first. Each round
// handles what is pending, the events those post included; then, while pred does not hold, the
// thread sleeps until an event comes, at the latest a few milliseconds later (a state another
// thread or another program changes posts no event here): a test that waits leaves the processor
// to the programs it waits for. processEvents with a time bound alone never sleeps; it returns as
// soon as nothing is pending.
template <class Pred> bool processEventsUntil(Pred pred, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    QTimer wake;
    wake.start(5);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pred())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run until every event posted so far to this thread has been handled: a
// marker posted now is handled after them. Reports and messages posted by what the test just did
// have arrived once this returns; false when the time runs out first.
inline bool processPostedEvents(int milliseconds = 10000)
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return processEventsUntil([&reached] { return reached; }, milliseconds);
}

} // namespace testing_support
