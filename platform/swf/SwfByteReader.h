#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// What a damaged movie raises while it is read; the reader turns it into a reason.
class SwfFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the fields of a movie from a span, checking every read against the span's end: a field
// that would run past it raises SwfFormatError, never a read outside the data. Bit fields are
// read most significant bit first; byte-aligned reads first skip what is left of a started byte.
class SwfByteReader {
public:
    explicit SwfByteReader(std::span<const std::uint8_t> data)
        : fData(data)
    {
    }

    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::span<const std::uint8_t> bytes(std::size_t count);
    // A zero-terminated string (the zero is consumed, not returned).
    std::string string();

    std::uint32_t ub(int bits);
    std::int32_t sb(int bits);
    double fb(int bits) { return sb(bits) / 65536.0; }
    void align() { fBitPos = 0; }

    SwfRect rect();
    SwfMatrix matrix();
    SwfRgba rgb();
    SwfRgba rgba();
    // Colour transforms are read past; the player does not apply them.
    void skipColorTransform(bool withAlpha);

    std::size_t position() const { return fPos; }
    std::size_t remaining() const { return fData.size() - fPos; }
    bool atEnd() const { return fPos >= fData.size(); }
    std::span<const std::uint8_t> rest() const { return fData.subspan(fPos); }

private:
    void need(std::size_t count) const;

    std::span<const std::uint8_t> fData;
    std::size_t fPos = 0;
    int fBitPos = 0; // bits used of fData[fPos - 1]; 0 when aligned
};

} // namespace platform::swf
