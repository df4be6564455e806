/*
 * Checks the bookkeeping of a single MediaSample: its length may not exceed its buffer, and a
 * reset clears length, times and flags.
 */
#include <gtest/gtest.h>

#include "platform/media/MediaSample.h"

using namespace media;

TEST(MediaSample, ActualLengthIsCheckedAgainstTheBuffer)
{
    MediaSample s(8);
    EXPECT_EQ(s.setActualLength(8), S_OK);
    EXPECT_EQ(s.setActualLength(9), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s.actualLength(), 8u) << "a refused length keeps the old one";

    const std::vector<std::uint8_t> tooMany(9, 7);
    // Nine bytes do not fit into eight, and the refused copy must leave the length as it was.
    EXPECT_EQ(s.assign(tooMany), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s.actualLength(), 8u);
    const std::vector<std::uint8_t> three { 1, 2, 3 };
    EXPECT_EQ(s.assign(three), S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(s.data().begin(), s.data().end()), three);
}

TEST(MediaSample, TimesAndFlagsAreClearedByReset)
{
    MediaSample s(4);
    // Neither start value equals an expected time, so the later checks prove that getTime wrote
    // both.
    REFERENCE_TIME start = -1;
    REFERENCE_TIME stop = -1;
    EXPECT_EQ(s.getTime(start, stop), VFW_E_SAMPLE_TIME_NOT_SET);
    s.setTime(10, 20);
    s.setDiscontinuity(true);
    s.setActualLength(4);
    ASSERT_EQ(s.getTime(start, stop), S_OK);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(stop, 20);

    s.reset();
    EXPECT_EQ(s.getTime(start, stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_FALSE(s.isDiscontinuity());
    EXPECT_EQ(s.actualLength(), 0u);
}
