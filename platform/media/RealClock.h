#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/media/ReferenceClock.h"

namespace media {

// Wall time from the monotonic clock, counted from the clock's creation.
class RealClock : public ReferenceClock {
public:
    RealClock();

    REFERENCE_TIME now() const override;
    bool waitUntil(REFERENCE_TIME when, std::stop_token cancel) override;

private:
    const std::chrono::steady_clock::time_point fOrigin;
    std::mutex fMutex;
    std::condition_variable_any fWake;
};

} // namespace media
