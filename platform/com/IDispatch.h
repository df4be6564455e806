#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

// The receiving end of an event interface: events are raised by number (dispid) with their
// arguments. This stand-in keeps only Invoke, and passes the arguments in call order (first
// argument first), not in the reversed order of Windows' DISPPARAMS. A sink answers
// QueryInterface for the event interface's own identifier with this interface.
class IDispatch : public IUnknown {
public:
    static constexpr IID iid { 0x00020400, 0x0000, 0x0000,
        { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

    // DISP_E_MEMBERNOTFOUND for a dispid the sink does not know.
    virtual HRESULT Invoke(DISPID dispIdMember, const VARIANT* arguments, UINT argumentCount) = 0;

protected:
    ~IDispatch() = default;
};

inline constexpr IID IID_IDispatch = IDispatch::iid;
