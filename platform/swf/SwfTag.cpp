/*
 * Writes a tag as its header and then its body, with encode being appendTo on an empty buffer.
 */
#include "platform/swf/SwfTag.h"

#include "platform/riff/LittleEndian.h"

#include <stdexcept>

namespace platform::swf {

namespace le = platform::riff::le;

void SwfTag::appendTo(std::vector<std::uint8_t>& out) const
{
    // The code shares 16 bits with the six-bit length, which leaves it ten.
    if (code > 0x3FF)
        throw std::out_of_range("SWF tag code out of range");
    if (body.size() > 0xFFFFFFFFu)
        throw std::length_error("SWF tag too long");
    if (body.size() < 0x3F) {
        // Code 9 with a body of 3 bytes gives 9 << 6 | 3 = 0x0243.
        le::put16(out, static_cast<std::uint16_t>(code << 6 | body.size()));
    } else {
        le::put16(out, static_cast<std::uint16_t>(code << 6 | 0x3F));
        le::put32(out, static_cast<std::uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> SwfTag::encode() const
{
    std::vector<std::uint8_t> out;
    appendTo(out);
    return out;
}

} // namespace platform::swf
