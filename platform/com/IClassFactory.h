#pragma once

#include "platform/com/IUnknown.h"

class IClassFactory : public IUnknown {
public:
    static constexpr IID iid { 0x00000001, 0x0000, 0x0000,
        { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    // Keeps the server's library loaded without a live object (DllCanUnloadNow says S_FALSE).
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = IClassFactory::iid;
