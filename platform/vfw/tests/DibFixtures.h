/*
 * Turns a DibShape into bytes: infoHeader, colourTable and rows make the parts, and packedDib and
 * bmpFile join them. Sizes are worked out here without calling DibView, so the tests compare two
 * separate calculations. Nothing is validated, which lets a test describe a bitmap that must be
 * refused.
 */
#pragma once

// Builders of small device-independent bitmaps for tests: packed DIBs and BMP files.

#include <cstdint>
#include <vector>

namespace vfw_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Tests fill this by position, { 7, 2, 4, 5 } being 7 wide, 2 high, 4 bits and 5 colours, so the
// member order matters. A negative height means top-down.
struct DibShape {
    std::int32_t width = 4;
    std::int32_t height = 3;
    std::uint16_t bitCount = 24;
    std::uint32_t clrUsed = 0;
    std::uint32_t compression = 0;
    std::uint16_t planes = 1;
};

inline void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(Bytes& out, std::uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Without clrUsed, 4 bits give 16 colours and 24 bits give none.
inline std::uint32_t colourCount(const DibShape& d)
{
    if (d.clrUsed)
        return d.clrUsed;
    return d.bitCount <= 8 ? 1u << d.bitCount : 0;
}

// 7 pixels of 4 bits are 28 bits: (28 + 31) / 32 = 1 word, 4 bytes. The arithmetic is 32-bit,
// enough for small shapes.
inline std::uint32_t rowBytes(const DibShape& d)
{
    return (static_cast<std::uint32_t>(d.width) * d.bitCount + 31) / 32 * 4;
}

inline std::uint32_t imageBytes(const DibShape& d)
{
    return rowBytes(d) * static_cast<std::uint32_t>(d.height < 0 ? -d.height : d.height);
}

// Info header of infoSize bytes (40, or a longer one padded with zeros).
inline Bytes infoHeader(const DibShape& d, std::uint32_t infoSize = 40)
{
    Bytes h;
    put32(h, infoSize);
    put32(h, static_cast<std::uint32_t>(d.width));
    put32(h, static_cast<std::uint32_t>(d.height));
    put16(h, d.planes);
    put16(h, d.bitCount);
    put32(h, d.compression);
    put32(h, 0); // biSizeImage: 0 is allowed for BI_RGB
    put32(h, 2835);
    put32(h, 2835);
    put32(h, d.clrUsed);
    put32(h, 0);
    // Pads the longer headers; a size below 40 would cut fields off.
    h.resize(infoSize, 0);
    return h;
}

// A grey ramp, shifted by `tint` so two tables can differ.
inline Bytes colourTable(const DibShape& d, std::uint8_t tint = 0)
{
    Bytes t;
    for (std::uint32_t i = 0; i < colourCount(d); ++i) {
        const auto v = static_cast<std::uint8_t>(i + tint);
        // Equal blue, green and red make a grey; the fourth byte is reserved.
        t.insert(t.end(), { v, v, v, 0 });
    }
    return t;
}

// Bytes climb by 7 from the seed, wrapping at 256: seed 1 gives 1, 8, 15. Row padding is filled
// too, so comparisons cover whole strides.
inline Bytes rows(const DibShape& d, std::uint8_t seed)
{
    Bytes r(imageBytes(d));
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(seed + i * 7);
    return r;
}

inline Bytes packedDib(const DibShape& d, std::uint8_t seed = 1, std::uint8_t tint = 0)
{
    Bytes out = infoHeader(d);
    const auto table = colourTable(d, tint);
    const auto bits = rows(d, seed);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

inline Bytes bmpFile(const DibShape& d, std::uint8_t seed = 1, std::uint32_t infoSize = 40)
{
    const auto info = infoHeader(d, infoSize);
    const auto table = colourTable(d);
    const auto bits = rows(d, seed);
    // For 8 bits with a full table: 14 + 40 + 1024 = 1078.
    const auto offBits = static_cast<std::uint32_t>(14 + info.size() + table.size());
    Bytes out { 'B', 'M' };
    put32(out, static_cast<std::uint32_t>(offBits + bits.size()));
    put32(out, 0);
    put32(out, offBits);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

} // namespace vfw_fixtures
