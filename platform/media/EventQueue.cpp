/*
 * A mutex-guarded queue: post appends and wakes the readers, get waits under the same lock and
 * takes the front. Cancelling raises a counter instead of setting a flag, so it ends the waits
 * already begun and needs no reset before later ones.
 */
#include "platform/media/EventQueue.h"

namespace media {

void EventQueue::post(const MediaEvent& event)
{
    {
        std::lock_guard lock(fMutex);
        fEvents.push_back(event);
    }
    fChanged.notify_all();
}

HRESULT EventQueue::get(MediaEvent& event, std::chrono::milliseconds timeout)
{
    return get(event, timeout, std::stop_token {});
}

HRESULT EventQueue::get(MediaEvent& event, std::chrono::milliseconds timeout, std::stop_token stop)
{
    std::unique_lock lock(fMutex);
    const std::uint64_t generation = fCancelGeneration;
    auto ready = [&] { return !fEvents.empty() || fCancelGeneration != generation; };
    if (timeout.count() < 0)
        fChanged.wait(lock, stop, ready);
    else
        fChanged.wait_for(lock, stop, timeout, ready);
    // Tested before taking, so an event that arrives together with a cancel or a stop request
    // stays queued for the next get.
    if (fEvents.empty() || fCancelGeneration != generation || stop.stop_requested())
        return E_ABORT;
    event = fEvents.front();
    fEvents.pop_front();
    return S_OK;
}

void EventQueue::cancelWaits()
{
    {
        std::lock_guard lock(fMutex);
        ++fCancelGeneration;
    }
    fChanged.notify_all();
}

void EventQueue::clear()
{
    std::lock_guard lock(fMutex);
    fEvents.clear();
}

std::size_t EventQueue::size() const
{
    std::lock_guard lock(fMutex);
    return fEvents.size();
}

} // namespace media
