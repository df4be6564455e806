/*
 * Holds each sample until its time has come on the clock, then hands it to doRenderSample(). The
 * input pin passes samples and end of stream to receiveSample() and receiveEndOfStream(); both
 * block in waitForRenderTime(), which on Go returns with fRenderMutex held. Control calls change
 * the state under fWaitMutex, cancel a clock wait through fRunCancel and wake the waiter; on
 * leaving Running they then take fRenderMutex, to let a rendering in progress finish. Where both
 * mutexes are held, fRenderMutex is taken first.
 */
#include "platform/media/BaseRenderer.h"

#include "platform/media/MediaEvent.h"
#include "platform/media/ReferenceClock.h"

namespace media {

class BaseRenderer::RendererInputPin : public InputPin {
public:
    explicit RendererInputPin(BaseRenderer& renderer)
        : InputPin(renderer, "In")
        , fRenderer(renderer)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override { return fRenderer.checkMediaType(type); }

protected:
    HRESULT onReceive(const SamplePtr& sample) override { return fRenderer.receiveSample(sample); }
    HRESULT onEndOfStream() override { return fRenderer.receiveEndOfStream(); }
    HRESULT onBeginFlush() override
    {
        fRenderer.beginFlush();
        return S_OK;
    }
    HRESULT onEndFlush() override
    {
        fRenderer.endFlush();
        return S_OK;
    }

private:
    BaseRenderer& fRenderer;
};

BaseRenderer::BaseRenderer()
{
    // The base class owns the pin; fInput stays valid as the list grows, since the list holds
    // pointers.
    fInput = &addPin<RendererInputPin>(*this);
}

BaseRenderer::~BaseRenderer() = default;

InputPin& BaseRenderer::input()
{
    return *fInput;
}

REFERENCE_TIME BaseRenderer::lastRenderedTime() const
{
    std::lock_guard lock(fWaitMutex);
    return fLastStop;
}

HRESULT BaseRenderer::stop()
{
    std::lock_guard control(stateLock());
    const FilterState old = state();
    if (old == FilterState::Stopped)
        return S_OK;
    {
        // Changing the state under the waiter's mutex keeps it from missing the wake between its
        // check and its sleep.
        std::lock_guard lock(fWaitMutex);
        setState(FilterState::Stopped);
        fRunCancel.request_stop();
    }
    fWake.notify_all();
    HRESULT hr = S_OK;
    // A paused renderer had onStopStreaming() when it left Running, so it is not called again
    // here.
    if (old == FilterState::Running) {
        std::lock_guard render(fRenderMutex);
        hr = onStopStreaming();
    }
    deactivatePins();
    const HRESULT inactive = onInactive();
    return failed(hr) ? hr : inactive;
}

HRESULT BaseRenderer::pause()
{
    std::lock_guard control(stateLock());
    const FilterState old = state();
    if (old == FilterState::Paused)
        return S_OK;
    if (old == FilterState::Stopped) {
        activatePins();
        const HRESULT hr = onActive();
        if (failed(hr)) {
            deactivatePins();
            return hr;
        }
        std::lock_guard lock(fWaitMutex);
        // Only a start from Stopped clears these; a pause during a run keeps the abort result and
        // the note that completion was sent.
        fCompleteSent = false;
        fAbortResult = S_OK;
        fLastStop = 0;
        setState(FilterState::Paused);
        return S_OK;
    }
    // Leaving Running: a sample waiting for its time goes back to waiting for Run.
    {
        std::lock_guard lock(fWaitMutex);
        setState(FilterState::Paused);
        fRunCancel.request_stop();
    }
    fWake.notify_all();
    std::lock_guard render(fRenderMutex);
    return onStopStreaming();
}

HRESULT BaseRenderer::run(REFERENCE_TIME streamStart)
{
    std::lock_guard control(stateLock());
    if (state() == FilterState::Running)
        return S_OK;
    if (state() == FilterState::Stopped) {
        const HRESULT hr = pause();
        if (failed(hr))
            return hr;
    }
    {
        // Streaming starts before Running is set, so no sample is rendered ahead of it; on failure
        // the renderer stays Paused.
        std::lock_guard render(fRenderMutex);
        const HRESULT hr = onStartStreaming();
        if (failed(hr))
            return hr;
    }
    {
        std::lock_guard lock(fWaitMutex);
        setStreamStart(streamStart);
        // The old source was cancelled by the last pause or stop and cannot be reset, so each run
        // needs a new one.
        fRunCancel = std::stop_source();
        setState(FilterState::Running);
    }
    fWake.notify_all();
    return S_OK;
}

BaseRenderer::Wait BaseRenderer::waitForRenderTime(
    REFERENCE_TIME when, std::unique_lock<std::mutex>& renderLock, HRESULT& refusal)
{
    for (;;) {
        std::stop_token token;
        REFERENCE_TIME start = 0;
        {
            std::unique_lock lock(fWaitMutex);
            // A flush ends the wait even while Paused, and it is tested before the state, so a
            // flushed sample is dropped rather than refused.
            fWake.wait(lock, [&] { return state() != FilterState::Paused || fInput->isFlushing(); });
            if (fInput->isFlushing())
                return Wait::Drop;
            if (state() == FilterState::Stopped) {
                refusal = VFW_E_WRONG_STATE;
                return Wait::Refuse;
            }
            if (failed(fAbortResult)) {
                refusal = fAbortResult;
                return Wait::Refuse;
            }
            // Token and start are taken under one lock, so they belong to the same run.
            token = fRunCancel.get_token();
            start = streamStart();
        }
        ReferenceClock* clock = syncSource();
        // With a start of 5000 and when = 2000 the wait lasts until clock time 7000. A negative
        // time, no clock or a renderer that does not follow it means no wait.
        if (clock && followsClock() && when >= 0 && !clock->waitUntil(start + when, token))
            continue; // paused, stopped or flushed meanwhile: look again
        renderLock = std::unique_lock(fRenderMutex);
        // Things may have changed before the mutex was obtained. The token also catches a pause
        // followed by a new run, where the state reads Running again but the start is out of date.
        if (!token.stop_requested() && state() == FilterState::Running && !fInput->isFlushing())
            return Wait::Go;
        renderLock.unlock();
    }
}

HRESULT BaseRenderer::receiveSample(const SamplePtr& sample)
{
    REFERENCE_TIME start = -1;
    REFERENCE_TIME stop = -1;
    // Any answer but S_OK, success codes included, makes the sample untimed: it is rendered as
    // soon as the renderer runs and leaves fLastStop as it was.
    if (sample->getTime(start, stop) != S_OK)
        start = stop = -1;
    std::unique_lock<std::mutex> render;
    HRESULT refusal = S_OK;
    switch (waitForRenderTime(start, render, refusal)) {
    case Wait::Drop:
        return S_FALSE;
    case Wait::Refuse:
        return refusal;
    case Wait::Go:
        break;
    }
    const HRESULT hr = doRenderSample(sample);
    // Released before the notice goes out: fRenderMutex is not recursive, so a sink that called
    // stop() on this thread would deadlock.
    render.unlock();
    if (failed(hr)) {
        {
            std::lock_guard lock(fWaitMutex);
            // From here on samples and end of stream are refused with this result until a start
            // from Stopped; a flush does not clear it.
            fAbortResult = hr;
        }
        notifyEvent(EC_ERRORABORT, hr);
        return hr;
    }
    if (stop >= 0) {
        std::lock_guard lock(fWaitMutex);
        fLastStop = stop;
    }
    return S_OK;
}

HRESULT BaseRenderer::receiveEndOfStream()
{
    REFERENCE_TIME last = -1;
    {
        std::lock_guard lock(fWaitMutex);
        // End of stream waits for the last sample's stop time, so completion is not reported while
        // that sample is still due; 0 means no such time is known, and there is no wait.
        last = fLastStop > 0 ? fLastStop : -1;
    }
    std::unique_lock<std::mutex> render;
    HRESULT refusal = S_OK;
    switch (waitForRenderTime(last, render, refusal)) {
    case Wait::Drop:
        return S_FALSE;
    case Wait::Refuse:
        return refusal;
    case Wait::Go:
        break;
    }
    onEndOfStream();
    bool post = false;
    {
        std::lock_guard lock(fWaitMutex);
        // Tested and set under one lock, so repeated ends of stream post EC_COMPLETE once until a
        // flush or a new start.
        post = !fCompleteSent;
        fCompleteSent = true;
    }
    render.unlock();
    if (post)
        notifyEvent(EC_COMPLETE, S_OK);
    return S_OK;
}

void BaseRenderer::beginFlush()
{
    {
        std::lock_guard lock(fWaitMutex);
        fRunCancel.request_stop();
    }
    // A waiter in Paused leaves only if the pin's isFlushing() is already true when it wakes.
    fWake.notify_all();
}

void BaseRenderer::endFlush()
{
    std::lock_guard lock(fWaitMutex);
    fCompleteSent = false;
    fLastStop = 0;
    // Without a new source each later sample would find its token cancelled and never be rendered.
    // In Paused, run() makes one.
    if (state() == FilterState::Running)
        fRunCancel = std::stop_source();
}

HRESULT BaseRenderer::putVolume(long volume)
{
    if (volume < VOLUME_SILENT || volume > VOLUME_FULL)
        return E_INVALIDARG;
    {
        std::lock_guard lock(fWaitMutex);
        fVolume = volume;
    }
    // Called without the lock, so an override may call getVolume().
    onVolumeChanged(volume);
    return S_OK;
}

HRESULT BaseRenderer::getVolume(long& volume)
{
    std::lock_guard lock(fWaitMutex);
    volume = fVolume;
    return S_OK;
}

HRESULT BaseRenderer::putBalance(long balance)
{
    // Both limits are allowed; 10001 is refused and the old balance stays.
    if (balance < -10000 || balance > 10000)
        return E_INVALIDARG;
    std::lock_guard lock(fWaitMutex);
    fBalance = balance;
    return S_OK;
}

HRESULT BaseRenderer::getBalance(long& balance)
{
    std::lock_guard lock(fWaitMutex);
    balance = fBalance;
    return S_OK;
}

} // namespace media
