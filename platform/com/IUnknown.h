#pragma once

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/WinTypes.h"

// The root of every interface. These three are the first entries of every interface's virtual
// table, in this order; interfaces add their methods after them in the order they are declared,
// and that order is the contract between libraries. Interfaces have no virtual destructor (it
// would take a table entry): objects are destroyed by their own Release.
//
// Each interface names its identifier as `iid`, so templates can ask for it (ComPtr::as).
class IUnknown {
public:
    static constexpr IID iid { 0x00000000, 0x0000, 0x0000,
        { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;
