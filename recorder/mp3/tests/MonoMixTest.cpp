/*
 * Checks mixToMono() on interleaved frames, once into a separate buffer and once in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mp3/MonoMix.h"

namespace {

TEST(MonoMix, AveragesTheChannelsOfEachFrameWithoutOverflow)
{
    struct Case {
        const char* name;
        unsigned channels;
        std::vector<std::int16_t> in;
        std::vector<std::int16_t> expected;
    };
    // The stereo pair 1, 2 averages 1.5 and is expected as 2. At full scale the sum 32767 + 32767
    // = 65534 needs more than 16 bits.
    const Case cases[] = {
        { "mono stays as it is", 1, { 5, -7, 32767 }, { 5, -7, 32767 } },
        { "stereo", 2, { 100, 300, -100, -300, 1, 2 }, { 200, -200, 2 } },
        { "full scale both ways", 2, { 32767, 32767, -32768, -32768 }, { 32767, -32768 } },
        { "opposite phases cancel", 2, { 20000, -20000 }, { 0 } },
        { "three channels", 3, { 3, 6, 9 }, { 6 } },
    };
    for (const Case& tc : cases) {
        std::vector<std::int16_t> out(tc.expected.size());
        zavrec::mixToMono(tc.in.data(), out.size(), tc.channels, out.data());
        EXPECT_EQ(out, tc.expected) << tc.name;
        // In place, as the encoder's read buffer is reused.
        std::vector<std::int16_t> inPlace = tc.in;
        // Works in place only while frame i is written at index i, never ahead of the samples
        // still to be read.
        zavrec::mixToMono(inPlace.data(), out.size(), tc.channels, inPlace.data());
        EXPECT_EQ(std::vector<std::int16_t>(inPlace.begin(), inPlace.begin() + out.size()), tc.expected)
            << tc.name;
    }
}

} // namespace
