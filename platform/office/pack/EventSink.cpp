/*
 * Ties a handler to one connection point of a COM source and unties it again. connect advises an
 * EventSink around the handler and keeps the point and cookie, which disconnect needs for
 * Unadvise; a move hands both over.
 */
#include "platform/office/pack/EventSink.h"

namespace platform::office::pack {

HRESULT Connection::connect(IUnknown* source, REFIID iid, EventSink::Handler handler)
{
    // Runs before the source is checked, so even a failed connect leaves the old connection ended.
    disconnect();
    if (!source)
        return E_POINTER;
    com::ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.putVoid());
    if (FAILED(hr))
        return hr;
    com::ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iid, point.put());
    if (FAILED(hr))
        return hr;
    const com::ComPtr<EventSink> sink = com::makeComObject<EventSink>(iid, std::move(handler));
    hr = point->Advise(sink->identity(), &fCookie);
    if (FAILED(hr))
        return hr;
    // Stored only after Advise succeeded, so disconnect has no point to unadvise after a failure.
    fPoint = point;
    return S_OK;
}

void Connection::disconnect() noexcept
{
    if (fPoint)
        fPoint->Unadvise(fCookie);
    fPoint = nullptr;
    fCookie = 0;
}

Connection::Connection(Connection&& other) noexcept
    : fPoint(std::move(other.fPoint))
    , fCookie(std::exchange(other.fCookie, 0))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        disconnect();
        fPoint = std::move(other.fPoint);
        fCookie = std::exchange(other.fCookie, 0);
    }
    return *this;
}

} // namespace platform::office::pack
