/*
 * Reads whole-byte values, bit fields and records from a span of movie data, moving one position
 * forward. Byte reads align first, and records are put together from the smaller reads. Data that
 * ends too early raises SwfFormatError before anything past the end is touched.
 */
#include "platform/swf/SwfByteReader.h"

namespace platform::swf {

void SwfByteReader::need(std::size_t count) const
{
    // Compared with what is left, since adding a huge count to fPos could wrap around.
    if (count > fData.size() - fPos)
        throw SwfFormatError("a field runs past the end of its data");
}

std::uint8_t SwfByteReader::u8()
{
    align();
    need(1);
    return fData[fPos++];
}

std::uint16_t SwfByteReader::u16()
{
    // Read in a statement of its own: the operands of | have no fixed order, and the low byte must
    // come first.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | u8() << 8);
}

std::uint32_t SwfByteReader::u32()
{
    const std::uint32_t lo = u16();
    return lo | static_cast<std::uint32_t>(u16()) << 16;
}

// The result points into the reader's data and copies nothing, so it is valid only as long as that
// data.
std::span<const std::uint8_t> SwfByteReader::bytes(std::size_t count)
{
    align();
    need(count);
    const auto out = fData.subspan(fPos, count);
    fPos += count;
    return out;
}

std::string SwfByteReader::string()
{
    align();
    std::string out;
    for (;;) {
        // Without a terminating zero, u8 throws at the end of the data, which ends the loop.
        const char c = static_cast<char>(u8());
        if (c == 0)
            return out;
        out.push_back(c);
    }
}

std::uint32_t SwfByteReader::ub(int bits)
{
    if (bits < 0 || bits > 32)
        throw SwfFormatError("a bit field is wider than 32 bits");
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        if (fBitPos == 0) {
            need(1);
            ++fPos;
        }
        // fPos moved on when this byte was begun, so the byte in use lies just before it.
        const std::uint8_t byte = fData[fPos - 1];
        value = value << 1 | ((byte >> (7 - fBitPos)) & 1u);
        fBitPos = (fBitPos + 1) % 8;
    }
    return value;
}

std::int32_t SwfByteReader::sb(int bits)
{
    const std::uint32_t raw = ub(bits);
    if (bits == 0 || bits == 32)
        return static_cast<std::int32_t>(raw);
    const std::uint32_t sign = 1u << (bits - 1);
    // Extends the sign: for 101 in 3 bits, 5 ^ 4 is 1, and 1 - 4 is -3.
    return static_cast<std::int32_t>((raw ^ sign) - sign);
}

SwfRect SwfByteReader::rect()
{
    align();
    const int bits = static_cast<int>(ub(5));
    SwfRect r;
    r.xMin = sb(bits);
    r.xMax = sb(bits);
    r.yMin = sb(bits);
    r.yMax = sb(bits);
    align();
    return r;
}

SwfMatrix SwfByteReader::matrix()
{
    align();
    SwfMatrix m;
    if (ub(1)) {
        const int bits = static_cast<int>(ub(5));
        m.scaleX = fb(bits);
        m.scaleY = fb(bits);
    }
    if (ub(1)) {
        const int bits = static_cast<int>(ub(5));
        m.rotateSkew0 = fb(bits);
        m.rotateSkew1 = fb(bits);
    }
    // Width 0 needs no special case, as sb then reads nothing and gives 0.
    const int bits = static_cast<int>(ub(5));
    m.translateX = sb(bits);
    m.translateY = sb(bits);
    align();
    return m;
}

SwfRgba SwfByteReader::rgb()
{
    SwfRgba c;
    c.r = u8();
    c.g = u8();
    c.b = u8();
    return c;
}

SwfRgba SwfByteReader::rgba()
{
    SwfRgba c = rgb();
    c.a = u8();
    return c;
}

void SwfByteReader::skipColorTransform(bool withAlpha)
{
    align();
    const bool add = ub(1), mult = ub(1);
    const int bits = static_cast<int>(ub(4));
    // One value per channel for each group present: both groups with alpha make 8 values to skip.
    const int terms = withAlpha ? 4 : 3;
    for (int i = 0; i < terms * (int(add) + int(mult)); ++i)
        sb(bits);
    align();
}

} // namespace platform::swf
