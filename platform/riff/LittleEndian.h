#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// RIFF, WAV, AVI, ASF and SWF structures are little-endian and packed. They are read and written
// field by field, so that no compiler layout or host byte order leaks into a file, and every read
// is checked against the bytes that are there.
namespace platform::riff::le {

// True when `count` bytes starting at `at` lie inside `in` (never overflows).
inline bool fits(std::span<const std::uint8_t> in, std::size_t at, std::size_t count)
{
    return at <= in.size() && count <= in.size() - at;
}

namespace detail {
inline void require(std::span<const std::uint8_t> in, std::size_t at, std::size_t count)
{
    if (!fits(in, at, count))
        throw std::out_of_range("little-endian field beyond its bytes");
}
} // namespace detail

// Reads at an offset. A field that does not fit throws std::out_of_range: callers that meet
// outside input check with fits() first or use Reader below.
inline std::uint16_t get16(std::span<const std::uint8_t> in, std::size_t at)
{
    detail::require(in, at, 2);
    return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

inline std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at)
{
    detail::require(in, at, 4);
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8
        | static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

inline std::uint64_t get64(std::span<const std::uint8_t> in, std::size_t at)
{
    detail::require(in, at, 8);
    return static_cast<std::uint64_t>(get32(in, at)) | static_cast<std::uint64_t>(get32(in, at + 4)) << 32;
}

inline std::int16_t getS16(std::span<const std::uint8_t> in, std::size_t at)
{
    return static_cast<std::int16_t>(get16(in, at));
}

inline std::int32_t getS32(std::span<const std::uint8_t> in, std::size_t at)
{
    return static_cast<std::int32_t>(get32(in, at));
}

// Appends to a buffer being built.
inline void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void put64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline void putS16(std::vector<std::uint8_t>& out, std::int16_t v)
{
    put16(out, static_cast<std::uint16_t>(v));
}

// Overwrites a field in place (a size patched after the data is known); throws
// std::out_of_range when the field does not fit.
inline void set16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v)
{
    detail::require(out, at, 2);
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void set32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v)
{
    detail::require(out, at, 4);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void set64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t v)
{
    detail::require(out, at, 8);
    set32(out, at, static_cast<std::uint32_t>(v));
    set32(out, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// Reads a structure field after field from a cursor. A field that does not fit reads as 0 and
// makes ok() false for good, so a parser reads all its fields and checks once at the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in, std::size_t at = 0)
        : fIn(in)
        , fAt(at)
        , fOk(at <= in.size())
    {
    }

    std::uint8_t u8() { return take(1) ? fIn[fAt - 1] : 0; }
    std::uint16_t u16() { return take(2) ? get16(fIn, fAt - 2) : 0; }
    std::uint32_t u32() { return take(4) ? get32(fIn, fAt - 4) : 0; }
    std::uint64_t u64() { return take(8) ? get64(fIn, fAt - 8) : 0; }
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    // The next `count` bytes (empty when they are not all there).
    std::span<const std::uint8_t> bytes(std::size_t count)
    {
        return take(count) ? fIn.subspan(fAt - count, count) : std::span<const std::uint8_t> {};
    }
    void skip(std::size_t count) { take(count); }

    bool ok() const { return fOk; }
    std::size_t position() const { return fAt; }
    std::size_t remaining() const { return fOk ? fIn.size() - fAt : 0; }

private:
    bool take(std::size_t count)
    {
        if (!fOk || !fits(fIn, fAt, count)) {
            fOk = false;
            return false;
        }
        fAt += count;
        return true;
    }

    std::span<const std::uint8_t> fIn;
    std::size_t fAt;
    bool fOk;
};

} // namespace platform::riff::le
