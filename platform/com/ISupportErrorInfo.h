#pragma once

#include "platform/com/IUnknown.h"

// Objects answer whether an interface may leave error details; this stand-in has no error
// objects, so the answer only tells callers not to look for any.
class ISupportErrorInfo : public IUnknown {
public:
    static constexpr IID iid { 0xDF0B3D60, 0x548F, 0x101B,
        { 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19 } };

    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;
