/*
 * Checks that a SwfByteReader never reads beyond its span, whichever kind of read is asked for.
 * The first test runs a table of cases: reads that fit must succeed, and one more must throw
 * SwfFormatError with the position still between where it was and the span's end. The second test
 * pins down the state exactly at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/swf/SwfByteReader.h"

using namespace platform::swf;

namespace {

// The span the reader gets is the front of a larger buffer, so a read one byte past the span's
// end lands on readable memory (0xEE) and only the reader's own bound can catch it.
struct SpanOfBuffer {
    std::array<std::uint8_t, 16> buffer {};
    // Points into buffer of this same object, so a copy of the struct would still view the
    // original's bytes; the tests only use it in place.
    std::span<const std::uint8_t> span;

    explicit SpanOfBuffer(const std::vector<std::uint8_t>& inside)
    {
        buffer.fill(0xEE);
        // At most 16 bytes fit; the longest case has 7.
        std::copy(inside.begin(), inside.end(), buffer.begin());
        span = std::span<const std::uint8_t>(buffer.data(), inside.size());
    }
};

} // namespace

TEST(SwfByteReaderTest, ReadsUpToTheEndOfItsSpanAndNeverPast)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        // Reads that fit the span exactly, then one that does not.
        std::function<void(SwfByteReader&)> fits;
        std::function<void(SwfByteReader&)> past;
    };
    // The sizes sit on the boundary. Bit fields of 12 and 4 bits use up both bytes; the rectangle
    // 0x08 0x00 has a field width of 1, so 5 + 4 bits spill into the second byte. The count
    // size_t(-1) comes at position 1, where adding the two would wrap to 0 and slip under a
    // careless bound.
    const std::vector<Case> cases = {
        { "u8", { 1, 2 }, [](SwfByteReader& r) { r.u8(), r.u8(); }, [](SwfByteReader& r) { r.u8(); } },
        { "u16", { 1, 2, 3 }, [](SwfByteReader& r) { r.u16(); }, [](SwfByteReader& r) { r.u16(); } },
        { "u32", { 1, 2, 3, 4, 5, 6, 7 }, [](SwfByteReader& r) { r.u32(); },
            [](SwfByteReader& r) { r.u32(); } },
        { "bytes", { 1, 2, 3 }, [](SwfByteReader& r) { r.bytes(2); }, [](SwfByteReader& r) { r.bytes(2); } },
        { "bytes of an empty span", {}, [](SwfByteReader& r) { r.bytes(0); },
            [](SwfByteReader& r) { r.bytes(1); } },
        { "a huge byte count", { 1 }, [](SwfByteReader& r) { r.bytes(1); },
            [](SwfByteReader& r) { r.bytes(std::size_t(-1)); } },
        { "a string without its zero", { 'a', 0, 'b', 'c' }, [](SwfByteReader& r) { r.string(); },
            [](SwfByteReader& r) { r.string(); } },
        { "bit fields", { 0xFF, 0x80 }, [](SwfByteReader& r) { r.ub(12), r.ub(4); },
            [](SwfByteReader& r) { r.ub(1); } },
        { "a rectangle", { 0x08, 0x00 }, [](SwfByteReader& r) { r.rect(); },
            [](SwfByteReader& r) { r.rect(); } },
        { "rgba", { 1, 2, 3, 4, 5, 6, 7 }, [](SwfByteReader& r) { r.rgba(); },
            [](SwfByteReader& r) { r.rgba(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanOfBuffer data(c.data);
        SwfByteReader reader(data.span);
        ASSERT_NO_THROW(c.fits(reader));
        const std::size_t before = reader.position();
        EXPECT_THROW(c.past(reader), SwfFormatError);
        // A failed read may use up some bytes, so the position is held to a range and not to one
        // value.
        EXPECT_LE(reader.position(), data.span.size());
        EXPECT_GE(reader.position(), before);
    }
}

TEST(SwfByteReaderTest, TheLastByteOfTheSpanIsReadAndThenTheReaderIsAtItsEnd)
{
    SpanOfBuffer data({ 0x12, 0x34 });
    SwfByteReader reader(data.span);
    EXPECT_EQ(reader.u8(), 0x12);
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.u8(), 0x34);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_TRUE(reader.rest().empty());
    EXPECT_THROW(reader.u8(), SwfFormatError);
    EXPECT_THROW(reader.ub(1), SwfFormatError);
    // Zero bytes still fit at the end, so this must not throw.
    EXPECT_TRUE(reader.bytes(0).empty());
}
