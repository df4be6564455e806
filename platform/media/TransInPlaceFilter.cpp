/*
 * Passes each sample from the input pin through transform to the output pin, all within the
 * upstream caller's call. The input pin hands samples to receiveSample, which works on the
 * upstream buffer or on a copy, and forwards the other stream calls to the output. The output
 * offers only the type the input agreed on, so the input must be connected first.
 */
#include "platform/media/TransInPlaceFilter.h"

#include "platform/media/MediaEvent.h"

namespace media {

class TransInPlaceFilter::InPin : public InputPin {
public:
    explicit InPin(TransInPlaceFilter& filter)
        : InputPin(filter, "Input")
        , fOwner(filter)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        const HRESULT hr = fOwner.checkInputType(type);
        // A success code other than S_OK, such as S_FALSE, is turned into a failure, so a caller
        // testing with failed() does not take it for acceptance.
        if (hr != S_OK)
            return failed(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
        Pin* downstream = fOwner.output().connectedTo();
        return downstream ? downstream->checkMediaType(type) : S_OK;
    }

protected:
    HRESULT onReceive(const SamplePtr& sample) override { return fOwner.receiveSample(sample); }
    HRESULT onEndOfStream() override
    {
        fOwner.onEndOfStream();
        // With no output connected the call ends here successfully, so upstream does not see an
        // error.
        return fOwner.output().isConnected() ? fOwner.output().deliverEndOfStream() : S_OK;
    }
    HRESULT onBeginFlush() override
    {
        fOwner.onBeginFlush();
        return fOwner.output().isConnected() ? fOwner.output().deliverBeginFlush() : S_OK;
    }
    HRESULT onEndFlush() override
    {
        return fOwner.output().isConnected() ? fOwner.output().deliverEndFlush() : S_OK;
    }
    HRESULT onNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return fOwner.output().isConnected() ? fOwner.output().deliverNewSegment(start, stop, rate) : S_OK;
    }

private:
    TransInPlaceFilter& fOwner;
};

class TransInPlaceFilter::OutPin : public OutputPin {
public:
    explicit OutPin(TransInPlaceFilter& filter)
        : OutputPin(filter, "Output")
        , fOwner(filter)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        const InputPin& in = fOwner.input();
        if (!in.isConnected())
            return VFW_E_NOT_CONNECTED;
        return type == in.connectionMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    std::vector<MediaType> mediaTypes() const override
    {
        const InputPin& in = fOwner.input();
        if (!in.isConnected())
            return {};
        return { in.connectionMediaType() };
    }

protected:
    // No buffers are needed, since receiveSample delivers the sample it was given or a clone of
    // it.
    PoolProperties decidePool(const MediaType&) override { return { 0, 0 }; }

private:
    TransInPlaceFilter& fOwner;
};

TransInPlaceFilter::TransInPlaceFilter()
{
    fInput = &addPin<InPin>(*this);
    fOutput = &addPin<OutPin>(*this);
}

TransInPlaceFilter::~TransInPlaceFilter() = default;

InputPin& TransInPlaceFilter::input()
{
    return *fInput;
}

OutputPin& TransInPlaceFilter::output()
{
    return *fOutput;
}

HRESULT TransInPlaceFilter::receiveSample(const SamplePtr& sample)
{
    SamplePtr working = sample;
    // The cast relies on an input pin's peer being an output pin.
    const auto* upstream = static_cast<const OutputPin*>(fInput->connectedTo());
    // transform writes into the sample, so a buffer that others may be reading has to be cloned
    // first.
    if (upstream && upstream->deliversReadOnly())
        working = sample->clone();
    const HRESULT hr = transform(*working);
    if (failed(hr)) {
        notifyEvent(EC_ERRORABORT, hr);
        return hr;
    }
    // A dropped sample is reported as S_OK because a source such as SourceFilter ends its thread
    // on any other result.
    if (hr == S_FALSE || !fOutput->isConnected())
        return S_OK;
    return fOutput->deliver(working);
}

} // namespace media
