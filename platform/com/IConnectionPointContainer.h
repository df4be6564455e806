/*
 * Lets a client find, by interface identifier, the connection point of an object where sinks for
 * that interface connect; a container that offers no enumeration can still answer this lookup.
 */
#pragma once

#include "platform/com/IConnectionPoint.h"

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID iid { 0xB196B284, 0xBAB4, 0x101A,
        { 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07 } };

    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    // CONNECT_E_NOCONNECTION when the object has no outgoing interface with that identifier.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid;
