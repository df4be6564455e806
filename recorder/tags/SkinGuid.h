#pragma once

#include "platform/com/Guid.h"

#include <array>
#include <cstdint>
#include <string>

namespace zavrec::tags {

// The skin identifier of a message is a GUID; the null GUID means "no skin".
class SkinGuid {
public:
    static bool isNull(const GUID& id);

    // The 16 bytes in the GUID's in-memory order (the first three fields little-endian), as
    // WMA files keep them.
    static std::array<std::uint8_t, 16> toBytes(const GUID& id);
    static GUID fromBytes(const std::array<std::uint8_t, 16>& bytes);

    // "{0a1b2c3d-0000-0000-0000-000000000000}": braces, lower case, 38 characters.
    static std::string toText(const GUID& id);
    // The skin page address kept in MP3 files; empty for the null GUID.
    static std::string toSkinUrl(const GUID& id);
};

} // namespace zavrec::tags
