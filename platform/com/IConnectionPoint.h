#pragma once

#include "platform/com/IUnknown.h"

class IConnectionPointContainer;
// Enumerators are not provided by this stand-in (the methods that return them say E_NOTIMPL);
// the names are declared so that the interfaces keep their shape.
class IEnumConnections;
class IEnumConnectionPoints;

// One outgoing interface of an object: sinks connect with Advise and receive a cookie (never 0)
// that Unadvise takes back.
class IConnectionPoint : public IUnknown {
public:
    static constexpr IID iid { 0xB196B286, 0xBAB4, 0x101A,
        { 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07 } };

    virtual HRESULT GetConnectionInterface(IID* connectionIid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::iid;
