#pragma once

#include <cstdint>

#include "platform/com/Bstr.h"
#include "platform/com/HResult.h"
#include "platform/com/WinTypes.h"

// The few variant types that events and automation arguments need here. The numbers are those
// of Windows, so a type read from a stored value or a table means the same.
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_INT = 22;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IUnknown;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal; // VT_I4
        INT intVal; // VT_INT
        VARIANT_BOOL boolVal; // VT_BOOL
        double dblVal; // VT_R8
        BSTR bstrVal; // VT_BSTR, owned by the variant
        LONGLONG llVal; // VT_I8
        IUnknown* punkVal; // VT_UNKNOWN, holding a reference of the variant
    };
};

void VariantInit(VARIANT* variant);
// Frees what the variant owns (releases its object) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* variant);
// A deep copy: the destination gets its own BSTR, or its own reference to the object. A type this stand-in
// does not know gives DISP_E_TYPEMISMATCH and leaves the destination as it was.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
