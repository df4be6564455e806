/*
 * Negotiates a connection, sets up the buffer pool for it and passes stream calls to the connected
 * input. connect() links both pins before the completion hooks run, and completeConnect() creates
 * the pool; activate() must then commit it before the filter draws buffers. Deliveries are direct
 * calls, so the receiver's work runs on the sender's thread and its result comes straight back.
 */
#include "platform/media/OutputPin.h"

#include <algorithm>

#include "platform/media/BaseFilter.h"
#include "platform/media/InputPin.h"

namespace media {

OutputPin::OutputPin(BaseFilter& filter, std::string name)
    : Pin(filter, std::move(name), PinDirection::Output)
{
}

HRESULT OutputPin::connect(InputPin& input, const MediaType* proposed)
{
    if (isConnected() || input.isConnected())
        return VFW_E_ALREADY_CONNECTED;
    if (&input.filter() == &filter())
        return VFW_E_INVALID_DIRECTION;

    std::vector<MediaType> candidates;
    const bool fixed = proposed && !proposed->isPartial();
    if (fixed) {
        candidates.push_back(*proposed);
    } else {
        // Order is preference: the first candidate both pins accept wins, so this pin's types go
        // ahead of the input's.
        for (const MediaType& t : mediaTypes())
            candidates.push_back(t);
        for (const MediaType& t : input.mediaTypes())
            candidates.push_back(t);
        if (proposed)
            std::erase_if(candidates, [&](const MediaType& t) { return !t.matches(*proposed); });
        std::erase_if(candidates, [](const MediaType& t) { return t.isPartial(); });
    }

    for (const MediaType& type : candidates) {
        // Anything but S_OK is a refusal, S_FALSE included.
        if (checkMediaType(type) != S_OK || input.checkMediaType(type) != S_OK)
            continue;
        // Both ends get the peer and type before completion, because completeConnect() reads the
        // connection type to size the pool.
        fPeer = &input;
        input.fPeer = this;
        fConnectionType = type;
        input.fConnectionType = type;
        HRESULT hr = completeConnect(input);
        if (succeeded(hr))
            hr = static_cast<Pin&>(input).completeConnect(*this);
        if (failed(hr)) {
            // Undoes both ends. A failed completion ends the negotiation; the remaining candidates
            // are not tried.
            disconnect();
            return hr;
        }
        return S_OK;
    }
    return fixed ? VFW_E_TYPE_NOT_ACCEPTED : VFW_E_NO_ACCEPTABLE_TYPES;
}

PoolProperties OutputPin::decidePool(const MediaType& type)
{
    return defaultPool(type);
}

PoolProperties OutputPin::defaultPool(const MediaType& type)
{
    PoolProperties props;
    std::size_t size = 4096;
    if (type.format && type.format->avgBytesPerSec > 0) {
        size = std::max<std::size_t>(size, type.format->avgBytesPerSec / 10);
        // A block align of 0 would divide by zero below.
        const std::size_t align = std::max<std::size_t>(1, type.format->blockAlign);
        // Rounds up to whole blocks: 4096 bytes with 6-byte blocks gives 4101 / 6 = 683 blocks, or
        // 4098 bytes.
        size = (size + align - 1) / align * align;
    }
    props.bufferSize = size;
    return props;
}

HRESULT OutputPin::completeConnect(Pin&)
{
    const PoolProperties props = decidePool(connectionMediaType());
    // A size of 0 is an error only when buffers are wanted; a count of 0 leaves the pin without a
    // pool.
    if (props.count > 0 && props.bufferSize == 0)
        return VFW_E_SIZENOTSET;
    fPool = props.count > 0 ? SamplePool::create(props.count, props.bufferSize) : nullptr;
    return S_OK;
}

void OutputPin::breakConnect()
{
    // pool() shares ownership, so the pool may outlive this reset and is decommitted first.
    if (fPool)
        fPool->decommit();
    fPool.reset();
}

HRESULT OutputPin::getDeliveryBuffer(SamplePtr& sample)
{
    if (!fPool)
        return isConnected() ? VFW_E_NO_ALLOCATOR : VFW_E_NOT_CONNECTED;
    return fPool->getSample(sample);
}

void OutputPin::activate()
{
    if (fPool)
        fPool->commit();
}

void OutputPin::deactivate()
{
    if (fPool)
        fPool->decommit();
}

HRESULT OutputPin::deliver(const SamplePtr& sample)
{
    // The cast holds because connect() links this pin only to an InputPin; the pointer is null
    // when unconnected.
    auto* peer = static_cast<InputPin*>(connectedTo());
    return peer ? peer->receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::deliverEndOfStream()
{
    auto* peer = static_cast<InputPin*>(connectedTo());
    return peer ? peer->endOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::deliverBeginFlush()
{
    auto* peer = static_cast<InputPin*>(connectedTo());
    return peer ? peer->beginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::deliverEndFlush()
{
    auto* peer = static_cast<InputPin*>(connectedTo());
    return peer ? peer->endFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    auto* peer = static_cast<InputPin*>(connectedTo());
    return peer ? peer->newSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

MediaSeeking* OutputPin::seeking()
{
    return filter().upstreamSeeking();
}

} // namespace media
