/*
 * Builds one byte buffer out of bit fields and whole-byte values. Signed and fixed values are
 * reduced to writeUB, the one place where bits are set and the bit position advances, while byte
 * writes and records align first. Rectangles and matrices find the narrowest width their values
 * can share, write it in five bits and then the values. A value that does not fit its field raises
 * std::out_of_range instead of being cut.
 */
#include "platform/swf/SwfBitWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform::swf {

void SwfBitWriter::writeUB(std::uint32_t value, int bits)
{
    if (bits < 0 || bits > 32 || (bits < 32 && (static_cast<std::uint64_t>(value) >> bits) != 0))
        throw std::out_of_range("SWF bit field too narrow for its value");
    for (int i = bits - 1; i >= 0; --i) {
        // A byte is begun only when a bit is due, so a field ending on a boundary leaves no empty
        // byte behind. Writing 5 in 3 bits from an aligned position gives 0xA0 and leaves fBitPos
        // at 3.
        if (fBitPos == 0)
            fBytes.push_back(0);
        if ((value >> i) & 1u)
            fBytes.back() |= static_cast<std::uint8_t>(0x80u >> fBitPos);
        fBitPos = (fBitPos + 1) % 8;
    }
}

void SwfBitWriter::writeSB(std::int32_t value, int bits)
{
    if (bits > 32 || (bits < 32 && bitsSigned(value) > bits))
        throw std::out_of_range("SWF bit field too narrow for its value");
    // Keeps the low bits of the two's complement: -3 in 3 bits becomes 101. Width 32 is set apart
    // because shifting a 32-bit one by 32 is undefined.
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    writeUB(static_cast<std::uint32_t>(value) & mask, bits);
}

void SwfBitWriter::writeFB(double value, int bits)
{
    writeSB(toFixed(value), bits);
}

void SwfBitWriter::align()
{
    // Bytes start out as zero, so the unused bits are already the padding.
    fBitPos = 0;
}

void SwfBitWriter::writeU8(std::uint8_t value)
{
    align();
    fBytes.push_back(value);
}

void SwfBitWriter::writeU16(std::uint16_t value)
{
    writeU8(static_cast<std::uint8_t>(value));
    writeU8(static_cast<std::uint8_t>(value >> 8));
}

void SwfBitWriter::writeU32(std::uint32_t value)
{
    writeU16(static_cast<std::uint16_t>(value));
    writeU16(static_cast<std::uint16_t>(value >> 16));
}

void SwfBitWriter::writeBytes(std::span<const std::uint8_t> bytes)
{
    align();
    fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
}

void SwfBitWriter::writeString(std::string_view text)
{
    align();
    fBytes.insert(fBytes.end(), text.begin(), text.end());
    fBytes.push_back(0);
}

void SwfBitWriter::writeRect(const SwfRect& r)
{
    align();
    const int bits
        = std::max({ bitsSigned(r.xMin), bitsSigned(r.xMax), bitsSigned(r.yMin), bitsSigned(r.yMax) });
    // The width has to fit its own five-bit field, which ends at 31.
    if (bits > 31)
        throw std::out_of_range("SWF rectangle too large");
    writeUB(static_cast<std::uint32_t>(bits), 5);
    writeSB(r.xMin, bits);
    writeSB(r.xMax, bits);
    writeSB(r.yMin, bits);
    writeSB(r.yMax, bits);
    align();
}

void SwfBitWriter::writeMatrix(const SwfMatrix& m)
{
    align();
    writeUB(m.hasScale() ? 1 : 0, 1);
    if (m.hasScale()) {
        const int bits = std::max(bitsFixed(m.scaleX), bitsFixed(m.scaleY));
        writeUB(static_cast<std::uint32_t>(bits), 5);
        writeFB(m.scaleX, bits);
        writeFB(m.scaleY, bits);
    }
    writeUB(m.hasRotate() ? 1 : 0, 1);
    if (m.hasRotate()) {
        const int bits = std::max(bitsFixed(m.rotateSkew0), bitsFixed(m.rotateSkew1));
        writeUB(static_cast<std::uint32_t>(bits), 5);
        writeFB(m.rotateSkew0, bits);
        writeFB(m.rotateSkew1, bits);
    }
    // No translation is written as width 0 with no values after it. bitsSigned would give 1 for a
    // zero, and writeSB refuses width 0.
    const int bits = (m.translateX == 0 && m.translateY == 0)
        ? 0
        : std::max(bitsSigned(m.translateX), bitsSigned(m.translateY));
    writeUB(static_cast<std::uint32_t>(bits), 5);
    if (bits > 0) {
        writeSB(m.translateX, bits);
        writeSB(m.translateY, bits);
    }
    align();
}

void SwfBitWriter::writeRgb(const SwfRgba& c)
{
    writeU8(c.r);
    writeU8(c.g);
    writeU8(c.b);
}

void SwfBitWriter::writeRgba(const SwfRgba& c)
{
    writeRgb(c);
    writeU8(c.a);
}

const std::vector<std::uint8_t>& SwfBitWriter::bytes()
{
    align();
    return fBytes;
}

void SwfBitWriter::patchU16(std::size_t at, std::uint16_t value)
{
    // Low byte first, as in writeU16; at() throws for an offset outside the buffer.
    fBytes.at(at) = static_cast<std::uint8_t>(value);
    fBytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

int SwfBitWriter::bitsUnsigned(std::uint32_t value)
{
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// 7 takes 4 bits and so does -8, whose complement is 7; 8 takes 5.
int SwfBitWriter::bitsSigned(std::int32_t value)
{
    // A zero still takes one bit; negative values need the bits of their complement plus sign.
    const std::uint32_t magnitude
        = value < 0 ? ~static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return bitsUnsigned(magnitude) + 1;
}

std::int32_t SwfBitWriter::toFixed(double value)
{
    const double fixed = std::round(value * 65536.0);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. 1.5
    // passes as 98304.
    if (!(fixed >= -2147483648.0 && fixed <= 2147483647.0))
        throw std::out_of_range("SWF fixed value out of range");
    return static_cast<std::int32_t>(fixed);
}

} // namespace platform::swf
