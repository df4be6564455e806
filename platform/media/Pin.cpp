#include "platform/media/Pin.h"

namespace media {

Pin::Pin(BaseFilter& filter, std::string name, PinDirection direction)
    : fFilter(filter)
    , fName(std::move(name))
    , fDirection(direction)
{
}

Pin::~Pin()
{
    // A filter going away must not leave its peer pointing at freed memory.
    if (fPeer) {
        fPeer->fPeer = nullptr;
        fPeer->fConnectionType = {};
        fPeer = nullptr;
    }
}

void Pin::disconnect()
{
    if (!fPeer)
        return;
    Pin* peer = fPeer;
    fPeer = nullptr;
    peer->fPeer = nullptr;
    breakConnect();
    peer->breakConnect();
    fConnectionType = {};
    peer->fConnectionType = {};
}

} // namespace media
