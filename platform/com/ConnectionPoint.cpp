/*
 * Keeps the list of event sinks connected to one object and calls them when an event is raised.
 * Advise adds a sink under a fresh cookie, Unadvise removes it by that cookie, and fire walks a
 * copy of the list made by sinks. One mutex guards the list and the cookie counter; foreign code,
 * such as a sink's QueryInterface, Invoke or final Release, is called with the mutex free, since
 * it may call back into this object.
 */
#include "platform/com/ConnectionPoint.h"

#include <algorithm>

namespace platform::com {

// The container is held as a plain reference without AddRef: the point lives inside it, and a
// counted reference would keep the container alive forever.
ConnectionPoint::ConnectionPoint(
    IConnectionPointContainer& container, REFIID connectionIid, std::size_t maxConnections)
    : fContainer(container)
    , fIid(connectionIid)
    , fMaxConnections(maxConnections)
{
}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Only the point's own interfaces are answered. The container is reached through
    // GetConnectionPointContainer, not from here.
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* connectionIid)
{
    if (!connectionIid)
        return E_POINTER;
    *connectionIid = fIid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    fContainer.AddRef();
    *container = &fContainer;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    return callGuarded([&] {
        // Declared before the lock, so it is destroyed after the mutex is freed: when the point is
        // full, the sink's Release still runs outside the lock.
        ComPtr<IUnknown> connection;
        // Asked outside the lock: the sink's QueryInterface is foreign code.
        if (FAILED(sink->QueryInterface(fIid, connection.putVoid())) || !connection)
            return CONNECT_E_CANNOTCONNECT;
        std::lock_guard lock(fMutex);
        // Checked under the same lock as the insertion, so two threads cannot both take the last
        // place. With a maximum of 1, a second Advise is refused until the first sink is
        // disconnected.
        if (fSinks.size() >= fMaxConnections)
            return CONNECT_E_ADVISELIMIT;
        // Cookies are never 0 and not reused while the point lives, so a stale cookie cannot
        // disconnect a later sink.
        if (++fLastCookie == 0)
            ++fLastCookie;
        fSinks.emplace_back(fLastCookie, std::move(connection));
        *cookie = fLastCookie;
        return S_OK;
    });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    ComPtr<IUnknown> released;
    {
        std::lock_guard lock(fMutex);
        const auto it = std::find_if(
            fSinks.begin(), fSinks.end(), [&](const auto& entry) { return entry.first == cookie; });
        if (it == fSinks.end())
            return CONNECT_E_NOCONNECTION;
        // Moving the pointer out leaves a null entry, so the erase releases nothing while the
        // mutex is held.
        released = std::move(it->second);
        fSinks.erase(it);
    }
    // `released` lets go of the sink here, outside the lock: its Release may call back in.
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

std::size_t ConnectionPoint::connectionCount() const
{
    std::lock_guard lock(fMutex);
    return fSinks.size();
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const
{
    std::vector<ComPtr<IUnknown>> snapshot;
    std::lock_guard lock(fMutex);
    snapshot.reserve(fSinks.size());
    // Each copy takes its own reference, which keeps a sink alive through the event even if it is
    // disconnected meanwhile.
    for (const auto& entry : fSinks)
        snapshot.push_back(entry.second);
    return snapshot;
}

HRESULT ConnectionPoint::fire(DISPID dispId, const VARIANT* arguments, UINT argumentCount)
{
    HRESULT result = S_OK;
    for (const ComPtr<IUnknown>& sink : sinks()) {
        // Advise kept what the sink answered for the dispatch interface fIid names.
        auto* dispatch = static_cast<IDispatch*>(sink.get());
        // A failing sink does not stop the loop; its result is overwritten by that of the next
        // one.
        result = dispatch->Invoke(dispId, arguments, argumentCount);
    }
    return result;
}

HRESULT ConnectionPoint::fire(DISPID dispId, std::initializer_list<ComVariant> arguments)
{
    // The list's array lives until this call returns, so the sinks may read the arguments during
    // Invoke but the pointer is not valid afterwards.
    return fire(dispId, arguments.size() ? arguments.begin() : nullptr, static_cast<UINT>(arguments.size()));
}

HRESULT ConnectionPoint::find(
    REFIID riid, IConnectionPoint** point, std::initializer_list<ConnectionPoint*> points)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* candidate : points) {
        // Null entries are skipped, and the first point with a matching identifier wins.
        if (candidate && candidate->fIid == riid) {
            candidate->AddRef();
            *point = candidate;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

} // namespace platform::com
