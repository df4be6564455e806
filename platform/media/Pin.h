#pragma once

#include <string>
#include <vector>

#include "platform/media/MediaResult.h"
#include "platform/media/MediaType.h"

namespace media {

class BaseFilter;
class MediaSeeking;
class OutputPin;

enum class PinDirection { Input, Output };

// One end of a connection between two filters. A pin belongs to its filter for the filter's
// whole life; connections change only while the graph is stopped, so streaming threads read
// them without a lock.
class Pin {
public:
    Pin(BaseFilter& filter, std::string name, PinDirection direction);
    virtual ~Pin();

    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    BaseFilter& filter() const { return fFilter; }
    const std::string& name() const { return fName; }
    PinDirection direction() const { return fDirection; }

    Pin* connectedTo() const { return fPeer; }
    bool isConnected() const { return fPeer != nullptr; }
    // The type agreed on when connecting; meaningful only while connected.
    const MediaType& connectionMediaType() const { return fConnectionType; }

    // Whether this pin would take the given complete type: S_OK, or a failure (commonly
    // VFW_E_TYPE_NOT_ACCEPTED) that makes a connection with it fail.
    virtual HRESULT checkMediaType(const MediaType& type) = 0;
    // The types this pin prefers, best first; a connection tries them in order.
    virtual std::vector<MediaType> mediaTypes() const { return {}; }

    // This pin's seeking, or the seeking upstream of it; null when nothing upstream seeks.
    virtual MediaSeeking* seeking() { return nullptr; }

    // Drops the connection on both ends.
    void disconnect();

protected:
    // Both ends agreed on the type; a pin may still refuse (its filter tells why).
    virtual HRESULT completeConnect(Pin& peer) { return S_OK; }
    virtual void breakConnect() { }

private:
    friend class OutputPin;

    BaseFilter& fFilter;
    const std::string fName;
    const PinDirection fDirection;
    Pin* fPeer = nullptr;
    MediaType fConnectionType;
};

} // namespace media
