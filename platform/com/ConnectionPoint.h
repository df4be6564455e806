#pragma once

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/ComVariant.h"
#include "platform/com/Guarded.h"
#include "platform/com/IConnectionPointContainer.h"
#include "platform/com/IDispatch.h"

namespace platform::com {

// A connection point kept inside the object that raises the events (its container), usually as
// a member:
//
//     ConnectionPoint fEvents{*this, DIID__IAudioMixEvents};
//
// Its lifetime is the container's: AddRef and Release go to the container. Sinks are kept in
// the order they connected; Advise asks each sink for the connection interface and keeps that
// pointer. Raising an event copies the list under the lock and calls the sinks outside it, so
// a sink may Unadvise (itself or another) or Advise from inside an event, and a sink that
// disconnects on another thread during an event may still receive that one event.
class ConnectionPoint final : public IConnectionPoint {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    ConnectionPoint(
        IConnectionPointContainer& container, REFIID connectionIid, std::size_t maxConnections = kUnlimited);
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return fContainer.AddRef(); }
    ULONG Release() override { return fContainer.Release(); }

    HRESULT GetConnectionInterface(IID* connectionIid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // E_POINTER for a null sink or cookie; CONNECT_E_CANNOTCONNECT when the sink does not answer
    // the connection interface; CONNECT_E_ADVISELIMIT when the point is full.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected (any more).
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    REFIID connectionIid() const { return fIid; }
    std::size_t connectionCount() const;
    // The connected sinks, each as the connection interface, in the order they connected.
    std::vector<ComPtr<IUnknown>> sinks() const;

    // Raises a dispatch event: Invoke(dispId, arguments) on every sink in order. Only for a
    // connection interface that is a dispatch interface. The result is that of the last sink's
    // Invoke, S_OK when no sink is connected.
    HRESULT fire(DISPID dispId, const VARIANT* arguments = nullptr, UINT argumentCount = 0);
    HRESULT fire(DISPID dispId, std::initializer_list<ComVariant> arguments);

    // FindConnectionPoint over the container's points, for the container to forward to.
    static HRESULT find(
        REFIID riid, IConnectionPoint** point, std::initializer_list<ConnectionPoint*> points);

private:
    IConnectionPointContainer& fContainer;
    const IID fIid;
    const std::size_t fMaxConnections;
    mutable std::mutex fMutex;
    std::vector<std::pair<DWORD, ComPtr<IUnknown>>> fSinks;
    DWORD fLastCookie = 0;
};

} // namespace platform::com
