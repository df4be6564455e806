#pragma once

#include <atomic>

#include "platform/media/MediaSample.h"
#include "platform/media/Pin.h"

namespace media {

// A pin that takes samples. The public streaming calls check the pin's state and keep its
// end-of-stream and flushing flags; a filter does its work in the protected hooks, which run
// on the upstream filter's streaming thread.
class InputPin : public Pin {
public:
    InputPin(BaseFilter& filter, std::string name);

    // S_OK when taken; S_FALSE while flushing (dropped); VFW_E_WRONG_STATE while the filter is
    // stopped; VFW_E_SAMPLE_REJECTED_EOS after end of stream; VFW_E_NOT_CONNECTED; or the
    // failure of onReceive, which means the upstream filter should stop sending.
    HRESULT receive(const SamplePtr& sample);
    HRESULT endOfStream();
    HRESULT beginFlush();
    HRESULT endFlush();
    HRESULT newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    bool isFlushing() const { return fFlushing.load(); }
    bool hasEndOfStream() const { return fEndOfStream.load(); }

    // Called by the filter as it leaves Stopped: a new stream starts.
    void activate();

protected:
    virtual HRESULT onReceive(const SamplePtr& sample) = 0;
    virtual HRESULT onEndOfStream() { return S_OK; }
    virtual HRESULT onBeginFlush() { return S_OK; }
    virtual HRESULT onEndFlush() { return S_OK; }
    virtual HRESULT onNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) { return S_OK; }

    // S_OK when a sample may be taken now, otherwise the code receive() gives back.
    HRESULT checkStreaming() const;

private:
    std::atomic<bool> fFlushing { false };
    std::atomic<bool> fEndOfStream { false };
};

} // namespace media
