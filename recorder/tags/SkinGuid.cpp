/*
 * Converts a skin GUID between its 16 stored bytes, its text and the page address built from that
 * text. toBytes and fromBytes are inverses, and both place the integer fields by shifts, so the
 * host's byte order plays no part.
 */
#include "SkinGuid.h"

#include "TagNames.h"

#include <algorithm>
#include <cstdio>

namespace zavrec::tags {

bool SkinGuid::isNull(const GUID& id)
{
    return id == GUID_NULL;
}

std::array<std::uint8_t, 16> SkinGuid::toBytes(const GUID& id)
{
    std::array<std::uint8_t, 16> out {};
    // Lowest byte first: a Data1 of 0x0a1b2c3d becomes 3d 2c 1b 0a.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(id.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(id.Data2 >> (8 * i));
        out[6 + i] = static_cast<std::uint8_t>(id.Data3 >> (8 * i));
    }
    std::copy(std::begin(id.Data4), std::end(id.Data4), out.begin() + 8);
    return out;
}

GUID SkinGuid::fromBytes(const std::array<std::uint8_t, 16>& bytes)
{
    // Must start at zero, because the loops only OR bits in.
    GUID id {};
    for (int i = 0; i < 4; ++i)
        id.Data1 |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    for (int i = 0; i < 2; ++i) {
        id.Data2 |= static_cast<std::uint16_t>(bytes[4 + i] << (8 * i));
        id.Data3 |= static_cast<std::uint16_t>(bytes[6 + i] << (8 * i));
    }
    std::copy(bytes.begin() + 8, bytes.end(), std::begin(id.Data4));
    return id;
}

std::string SkinGuid::toText(const GUID& id)
{
    // The text takes 38 characters and a terminator, 39 of the 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.Data1, id.Data2,
        id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
        id.Data4[7]);
    return buf;
}

std::string SkinGuid::toSkinUrl(const GUID& id)
{
    if (isNull(id))
        return {};
    return std::string(kSkinUrlPrefix) + toText(id);
}

} // namespace zavrec::tags
