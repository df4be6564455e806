/*
 * Sums the absolute values of passing 16-bit samples into 100 ms windows and hands each window's
 * mean to a sink at the pace of the graph's clock. The streaming thread closes windows in
 * transform and queues them; the level thread, started by the constructor, takes them from the
 * front of the queue, waits until each is due and calls the sink. run opens this path, and pause
 * and stop shut it while the queue keeps its levels. fMutex guards the measurements, fQueueMutex
 * the queue and the pacing, and no method holds both at once.
 */
#include "filters/KVolumeMetter.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/media/ReferenceClock.h"

namespace zavrec {

using media::E_OUTOFMEMORY;
using media::E_POINTER;
using media::HRESULT;
using media::REFERENCE_TIME;
using media::S_FALSE;
using media::S_OK;

namespace {
constexpr REFERENCE_TIME kWindowDuration = 1'000'000; // 100 ms
constexpr REFERENCE_TIME kEarlyTolerance = 100'000; // 10 ms: close enough to report at once
} // namespace

KVolumeMetter::KVolumeMetter()
{
    fLevelThread = std::jthread([this](std::stop_token stop) { levelLoop(stop); });
}

KVolumeMetter::~KVolumeMetter()
{
    {
        // With levels still queued, the stop-token wait in levelLoop would go on returning true
        // after a stop request, so fRunning has to be cleared for the thread to leave. The cancel
        // ends a wait on the clock, which the thread's own stop token does not reach.
        std::lock_guard lock(fQueueMutex);
        fRunning = false;
        fRunCancel.request_stop();
    }
    fLevelThread.request_stop();
    fQueueChanged.notify_all();
    if (fLevelThread.joinable())
        fLevelThread.join();
}

HRESULT KVolumeMetter::CreateInstance(std::shared_ptr<KVolumeMetter>& result)
{
    try {
        result = std::make_shared<KVolumeMetter>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        result.reset();
        return E_OUTOFMEMORY;
    } catch (const std::system_error&) {
        result.reset();
        return E_OUTOFMEMORY;
    }
}

HRESULT KVolumeMetter::setVolumeEvent(IVolumeEvent* sink)
{
    if (!sink)
        return E_POINTER;
    fSink.store(sink);
    return S_OK;
}

HRESULT KVolumeMetter::getPosition(double* milliseconds)
{
    if (!milliseconds)
        return E_POINTER;
    std::lock_guard lock(fMutex);
    *milliseconds = fPosition;
    return S_OK;
}

HRESULT KVolumeMetter::getVolume(double* value)
{
    if (!value)
        return E_POINTER;
    std::lock_guard lock(fMutex);
    *value = fWindowSum;
    return S_OK;
}

HRESULT KVolumeMetter::addPositionOffset(double milliseconds)
{
    std::lock_guard lock(fMutex);
    // Shows in getPosition from the next timed sample on: an offset of 5000 and a sample starting
    // at 20'000'000 give 2000 + 5000 = 7000 ms.
    fPositionOffset += milliseconds;
    return S_OK;
}

HRESULT KVolumeMetter::getPeakLevel(double* value)
{
    if (!value)
        return E_POINTER;
    std::lock_guard lock(fMutex);
    *value = fPeak;
    return S_OK;
}

HRESULT KVolumeMetter::checkInputType(const media::MediaType& type)
{
    if (!type.isPcm() || !type.format->isConsistentPcm())
        return S_FALSE;
    const media::WaveFormat& format = *type.format;
    if (format.bitsPerSample != 16 || (format.samplesPerSec != 22050 && format.samplesPerSec != 44100))
        return S_FALSE;
    return S_OK;
}

HRESULT KVolumeMetter::transform(media::MediaSample& sample)
{
    const auto& format = input().connectionMediaType().format;
    if (!format)
        return S_OK;
    std::vector<Level> finished;
    {
        std::lock_guard lock(fMutex);
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        if (sample.getTime(start, stop) == S_OK)
            fPosition = static_cast<double>(start) / 10'000.0 + fPositionOffset;
        const std::int64_t windowLength
            = static_cast<std::int64_t>(format->channels) * format->samplesPerSec / 10;
        const auto data = sample.data();
        const std::size_t count = data.size() / 2;
        const std::uint8_t* p = data.data();
        for (std::size_t i = 0; i < count; ++i, p += 2) {
            std::int16_t value;
            std::memcpy(&value, p, 2);
            // Widened to int, -32768 keeps its magnitude of 32768, which 16 bits cannot hold.
            const double magnitude = std::abs(static_cast<int>(value));
            fWindowSum += magnitude;
            if (magnitude > fPeak)
                fPeak = magnitude;
            // The sum and the count carry over between buffers, so a buffer may close no window or
            // several. For 44100 Hz stereo a window is 2 * 44100 / 10 = 8820 values; 20000 values
            // starting on an empty window close two and leave 2360.
            if (++fWindowCount >= windowLength) {
                finished.push_back({ fWindowSum / static_cast<double>(fWindowCount), fWindowTime });
                fWindowSum = 0.0;
                fWindowCount = 0;
                fWindowTime += kWindowDuration;
            }
        }
    }
    if (!finished.empty()) {
        {
            std::lock_guard lock(fQueueMutex);
            fQueue.insert(fQueue.end(), finished.begin(), finished.end());
        }
        fQueueChanged.notify_all();
    }
    return S_OK;
}

HRESULT KVolumeMetter::run(REFERENCE_TIME streamStart)
{
    const HRESULT hr = TransInPlaceFilter::run(streamStart);
    if (media::failed(hr))
        return hr;
    {
        std::lock_guard lock(fQueueMutex);
        // A stop source cannot be reset once stopped, so each run gets a new one.
        fRunCancel = std::stop_source();
        fPaceOrigin = streamStart;
        // Running again paces the levels by the stream, even when the level thread had not
        // reported the first one yet: pacing from that late first report would hold back
        // every window captured before it.
        if (fHasRun)
            fReportedAny = true;
        fHasRun = true;
        fRunning = true;
    }
    fQueueChanged.notify_all();
    return hr;
}

HRESULT KVolumeMetter::pause()
{
    leaveRunning();
    return TransInPlaceFilter::pause();
}

HRESULT KVolumeMetter::stop()
{
    leaveRunning();
    return TransInPlaceFilter::stop();
}

void KVolumeMetter::leaveRunning()
{
    // A call to the sink already under way is not waited for, as fInClockWait is cleared before
    // it.
    std::unique_lock lock(fQueueMutex);
    fRunning = false;
    fRunCancel.request_stop();
    fQueueChanged.notify_all();
    // Once this returns the level thread no longer touches the clock, which the graph may
    // take away once the filter is stopped.
    fQueueChanged.wait(lock, [&] { return !fInClockWait; });
}

void KVolumeMetter::levelLoop(std::stop_token stop)
{
    std::unique_lock lock(fQueueMutex);
    for (;;) {
        if (!fQueueChanged.wait(lock, stop, [&] { return fRunning && !fQueue.empty(); }))
            return;
        const Level level = fQueue.front();
        // Taken under the lock, as run replaces the source; this token stays tied to the run in
        // which the wait began.
        const std::stop_token runToken = fRunCancel.get_token();
        const bool first = !fReportedAny;
        REFERENCE_TIME origin = fPaceOrigin;
        media::ReferenceClock* clock = syncSource();
        // Set before the lock is let go, so leaveRunning cannot miss a thread about to use the
        // clock.
        fInClockWait = clock != nullptr;
        lock.unlock();

        bool due = true;
        if (clock) {
            const REFERENCE_TIME now = clock->now();
            // The first level ever reported sets the pace: from then on each window is due
            // 100 ms after the one before, until the graph runs the filter again.
            if (first)
                origin = now;
            // With the origin at 50'000'000, the window at 3'000'000 is due at 53'000'000; at
            // 52'950'000 it is within the tolerance and goes out without waiting.
            const REFERENCE_TIME dueTime = origin + level.windowTime;
            if (dueTime > now + kEarlyTolerance)
                due = clock->waitUntil(dueTime, runToken);
        }

        lock.lock();
        if (fInClockWait) {
            fInClockWait = false;
            fQueueChanged.notify_all();
        }
        // Paused or stopped meanwhile: the level stays queued for the next run.
        if (!due || runToken.stop_requested())
            continue;
        // Stored only now, so a first level cancelled by a pause does not fix the pace.
        if (first && clock)
            fPaceOrigin = origin;
        fReportedAny = true;
        fQueue.pop_front();
        IVolumeEvent* sink = fSink.load();
        lock.unlock();
        if (sink)
            sink->onVolumeChanged(level.value);
        lock.lock();
    }
}

} // namespace zavrec
