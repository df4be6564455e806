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

} // namespace testing_support
