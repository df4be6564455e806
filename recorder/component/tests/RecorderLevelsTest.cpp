/*
 * Checks the recorder's level arithmetic on plain numbers, with no recorder or graph needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "component/RecorderLevels.h"

using namespace zavrec;

TEST(RecorderLevels, DubbFactorBecomesTheRenderersVolume)
{
    struct Case {
        double factor;
        std::int32_t volume;
    };
    // The volumes follow 3000 * log10(factor), held within -6000 to 0: 0.5 gives -903, while 0.001
    // would give -9000. Zero, negatives and NaN take the floor.
    const Case cases[] = {
        { 1.0, 0 },
        { 0.5, -903 },
        { 0.1, -3000 },
        { 0.01, -6000 },
        { 0.001, -6000 },
        { 2.0, 0 },
        { 0.0, -6000 },
        { -1.0, -6000 },
        { std::numeric_limits<double>::quiet_NaN(), -6000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dubbFactorToVolume(c.factor), c.volume) << c.factor;
}

TEST(RecorderLevels, PeakIsTruncatedIntoSixteenBits)
{
    struct Case {
        double peak;
        std::int32_t amplitude;
    };
    // The fraction is dropped, not rounded; values outside the 16-bit range stop at its ends.
    const Case cases[] = { { 0.0, 0 }, { 123.9, 123 }, { 32767.0, 32767 }, { 32768.0, 32767 }, { 1e9, 32767 },
        { -40000.0, -32768 } };
    for (const Case& c : cases)
        EXPECT_EQ(amplitudeFromPeak(c.peak), c.amplitude) << c.peak;
}

TEST(RecorderLevels, BoostedLevelNeverPassesFullScale)
{
    EXPECT_EQ(boostedLevel(20000.0, 2.0), 32768.0);
    EXPECT_EQ(boostedLevel(1000.0, 1.5), 1500.0);
    // The cap holds even without a boost, at 32768.0, which amplitudeFromPeak turns into 32767.
    EXPECT_EQ(boostedLevel(40000.0, 1.0), 32768.0);
}
