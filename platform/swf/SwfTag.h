#pragma once

#include <cstdint>
#include <vector>

namespace platform::swf {

// One tag of a movie: its code and its body. The header (code and length) is written by
// encode: the short form for bodies under 63 bytes, the long form with a 32-bit length from 63
// on, because a length of 63 in the short form is the mark of the long one.
struct SwfTag {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> body;

    std::vector<std::uint8_t> encode() const;
    void appendTo(std::vector<std::uint8_t>& out) const;
};

} // namespace platform::swf
