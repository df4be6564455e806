/*
 * Checks the little-endian helpers in three steps: values written and read back, fields that reach
 * past the bytes, and a Reader that consumes fields in order and stays failed after the first that
 * does not fit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/riff/LittleEndian.h"

namespace le = platform::riff::le;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LittleEndian, WritesAndReadsBackEveryWidthLowByteFirst)
{
    Bytes out;
    le::put16(out, 0x1234);
    le::put32(out, 0x89ABCDEFu);
    le::put64(out, 0x0102030405060708ull);
    le::putS16(out, -2);
    // The fields start at offsets 0, 2, 6 and 14, which the reads below rely on; -2 is 0xFFFE,
    // stored as FE FF.
    EXPECT_EQ(out, (Bytes { 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 8, 7, 6, 5, 4, 3, 2, 1, 0xFE, 0xFF }));
    EXPECT_EQ(le::get16(out, 0), 0x1234);
    EXPECT_EQ(le::get32(out, 2), 0x89ABCDEFu);
    EXPECT_EQ(le::get64(out, 6), 0x0102030405060708ull);
    EXPECT_EQ(le::getS16(out, 14), -2);
    EXPECT_EQ(le::getS32(out, 2), static_cast<std::int32_t>(0x89ABCDEFu));

    le::set32(out, 2, 7);
    le::set16(out, 0, 0xFFFF);
    EXPECT_EQ(le::get32(out, 2), 7u);
    EXPECT_EQ(le::get16(out, 0), 0xFFFF);
}

TEST(LittleEndian, FieldsBeyondTheBytesAreRefusedWithoutOverflow)
{
    const Bytes three { 1, 2, 3 };
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    // An empty field may sit right at the end (3 + 0) but not beyond it (4 + 0). In the last two
    // cases at + count wraps to 0 and 1, so a plain sum would wrongly seem to fit.
    struct Case {
        std::size_t at;
        std::size_t count;
        bool fits;
    } cases[] = { { 0, 3, true }, { 1, 2, true }, { 3, 0, true }, { 2, 2, false }, { 4, 0, false },
        { 1, huge, false }, { huge, 2, false } };
    for (const auto& c : cases)
        EXPECT_EQ(le::fits(three, c.at, c.count), c.fits) << c.at << "+" << c.count;

    EXPECT_THROW(le::get32(three, 0), std::out_of_range);
    EXPECT_THROW(le::get16(three, 2), std::out_of_range);
    EXPECT_THROW(le::get16(three, huge), std::out_of_range);
    Bytes patch(3);
    EXPECT_THROW(le::set32(patch, 0, 1), std::out_of_range);
    EXPECT_EQ(patch, Bytes(3)) << "a refused write changes nothing";
}

TEST(LittleEndian, ReaderStopsForGoodAtTheFirstFieldThatDoesNotFit)
{
    const Bytes bytes { 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA };
    le::Reader r(bytes);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_TRUE(r.ok());
    // The two reads took 2 + 4 of the 7 bytes.
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(r.u16(), 0) << "one byte left";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0) << "the byte that is there is not read after a failure";
    EXPECT_TRUE(r.bytes(1).empty());

    le::Reader past(bytes, 8);
    EXPECT_FALSE(past.ok());
    // Starting at 2, 5 bytes end exactly at the last one, which still fits.
    le::Reader span(bytes, 2);
    EXPECT_EQ(span.bytes(5).size(), 5u);
    EXPECT_TRUE(span.ok());
}

} // namespace
