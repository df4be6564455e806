#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testing_support {

// Lets the event loop run until pred holds; false when the time runs out first.
template <class Pred> bool processEventsUntil(Pred pred, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
