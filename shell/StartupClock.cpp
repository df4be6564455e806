/*
 * Tells the start-up's time from one replaceable function, or from the system clock while that
 * function is empty.
 */
#include "shell/StartupClock.h"

namespace tellora {

namespace {
std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime startupNow()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

void setStartupClock(std::function<QDateTime()> clock_)
{
    clock() = std::move(clock_);
}

} // namespace tellora
