#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace platform::com {

// An owning VARIANT. It adds no data, so an array of ComVariant can be passed where an array of
// VARIANT is expected (event arguments).
class ComVariant : public VARIANT {
public:
    ComVariant() { VariantInit(this); }
    explicit ComVariant(std::int32_t value, VARTYPE type = VT_I4);
    explicit ComVariant(double value);
    explicit ComVariant(bool value);
    explicit ComVariant(std::int64_t value);
    // VT_UNKNOWN holding a reference of its own to the object (null stays VT_EMPTY).
    explicit ComVariant(IUnknown* object);
    explicit ComVariant(std::string_view utf8);
    explicit ComVariant(const char* utf8)
        : ComVariant(std::string_view(utf8))
    {
    }
    ComVariant(const ComVariant& other);
    ComVariant(const VARIANT& other);
    ComVariant& operator=(const ComVariant& other);
    ~ComVariant() { VariantClear(this); }

    // The value as an integer for VT_I4, VT_INT, VT_I8 and VT_BOOL; nothing for other types.
    std::optional<std::int64_t> toInt64() const;
    // The value as a number for the integer types and VT_R8.
    std::optional<double> toDouble() const;
    // The text of a VT_BSTR.
    std::optional<std::string> toUtf8() const;
};

static_assert(sizeof(ComVariant) == sizeof(VARIANT));

} // namespace platform::com
