#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A 16-byte identifier with the Windows field layout, so that tables of identifiers read the
// same as in the interface definitions.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL {};
inline constexpr IID IID_NULL {};
inline constexpr CLSID CLSID_NULL {};

constexpr bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}

namespace platform::com {

namespace detail {
constexpr int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `count` hex digits at `pos`; -1 when one is not a hex digit.
constexpr std::int64_t hexField(std::string_view text, std::size_t pos, std::size_t count)
{
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexDigit(text[pos + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}
} // namespace detail

// Parses the registry form "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7}" (either case). Anything else
// (no braces, wrong length, misplaced dashes, a non-hex digit, surrounding blanks) is refused.
constexpr std::optional<GUID> parseGuid(std::string_view text)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    const std::int64_t d1 = detail::hexField(text, 1, 8);
    const std::int64_t d2 = detail::hexField(text, 10, 4);
    const std::int64_t d3 = detail::hexField(text, 15, 4);
    if (d1 < 0 || d2 < 0 || d3 < 0)
        return std::nullopt;
    GUID guid { static_cast<std::uint32_t>(d1), static_cast<std::uint16_t>(d2),
        static_cast<std::uint16_t>(d3), {} };
    constexpr std::size_t bytePositions[8] = { 20, 22, 25, 27, 29, 31, 33, 35 };
    for (std::size_t i = 0; i < 8; ++i) {
        const std::int64_t byte = detail::hexField(text, bytePositions[i], 2);
        if (byte < 0)
            return std::nullopt;
        guid.Data4[i] = static_cast<std::uint8_t>(byte);
    }
    return guid;
}

// For identifiers written in the source as their registry text: a malformed literal does not
// compile.
consteval GUID makeGuid(std::string_view text)
{
    const std::optional<GUID> guid = parseGuid(text);
    if (!guid)
        throw std::invalid_argument("malformed GUID literal");
    return *guid;
}

// The registry form, upper-case hex in braces, as Windows writes it.
std::string guidToString(const GUID& guid);

} // namespace platform::com

template <> struct std::hash<GUID> {
    std::size_t operator()(const GUID& guid) const noexcept
    {
        std::uint64_t low = 0;
        for (const std::uint8_t b : guid.Data4)
            low = (low << 8) | b;
        const std::uint64_t high
            = (std::uint64_t(guid.Data1) << 32) | (std::uint64_t(guid.Data2) << 16) | guid.Data3;
        return std::hash<std::uint64_t> {}(high ^ (low * 0x9E3779B97F4A7C15ull));
    }
};
