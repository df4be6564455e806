#pragma once

#include <memory>

#include "platform/media/MediaSample.h"
#include "platform/media/Pin.h"
#include "platform/media/SamplePool.h"

namespace media {

class InputPin;

// How many buffers of what size an output pin keeps for its connection.
struct PoolProperties {
    std::size_t count = 4;
    std::size_t bufferSize = 0;
};

// A pin that sends samples downstream. It makes the connection (type negotiation), owns the
// pool its filter fills, and forwards the stream calls to the connected input pin.
class OutputPin : public Pin {
public:
    OutputPin(BaseFilter& filter, std::string name);

    // Negotiates a type with `input` and connects both pins. A complete proposed type is the
    // only type tried; a partial one narrows the candidates (this pin's types, then the input
    // pin's). VFW_E_ALREADY_CONNECTED, VFW_E_TYPE_NOT_ACCEPTED when a complete proposal is
    // refused, VFW_E_NO_ACCEPTABLE_TYPES when no candidate suits both pins, or the failure of
    // completing the connection (nothing stays connected then).
    HRESULT connect(InputPin& input, const MediaType* proposed = nullptr);

    // A free buffer from this pin's pool; blocks while all are downstream. VFW_E_NO_ALLOCATOR
    // for a pin that owns no pool, VFW_E_NOT_COMMITTED once its filter stops.
    HRESULT getDeliveryBuffer(SamplePtr& sample);
    const std::shared_ptr<SamplePool>& pool() const { return fPool; }

    HRESULT deliver(const SamplePtr& sample);
    HRESULT deliverEndOfStream();
    HRESULT deliverBeginFlush();
    HRESULT deliverEndFlush();
    HRESULT deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // True when the samples this pin sends are shared with other receivers, so a receiver
    // that changes bytes must change a copy.
    virtual bool deliversReadOnly() const { return false; }

    MediaSeeking* seeking() override;

    // About a tenth of a second of audio a buffer, whole blocks, at least 4 KiB: the pool an
    // output gets unless its filter decides otherwise.
    static PoolProperties defaultPool(const MediaType& type);

    // Commit and decommit the pool as the filter leaves and enters Stopped.
    void activate();
    void deactivate();

protected:
    // The pool this connection needs; a count of 0 means the pin owns no pool (a filter that
    // passes on the samples it is given).
    virtual PoolProperties decidePool(const MediaType& type);
    HRESULT completeConnect(Pin& peer) override;
    void breakConnect() override;

private:
    std::shared_ptr<SamplePool> fPool;
};

} // namespace media
