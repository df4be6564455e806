#pragma once

#include <atomic>
#include <cstdint>

#include "platform/media/BaseFilter.h"
#include "platform/media/InputPin.h"
#include "platform/media/MediaSample.h"

namespace zavrec {

// The base of the component's sinks that take PCM on one input pin named "Audio" and do their
// own work with every buffer (the stub renderer queues them). Unlike a playing renderer it never
// holds a buffer back for the clock or for Run: buffers are handed on as they come, from Paused
// on. From a Stop until the filter leaves Stopped again arriving buffers are dropped.
//
// It counts as a renderer to its graph: the graph's completion waits for the EC_COMPLETE that
// the derived class posts when it has really finished with the stream.
class KBaseEncoder : public media::BaseFilter {
public:
    KBaseEncoder();
    ~KBaseEncoder() override;

    media::HRESULT stop() override;
    media::HRESULT pause() override;
    media::HRESULT run(media::REFERENCE_TIME streamStart) override;
    bool isRenderer() const override { return true; }

    media::InputPin& input();

    // How many ends of stream arrived since the last stop (the derived class may clear it).
    std::uint32_t endOfStreamCount() const { return fEndOfStreamCount.load(); }

protected:
    // On the upstream streaming thread; may block. A failure is posted as
    // EC_STREAM_ERROR_STOPPED and returned to the upstream filter.
    virtual media::HRESULT receiveSample(const media::SamplePtr& sample) = 0;
    // The upstream stream ended; the end-of-stream flag is already set.
    virtual void onEndOfStream() { }
    // Stopped -> Paused; a failure keeps the filter stopped.
    virtual media::HRESULT onStart() = 0;
    virtual media::HRESULT onStop() = 0;
    virtual void onBeginFlush() { }
    virtual void onEndFlush() { }

    bool endOfStreamFlag() const { return fEndOfStream.load(); }
    void clearEndOfStream()
    {
        fEndOfStream = false;
        fEndOfStreamCount = 0;
    }

private:
    class KInputAudioPin;
    friend class KInputAudioPin;

    // A sample, or none for the end of the stream.
    media::HRESULT handleSample(const media::SamplePtr* sample);

    KInputAudioPin* fInput = nullptr;
    std::atomic<bool> fStopSignalled { false };
    std::atomic<bool> fEndOfStream { false };
    std::atomic<std::uint32_t> fEndOfStreamCount { 0 };
};

} // namespace zavrec
