/*
 * Clears and copies variants together with the strings and object references they own.
 */
#include "platform/com/Variant.h"

#include <cstring>

#include "platform/com/IUnknown.h"

void VariantInit(VARIANT* variant)
{
    if (variant) {
        std::memset(variant, 0, sizeof *variant);
        variant->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_POINTER;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    else if (variant->vt == VT_UNKNOWN && variant->punkVal)
        variant->punkVal->Release();
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_POINTER;
    if (destination == source)
        return S_OK;
    // The type is checked before anything is allocated or changed, so an unknown one leaves both
    // variants untouched.
    switch (source->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_R8:
    case VT_BOOL:
    case VT_I8:
    case VT_INT:
        break;
    case VT_BSTR:
    case VT_UNKNOWN:
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    if (source->vt == VT_UNKNOWN && source->punkVal)
        source->punkVal->AddRef();
    // The old value goes only once the copy is complete: a failed allocation returns before this,
    // and when both variants hold the same object, the AddRef above keeps it alive through the
    // Release here.
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}
