/*
 * Keeps a time that moves only through advance() and setTime(), and a count of the threads blocked
 * on it. One condition variable serves both directions: time changes wake waitUntil(), and count
 * changes wake waitForWaiters().
 */
#include "platform/media/ManualClock.h"

namespace media {

ManualClock::ManualClock(REFERENCE_TIME start)
    : fNow(start)
{
}

REFERENCE_TIME ManualClock::now() const
{
    std::lock_guard lock(fMutex);
    return fNow;
}

bool ManualClock::waitUntil(REFERENCE_TIME when, std::stop_token cancel)
{
    std::unique_lock lock(fMutex);
    ++fWaiters;
    fChanged.notify_all();
    // Returns at once if the time is already reached; a cancelled wait gives false unless it has
    // been.
    const bool reached = fChanged.wait(lock, cancel, [&] { return fNow >= when; });
    --fWaiters;
    fChanged.notify_all();
    return reached;
}

void ManualClock::advance(REFERENCE_TIME delta)
{
    {
        // The lock ends before the notify, so woken threads needn't queue for it.
        std::lock_guard lock(fMutex);
        fNow += delta;
    }
    fChanged.notify_all();
}

void ManualClock::setTime(REFERENCE_TIME time)
{
    {
        std::lock_guard lock(fMutex);
        fNow = time;
    }
    fChanged.notify_all();
}

int ManualClock::waiterCount() const
{
    std::lock_guard lock(fMutex);
    return fWaiters;
}

bool ManualClock::waitForWaiters(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, timeout, [&] { return fWaiters >= count; });
}

} // namespace media
