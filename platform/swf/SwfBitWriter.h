#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// Writes the movie's bit fields: unsigned (UB), signed (SB) and 16.16 fixed (FB) values of a
// chosen width, most significant bit first, and the byte-aligned little-endian integers between
// them. Every byte-aligned write first closes a started byte, padding it with zero bits, as the
// format requires after RECT, MATRIX and the other bit-packed records.
class SwfBitWriter {
public:
    void writeUB(std::uint32_t value, int bits);
    void writeSB(std::int32_t value, int bits);
    void writeFB(double value, int bits);
    void align();

    void writeU8(std::uint8_t value);
    void writeU16(std::uint16_t value);
    void writeS16(std::int16_t value) { writeU16(static_cast<std::uint16_t>(value)); }
    void writeU32(std::uint32_t value);
    void writeBytes(std::span<const std::uint8_t> bytes);
    // The text's bytes and a terminating zero.
    void writeString(std::string_view text);

    void writeRect(const SwfRect& rect);
    void writeMatrix(const SwfMatrix& matrix);
    void writeRgb(const SwfRgba& color);
    void writeRgba(const SwfRgba& color);

    // The bytes written so far, the last byte closed.
    const std::vector<std::uint8_t>& bytes();
    std::size_t size() const { return fBytes.size(); }
    // Overwrites two bytes already written (offsets known only later).
    void patchU16(std::size_t at, std::uint16_t value);

    // The fewest bits that hold the value as UB, or as SB (sign bit included).
    static int bitsUnsigned(std::uint32_t value);
    static int bitsSigned(std::int32_t value);
    // The 16.16 fixed value of a number and the bits it takes as FB.
    static std::int32_t toFixed(double value);
    static int bitsFixed(double value) { return bitsSigned(toFixed(value)); }

private:
    std::vector<std::uint8_t> fBytes;
    int fBitPos = 0; // bits used in the last byte; 0 when aligned
};

} // namespace platform::swf
