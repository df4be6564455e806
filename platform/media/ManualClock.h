#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/media/ReferenceClock.h"

namespace media {

// A clock that moves only when told, so tests pace a graph exactly: waiters wake when the
// test advances the time past their deadline.
class ManualClock : public ReferenceClock {
public:
    explicit ManualClock(REFERENCE_TIME start = 0);

    REFERENCE_TIME now() const override;
    bool waitUntil(REFERENCE_TIME when, std::stop_token cancel) override;

    void advance(REFERENCE_TIME delta);
    void setTime(REFERENCE_TIME time);

    // How many threads wait on this clock now, and a bounded wait for that count to reach a
    // value: a test sees a renderer holding a sample for its time without guessing a delay.
    int waiterCount() const;
    bool waitForWaiters(int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex fMutex;
    mutable std::condition_variable_any fChanged;
    REFERENCE_TIME fNow;
    int fWaiters = 0;
};

} // namespace media
