/*
 * Feeds one input to several outputs by handing on the same sample pointer. Samples, end of
 * stream, flushes and segments reaching TeeInput go through forEachConnected to the connected
 * outputs in turn, on the caller's thread. The input has to be connected first, because an output
 * offers and accepts just the input's type. Completing an output's connection asks addSpareOutput
 * for another free one.
 */
#include "platform/media/InfiniteTee.h"

#include <functional>

namespace media {

class InfiniteTee::TeeInput : public InputPin {
public:
    explicit TeeInput(InfiniteTee& tee)
        : InputPin(tee, "Input")
        , fTee(tee)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        if (type.isPartial())
            return VFW_E_TYPE_NOT_ACCEPTED;
        // If the input is connected while outputs already are, the new type must suit every
        // connected peer, as the tee converts nothing.
        for (OutputPin* out : fTee.outputs())
            if (Pin* peer = out->connectedTo(); peer && peer->checkMediaType(type) != S_OK)
                return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

protected:
    HRESULT onReceive(const SamplePtr& sample) override
    {
        return fTee.forEachConnected([&](OutputPin& out) { return out.deliver(sample); });
    }
    HRESULT onEndOfStream() override
    {
        return fTee.forEachConnected([](OutputPin& out) { return out.deliverEndOfStream(); });
    }
    HRESULT onBeginFlush() override
    {
        return fTee.forEachConnected([](OutputPin& out) { return out.deliverBeginFlush(); });
    }
    HRESULT onEndFlush() override
    {
        return fTee.forEachConnected([](OutputPin& out) { return out.deliverEndFlush(); });
    }
    HRESULT onNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return fTee.forEachConnected(
            [&](OutputPin& out) { return out.deliverNewSegment(start, stop, rate); });
    }

private:
    InfiniteTee& fTee;
};

class InfiniteTee::TeeOutput : public OutputPin {
public:
    TeeOutput(InfiniteTee& tee, std::string name)
        : OutputPin(tee, std::move(name))
        , fTee(tee)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        if (!fTee.input().isConnected())
            return VFW_E_NOT_CONNECTED;
        return type == fTee.input().connectionMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    std::vector<MediaType> mediaTypes() const override
    {
        if (!fTee.input().isConnected())
            return {};
        return { fTee.input().connectionMediaType() };
    }
    // With two or more receivers the sample is shared, so one writing into it would change what
    // the others read.
    bool deliversReadOnly() const override { return fTee.connectedOutputCount() > 1; }

protected:
    // The outputs ask for no buffers of their own, since they pass on the samples that arrive at
    // the input.
    PoolProperties decidePool(const MediaType&) override { return { 0, 0 }; }
    HRESULT completeConnect(Pin& peer) override
    {
        const HRESULT hr = OutputPin::completeConnect(peer);
        if (succeeded(hr))
            fTee.addSpareOutput();
        return hr;
    }

private:
    InfiniteTee& fTee;
};

InfiniteTee::InfiniteTee()
{
    fInput = &addPin<TeeInput>(*this);
    addSpareOutput();
}

InfiniteTee::~InfiniteTee() = default;

InputPin& InfiniteTee::input()
{
    return *fInput;
}

std::vector<OutputPin*> InfiniteTee::outputs() const
{
    return { fOutputs.begin(), fOutputs.end() };
}

std::size_t InfiniteTee::connectedOutputCount() const
{
    std::size_t n = 0;
    for (const TeeOutput* out : fOutputs)
        n += out->isConnected() ? 1 : 0;
    return n;
}

void InfiniteTee::addSpareOutput()
{
    for (const TeeOutput* out : fOutputs)
        if (!out->isConnected())
            return;
    // fNextNumber advances with each pin added, which keeps the output names distinct.
    fOutputs.push_back(&addPin<TeeOutput>(*this, "Output" + std::to_string(fNextNumber++)));
}

HRESULT InfiniteTee::forEachConnected(const std::function<HRESULT(OutputPin&)>& call)
{
    // Every receiver gets its call even when an earlier one failed; the first failure is
    // what upstream hears.
    HRESULT first = S_OK;
    for (TeeOutput* out : fOutputs) {
        if (!out->isConnected())
            continue;
        // The next output waits until this call returns. A success code other than S_OK is not
        // kept, so upstream then hears S_OK.
        const HRESULT hr = call(*out);
        if (failed(hr) && succeeded(first))
            first = hr;
    }
    return first;
}

} // namespace media
