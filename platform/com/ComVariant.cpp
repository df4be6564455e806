/*
 * Builds, copies and reads VARIANTs that own their content. The constructors start from
 * VariantInit, copies go through VariantCopy, and the conversions choose by the type tag,
 * answering nullopt for a type they do not cover.
 */
#include "platform/com/ComVariant.h"

#include "platform/com/IUnknown.h"

#include <new>

namespace platform::com {

ComVariant::ComVariant(std::int32_t value, VARTYPE type)
{
    VariantInit(this);
    // Any requested type other than VT_INT, for example VT_BOOL, is stored as VT_I4, so the tag
    // cannot contradict the integer payload.
    vt = type == VT_INT ? VT_INT : VT_I4;
    lVal = value;
}

ComVariant::ComVariant(double value)
{
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}

ComVariant::ComVariant(bool value)
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

ComVariant::ComVariant(IUnknown* object)
{
    VariantInit(this);
    if (object) {
        object->AddRef();
        vt = VT_UNKNOWN;
        punkVal = object;
    }
}

ComVariant::ComVariant(std::int64_t value)
{
    VariantInit(this);
    vt = VT_I8;
    llVal = value;
}

ComVariant::ComVariant(std::string_view utf8)
{
    VariantInit(this);
    bstrVal = bstrFromUtf8(utf8);
    vt = VT_BSTR;
}

ComVariant::ComVariant(const ComVariant& other)
    : ComVariant(static_cast<const VARIANT&>(other))
{
}

ComVariant::ComVariant(const VARIANT& other)
{
    VariantInit(this);
    // A constructor has no HRESULT to return, so running out of memory is thrown.
    if (VariantCopy(this, &other) == E_OUTOFMEMORY)
        throw std::bad_alloc();
}

ComVariant& ComVariant::operator=(const ComVariant& other)
{
    if (this != &other && VariantCopy(this, &other) == E_OUTOFMEMORY)
        throw std::bad_alloc();
    return *this;
}

std::optional<std::int64_t> ComVariant::toInt64() const
{
    switch (vt) {
    case VT_I4:
        return lVal;
    case VT_INT:
        return intVal;
    case VT_I8:
        return llVal;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so the flag is mapped to 1 and not simply widened.
        return boolVal != VARIANT_FALSE ? 1 : 0;
    default:
        return std::nullopt;
    }
}

std::optional<double> ComVariant::toDouble() const
{
    if (vt == VT_R8)
        return dblVal;
    // Booleans pass through here too: true gives 1.0. A VT_I8 beyond 2^53 may be rounded.
    if (const auto n = toInt64())
        return static_cast<double>(*n);
    return std::nullopt;
}

std::optional<std::string> ComVariant::toUtf8() const
{
    if (vt != VT_BSTR)
        return std::nullopt;
    return bstrToUtf8(bstrVal);
}

} // namespace platform::com
