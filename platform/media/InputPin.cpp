/*
 * Gates the stream calls coming from the upstream pin. Samples and end of stream pass one state
 * check before reaching the filter's hooks, while flushes and new segments go through unchecked;
 * two atomic flags carry the state between calls.
 */
#include "platform/media/InputPin.h"

#include "platform/media/BaseFilter.h"

namespace media {

InputPin::InputPin(BaseFilter& filter, std::string name)
    : Pin(filter, std::move(name), PinDirection::Input)
{
}

HRESULT InputPin::checkStreaming() const
{
    if (!isConnected())
        return VFW_E_NOT_CONNECTED;
    if (filter().state() == FilterState::Stopped)
        return VFW_E_WRONG_STATE;
    if (fFlushing.load())
        return S_FALSE;
    if (fEndOfStream.load())
        return VFW_E_SAMPLE_REJECTED_EOS;
    return S_OK;
}

HRESULT InputPin::receive(const SamplePtr& sample)
{
    if (!sample)
        return E_POINTER;
    const HRESULT hr = checkStreaming();
    if (hr != S_OK)
        return hr;
    return onReceive(sample);
}

HRESULT InputPin::endOfStream()
{
    const HRESULT hr = checkStreaming();
    if (hr != S_OK)
        return hr;
    // Set before the hook runs, so a second call is refused and the hook isn't repeated.
    fEndOfStream = true;
    return onEndOfStream();
}

HRESULT InputPin::beginFlush()
{
    // Raised first, so samples are already dropped while the hook runs.
    fFlushing = true;
    return onBeginFlush();
}

HRESULT InputPin::endFlush()
{
    // The hook runs while samples are still dropped; both flags then clear even if it fails.
    const HRESULT hr = onEndFlush();
    fEndOfStream = false;
    fFlushing = false;
    return hr;
}

HRESULT InputPin::newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return onNewSegment(start, stop, rate);
}

void InputPin::activate()
{
    fEndOfStream = false;
    fFlushing = false;
}

} // namespace media
