/*
 * Runs a stream producer on a worker thread behind one output pin. onActive seeks to the segment
 * start and starts the thread; threadMain announces the segment, then repeats taking a buffer,
 * filling it and delivering it until a stop, the end of the stream or a failure. onInactive stops
 * and joins the thread. fMutex guards the two positions and serves the wait for Running, while
 * setPositions holds the state lock as it stops, repositions and restarts the thread.
 */
#include "platform/media/SourceFilter.h"

#include "platform/media/MediaEvent.h"

namespace media {

// Keeps no types of its own: each query asks the filter again, so a changed offer takes effect at
// the next connection.
class SourceFilter::SourcePin : public OutputPin {
public:
    explicit SourcePin(SourceFilter& filter)
        : OutputPin(filter, "Output")
        , fOwner(filter)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        for (const MediaType& offered : fOwner.offeredTypes())
            if (offered == type)
                return S_OK;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    std::vector<MediaType> mediaTypes() const override { return fOwner.offeredTypes(); }
    MediaSeeking* seeking() override { return &fOwner; }

protected:
    PoolProperties decidePool(const MediaType& type) override { return fOwner.decidePool(type); }

private:
    SourceFilter& fOwner;
};

SourceFilter::SourceFilter()
{
    fOutput = &addPin<SourcePin>(*this);
}

SourceFilter::~SourceFilter()
{
    // fThread is declared before fMutex and fStateChanged and so is destroyed after them; joining
    // here keeps the thread from using either one after its destruction.
    stopThread();
}

OutputPin& SourceFilter::output()
{
    return *fOutput;
}

PoolProperties SourceFilter::decidePool(const MediaType& type)
{
    return OutputPin::defaultPool(type);
}

HRESULT SourceFilter::onActive()
{
    if (!fOutput->isConnected())
        return S_OK;
    // fStart does not advance while streaming, so a filter that was stopped begins again at the
    // last position set.
    const HRESULT hr = onSeek(segmentStart());
    if (failed(hr))
        return hr;
    startThread();
    return S_OK;
}

HRESULT SourceFilter::onInactive()
{
    stopThread();
    return S_OK;
}

HRESULT SourceFilter::run(REFERENCE_TIME streamStart)
{
    const HRESULT hr = BaseFilter::run(streamStart);
    {
        // The state is not written under fMutex; passing through it orders the change before
        // the wake-up, so a live thread that just checked the state cannot miss it.
        std::lock_guard lock(fMutex);
    }
    fStateChanged.notify_all();
    return hr;
}

void SourceFilter::startThread()
{
    // The pin must be active before the thread exists, because the thread soon asks it for a
    // buffer.
    fOutput->activate();
    fThread = std::jthread([this](std::stop_token stop) { threadMain(stop); });
}

void SourceFilter::stopThread()
{
    // Also true of a thread that has already ended by itself, for example at end of stream; it
    // still has to be joined and the pin deactivated.
    if (!fThread.joinable())
        return;
    // The request comes first: it wakes a live source waiting for Running and a fill waiting for
    // data. Joining before the deactivation could wait forever on a blocked getter.
    fThread.request_stop();
    // A thread waiting for a buffer wakes when the pool is decommitted.
    fOutput->deactivate();
    fThread.join();
}

bool SourceFilter::waitUntilRunning(std::stop_token stop)
{
    std::unique_lock lock(fMutex);
    return fStateChanged.wait(lock, stop, [this] { return state() == FilterState::Running; });
}

void SourceFilter::threadMain(std::stop_token stop)
{
    onThreadStart();
    fOutput->deliverNewSegment(segmentStart(), segmentStop(), 1.0);
    while (!stop.stop_requested()) {
        // Tested before each sample, so pausing a live source holds it here until it runs again.
        if (isLive() && !waitUntilRunning(stop))
            break;
        SamplePtr sample;
        if (fOutput->getDeliveryBuffer(sample) != S_OK)
            break;
        const HRESULT hr = fillBuffer(*sample, stop);
        // Comes before hr is looked at: a fill interrupted by the stop must cause neither an end
        // of stream nor an abort.
        if (stop.stop_requested())
            break;
        if (hr == S_FALSE) {
            // Gives the buffer back before downstream handles the end of the stream.
            sample.reset();
            fOutput->deliverEndOfStream();
            break;
        }
        if (failed(hr)) {
            notifyEvent(EC_ERRORABORT, hr);
            break;
        }
        const HRESULT delivered = fOutput->deliver(sample);
        if (delivered != S_OK)
            break;
    }
    onThreadStop();
}

REFERENCE_TIME SourceFilter::segmentStart() const
{
    std::lock_guard lock(fMutex);
    return fStart;
}

REFERENCE_TIME SourceFilter::segmentStop() const
{
    std::lock_guard lock(fMutex);
    if (fStop >= 0)
        return fStop;
    // Called with fMutex held, so an override of streamDuration must not call segmentStart or
    // segmentStop, which lock the same non-recursive mutex.
    const REFERENCE_TIME duration = streamDuration();
    return duration > 0 ? duration : -1;
}

HRESULT SourceFilter::getDuration(REFERENCE_TIME& duration)
{
    duration = streamDuration();
    return duration > 0 ? S_OK : E_NOTIMPL;
}

HRESULT SourceFilter::getCurrentPosition(REFERENCE_TIME& position)
{
    position = segmentStart();
    return S_OK;
}

HRESULT SourceFilter::getStopPosition(REFERENCE_TIME& position)
{
    position = segmentStop();
    return position >= 0 ? S_OK : E_NOTIMPL;
}

HRESULT SourceFilter::setPositions(
    REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags)
{
    const std::uint32_t curMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const std::uint32_t stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((curMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;

    std::lock_guard control(stateLock());
    REFERENCE_TIME newStart = 0;
    REFERENCE_TIME newStop = 0;
    {
        // Held only for the copy: the worker locks fMutex too, and holding it across the join in
        // stopThread would deadlock.
        std::lock_guard lock(fMutex);
        newStart = fStart;
        newStop = fStop;
    }
    if (curMode == AM_SEEKING_AbsolutePositioning)
        newStart = *current;
    else if (curMode != AM_SEEKING_NoPositioning)
        newStart += *current;
    // A relative stop counts from the new start: start 20,000,000 and offset 30,000,000 give
    // 50,000,000. An incremental one counts from the old stop, or from the duration if none was
    // set: duration 100,000,000 and offset -20,000,000 give 80,000,000.
    if (stopMode == AM_SEEKING_AbsolutePositioning)
        newStop = *stop;
    else if (stopMode == AM_SEEKING_RelativePositioning)
        newStop = newStart + *stop;
    else if (stopMode == AM_SEEKING_IncrementalPositioning)
        newStop = (newStop < 0 ? streamDuration() : newStop) + *stop;
    // A negative stop means none is set, so it is not compared with the start.
    if (newStart < 0 || (newStop >= 0 && newStop < newStart))
        return E_INVALIDARG;
    const REFERENCE_TIME duration = streamDuration();
    if (duration > 0 && newStart > duration)
        newStart = duration;

    // A thread that ended by itself is still joinable, so a seek after end of stream starts
    // delivery again.
    const bool streaming = fThread.joinable();
    if (streaming && curMode != AM_SEEKING_NoPositioning) {
        // Empty the chain before the thread restarts, so no sample of the old position is
        // rendered after one of the new.
        fOutput->deliverBeginFlush();
        stopThread();
        fOutput->deliverEndFlush();
    }
    {
        std::lock_guard lock(fMutex);
        fStart = newStart;
        fStop = newStop;
    }
    // A change of the stop alone is only stored; the thread is not restarted and no new segment is
    // announced.
    if (streaming && curMode != AM_SEEKING_NoPositioning) {
        const HRESULT hr = onSeek(newStart);
        if (failed(hr))
            return hr;
        startThread();
    }
    return S_OK;
}

} // namespace media
