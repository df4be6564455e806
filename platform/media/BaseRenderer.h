#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "platform/media/BaseFilter.h"
#include "platform/media/BasicAudio.h"
#include "platform/media/InputPin.h"

namespace media {

// A filter at the end of a chain: one input pin, samples handed to doRenderSample on the
// upstream streaming thread. While paused it holds the arriving sample back; while running
// with a clock it waits until the sample's start time (stream time) has come; with no clock,
// or for a sink that does not follow the clock, it renders at once. End of stream is held the
// same way, then the renderer posts EC_COMPLETE once per stream; a failing doRenderSample
// posts EC_ERRORABORT and refuses what follows. onStartStreaming runs on entering Running,
// onStopStreaming on leaving it, never while a sample is being rendered.
class BaseRenderer : public BaseFilter, public BasicAudio {
public:
    BaseRenderer();
    ~BaseRenderer() override;

    HRESULT stop() override;
    HRESULT pause() override;
    HRESULT run(REFERENCE_TIME streamStart) override;
    bool isRenderer() const override { return true; }
    BasicAudio* basicAudio() override { return this; }

    InputPin& input();

    // The stop time of the last sample rendered in this stream (0 before the first), for the
    // graph's position when it runs without a clock.
    REFERENCE_TIME lastRenderedTime() const;

    // Volume is kept, range-checked and handed to onVolumeChanged; a renderer that plays
    // sound applies it there.
    HRESULT putVolume(long volume) override;
    HRESULT getVolume(long& volume) override;
    HRESULT putBalance(long balance) override;
    HRESULT getBalance(long& balance) override;

protected:
    virtual HRESULT checkMediaType(const MediaType& type) = 0;
    // On the upstream streaming thread. A renderer may keep the sample (a queue); its buffer
    // returns to the upstream pool only when it lets go, which holds the upstream back.
    virtual HRESULT doRenderSample(const SamplePtr& sample) = 0;
    virtual HRESULT onStartStreaming() { return S_OK; }
    virtual HRESULT onStopStreaming() { return S_OK; }
    // The stream ended, just before EC_COMPLETE is posted.
    virtual void onEndOfStream() { }
    virtual void onVolumeChanged(long volume) { }
    // False for sinks that store rather than play (file writers): they never wait for the clock.
    virtual bool followsClock() const { return true; }

private:
    class RendererInputPin;
    friend class RendererInputPin;

    enum class Wait { Go, Drop, Refuse };
    // Holds the calling streaming thread until `when` may be rendered (`when` < 0: at once
    // when running). Go with the lock of rendering taken; Drop when flushing or stopped.
    Wait waitForRenderTime(REFERENCE_TIME when, std::unique_lock<std::mutex>& renderLock, HRESULT& refusal);
    HRESULT receiveSample(const SamplePtr& sample);
    HRESULT receiveEndOfStream();
    void beginFlush();
    void endFlush();

    RendererInputPin* fInput = nullptr;

    // fWaitMutex guards the fields below it and pairs with fWake; fRenderMutex is held while
    // a sample is rendered and while onStartStreaming/onStopStreaming run.
    std::mutex fRenderMutex;
    mutable std::mutex fWaitMutex;
    std::condition_variable_any fWake;
    std::stop_source fRunCancel;
    bool fCompleteSent = false;
    HRESULT fAbortResult = S_OK;
    REFERENCE_TIME fLastStop = 0;
    long fVolume = VOLUME_FULL;
    long fBalance = 0;
};

} // namespace media
