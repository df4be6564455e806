#pragma once

#include <functional>

#include "platform/com/Com.h"

namespace platform::office::pack {

// Receives one event interface of a host object and hands every event to a handler.
class EventSink final : public com::ComObject<IDispatch> {
public:
    using Handler = std::function<HRESULT(DISPID, const VARIANT*, UINT)>;

    EventSink(REFIID eventIid, Handler handler)
        : fIid(eventIid)
        , fHandler(std::move(handler))
    {
    }

    HRESULT Invoke(DISPID dispId, const VARIANT* arguments, UINT count) override
    {
        return fHandler ? fHandler(dispId, arguments, count) : S_OK;
    }

protected:
    void* findInterface(REFIID riid) override
    {
        return riid == fIid ? static_cast<IDispatch*>(this) : ComObject::findInterface(riid);
    }

private:
    const IID fIid;
    Handler fHandler;
};

// A sink connected to a source's connection point; disconnects when it goes.
class Connection {
public:
    Connection() = default;
    // S_OK when connected; the source must be an IConnectionPointContainer with a point for iid.
    HRESULT connect(IUnknown* source, REFIID iid, EventSink::Handler handler);
    void disconnect() noexcept;
    ~Connection() { disconnect(); }
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

private:
    com::ComPtr<IConnectionPoint> fPoint;
    DWORD fCookie = 0;
};

} // namespace platform::office::pack
