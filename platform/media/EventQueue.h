#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>

#include "platform/media/MediaEvent.h"
#include "platform/media/MediaResult.h"

namespace media {

// The graph's notices to its owner, in the order they were posted. Any thread may post;
// readers block with a limit and can be woken: by a stop request on their token, or all at
// once by cancelWaits().
class EventQueue {
public:
    void post(const MediaEvent& event);

    // S_OK with the oldest event; E_ABORT when none came within the timeout or the wait was
    // cancelled (a negative timeout waits without limit).
    HRESULT get(MediaEvent& event, std::chrono::milliseconds timeout);
    HRESULT get(MediaEvent& event, std::chrono::milliseconds timeout, std::stop_token stop);

    // Wakes every reader that waits now; they return E_ABORT.
    void cancelWaits();

    void clear();
    std::size_t size() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable_any fChanged;
    std::deque<MediaEvent> fEvents;
    std::uint64_t fCancelGeneration = 0;
};

} // namespace media
