/*
 * Lets a test act as the upstream end of a chain: each push takes a buffer from the output pin's
 * pool, fills and marks it, and delivers it on the calling thread. The pool comes from connecting
 * the pin, so the pin has to be connected before the first push.
 */
#include "platform/media/testing/PushSource.h"

#include <algorithm>

namespace media_testing {

class PushSource::PushPin : public OutputPin {
public:
    PushPin(PushSource& owner, MediaType type, PoolProperties pool)
        : OutputPin(owner, "Output")
        , fType(std::move(type))
        , fPool(pool)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        return type == fType ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    std::vector<MediaType> mediaTypes() const override { return { fType }; }

protected:
    PoolProperties decidePool(const MediaType& type) override
    {
        PoolProperties props = OutputPin::decidePool(type);
        // A count of 0 still yields one buffer, as push could otherwise never get one. A buffer
        // size of 0 means the base's choice stands.
        props.count = std::max<std::size_t>(1, fPool.count);
        if (fPool.bufferSize > 0)
            props.bufferSize = fPool.bufferSize;
        return props;
    }

private:
    const MediaType fType;
    const PoolProperties fPool;
};

PushSource::PushSource(MediaType type, PoolProperties pool)
{
    fOutput = &addPin<PushPin>(*this, std::move(type), pool);
}

OutputPin& PushSource::output()
{
    return *fOutput;
}

HRESULT PushSource::push(std::span<const std::uint8_t> bytes, REFERENCE_TIME start, REFERENCE_TIME stop,
    bool discontinuity, std::chrono::milliseconds wait)
{
    if (!fOutput->pool())
        return VFW_E_NOT_CONNECTED;
    SamplePtr sample;
    HRESULT hr = fOutput->pool()->getSample(sample, wait);
    // Compared with S_OK rather than tested by failed(), so the code below runs only after a plain
    // success.
    if (hr != S_OK)
        return hr;
    hr = sample->assign(bytes);
    if (failed(hr))
        return hr;
    if (start >= 0)
        sample->setTime(start, stop);
    sample->setDiscontinuity(discontinuity);
    sample->setSyncPoint(true);
    // The result from downstream is passed back, so the test sees the filter's own verdict on the
    // sample.
    return fOutput->deliver(sample);
}

HRESULT PushSource::pushEndOfStream()
{
    return fOutput->deliverEndOfStream();
}

HRESULT PushSource::pushBeginFlush()
{
    return fOutput->deliverBeginFlush();
}

HRESULT PushSource::pushEndFlush()
{
    return fOutput->deliverEndFlush();
}

} // namespace media_testing
