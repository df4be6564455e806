/*
 * Reports the time elapsed since construction in 100-nanosecond units and lets a thread sleep
 * until such a time. Both methods convert against the same origin, so a value from now() plus an
 * interval is a valid deadline.
 */
#include "platform/media/RealClock.h"

namespace media {

RealClock::RealClock()
    : fOrigin(std::chrono::steady_clock::now())
{
}

REFERENCE_TIME RealClock::now() const
{
    using Ticks = std::chrono::duration<REFERENCE_TIME, std::ratio<1, UNITS>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - fOrigin).count();
}

bool RealClock::waitUntil(REFERENCE_TIME when, std::stop_token cancel)
{
    using Ticks = std::chrono::duration<REFERENCE_TIME, std::ratio<1, UNITS>>;
    const auto deadline
        = fOrigin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Ticks(when));
    std::unique_lock lock(fMutex);
    // Nothing but the deadline or the cancellation ends this wait; spurious wake-ups loop.
    fWake.wait_until(lock, cancel, deadline, [] { return false; });
    // A cancellation that coincides with the deadline counts as cancelled.
    return !cancel.stop_requested() && now() >= when;
}

} // namespace media
