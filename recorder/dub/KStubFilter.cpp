/*
 * Hands converted buffers from the decoder thread to a reading thread through a bounded queue,
 * while a watcher thread reports the end. receiveSample appends, readBuffer consumes from the
 * front, and both wait on fChanged, as the watcher does. prepareResampler must follow the
 * connection of the input, whose format it reads.
 */
#include "dub/KStubFilter.h"

#include <algorithm>
#include <cstring>

#include "platform/media/MediaEvent.h"

namespace zavrec {

using namespace media;
using namespace std::chrono_literals;

KStubFilter::KStubFilter() = default;

KStubFilter::~KStubFilter()
{
    {
        std::lock_guard lock(fMutex);
        fQuit = true;
    }
    fChanged.notify_all();
    stopWatcher();
}

void KStubFilter::stopWatcher()
{
    if (!fWatcher.joinable())
        return;
    fWatcher.request_stop();
    fWatcher.join();
}

HRESULT KStubFilter::onStart()
{
    {
        std::lock_guard lock(fMutex);
        fQuit = false;
        fResampler.reset();
    }
    fStopped = false;
    // Joins a watcher left from an earlier start, so at most one runs.
    stopWatcher();
    fWatcher = std::jthread([this](std::stop_token stop) { watchQueue(stop); });
    fChanged.notify_all();
    return S_OK;
}

HRESULT KStubFilter::stop()
{
    std::lock_guard control(stateLock());
    {
        std::lock_guard lock(fMutex);
        // The writer's wait in receiveSample takes no stop token; fQuit is what releases it here.
        fQuit = true;
    }
    fChanged.notify_all();
    stopWatcher();
    if (fStopped.load())
        return S_OK;
    fStopped = true;
    const HRESULT hr = KBaseEncoder::stop();
    clearQueue();
    return hr;
}

void KStubFilter::watchQueue(std::stop_token stop)
{
    try {
        for (;;) {
            {
                std::unique_lock lock(fMutex);
                const bool drained = fChanged.wait(
                    lock, stop, [&] { return fQuit || (endOfStreamFlag() && fQueue.empty()); });
                if (!drained || fQuit)
                    return;
                // Cleared before posting, so one end of stream gives one EC_COMPLETE and
                // receiveSample accepts buffers again.
                clearEndOfStream();
            }
            notifyEvent(EC_COMPLETE, S_OK, 0);
        }
    } catch (...) {
        // Nothing to report to: the graph simply hears no completion.
    }
}

HRESULT KStubFilter::receiveSample(const SamplePtr& sample)
{
    if (fStopped.load() || endOfStreamFlag())
        return S_OK;
    std::unique_lock lock(fMutex);
    ++fBlockedWriters;
    fChanged.notify_all();
    // With 99 buffers queued a writer goes on and makes it 100; the next one waits until a buffer
    // is popped.
    fChanged.wait(lock, [&] { return fQuit || fQueue.size() < kQueueLimit || input().isFlushing(); });
    --fBlockedWriters;
    // The buffer is dropped with S_OK, because a failure would be posted as
    // EC_STREAM_ERROR_STOPPED.
    if (fQuit || input().isFlushing())
        return S_OK;
    fQueue.push_back({ fResampler.convert(*sample), 0 });
    lock.unlock();
    fChanged.notify_all();
    return S_OK;
}

void KStubFilter::onEndOfStream()
{
    // The flag was set before; passing through the mutex orders it before the watcher's look.
    {
        std::lock_guard lock(fMutex);
    }
    fChanged.notify_all();
}

void KStubFilter::onBeginFlush()
{
    // Releases a decoder thread that waits for room; what is queued stays.
    {
        // A writer between its test and its wait holds fMutex, so taking it here keeps the
        // notification from being missed.
        std::lock_guard lock(fMutex);
    }
    fChanged.notify_all();
}

void KStubFilter::pace(std::chrono::milliseconds delay, std::stop_token stopToken)
{
    std::unique_lock lock(fMutex);
    // The predicate stays false, so only the timeout or a stop request ends the wait, not a queue
    // change.
    fChanged.wait_for(lock, stopToken, delay, [] { return false; });
}

HRESULT KStubFilter::readBuffer(std::span<std::uint8_t> buffer, std::size_t& length, REFERENCE_TIME& start,
    REFERENCE_TIME& stop, std::stop_token stopToken)
{
    length = 0;
    if (buffer.empty())
        return S_OK;
    if (fStopped.load()) {
        pace(10ms, stopToken);
        return S_OK;
    }
    if (!input().isConnected()) {
        start = stop = -1;
        pace(100ms, stopToken);
        return S_OK;
    }

    std::unique_lock lock(fMutex);
    // fQuit also satisfies the wait, hence the second look at the queue.
    if (!fChanged.wait(lock, stopToken, [&] { return fQuit || !fQueue.empty(); }) || fQueue.empty())
        return S_OK;
    Queued& head = fQueue.front();
    const auto bytes = head.sample->data();
    // For a 17640-byte buffer and a 20000-byte sample, the first call copies 17640 and the second
    // the remaining 2360, then the sample is popped. Both calls report the same times.
    const std::size_t n = std::min(buffer.size(), bytes.size() - head.offset);
    std::memcpy(buffer.data(), bytes.data() + head.offset, n);
    head.offset += n;
    length = n;
    if (head.sample->getTime(start, stop) != S_OK)
        start = stop = -1;
    if (head.offset >= bytes.size())
        fQueue.pop_front();
    lock.unlock();
    fChanged.notify_all();
    return S_OK;
}

void KStubFilter::prepareResampler()
{
    if (!input().isConnected())
        return;
    const MediaType& type = input().connectionMediaType();
    WaveFormat in { 0, 0, 0, 0, 0, 0, {} };
    if (type.format)
        in = *type.format;
    WaveFormat out = in;
    out.channels = kOutputChannels;
    out.samplesPerSec = kOutputRate;
    out.bitsPerSample = 16;
    // receiveSample converts under this mutex, so the formats cannot change during a conversion.
    std::lock_guard lock(fMutex);
    fResampler.setInputFormat(in);
    fResampler.setOutputFormat(out);
    fResampler.reset();
}

void KStubFilter::clearQueue()
{
    {
        std::lock_guard lock(fMutex);
        fQueue.clear();
    }
    // Wakes the watcher too: after an end of stream, an emptied queue counts as read out and
    // EC_COMPLETE follows.
    fChanged.notify_all();
}

std::size_t KStubFilter::queuedCount() const
{
    std::lock_guard lock(fMutex);
    return fQueue.size();
}

bool KStubFilter::waitForBlockedWriter(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    // A writer stays counted until it wakes, so after a pop the count can still be 1 with 99
    // queued; the size is tested as well.
    return fChanged.wait_for(
        lock, timeout, [&] { return fBlockedWriters > 0 && fQueue.size() >= kQueueLimit; });
}

} // namespace zavrec
