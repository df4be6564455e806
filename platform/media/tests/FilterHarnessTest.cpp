/*
 * Runs InvertFilter inside a FilterHarness, which feeds it bytes and collects what comes out. One
 * test follows good data through to completion, the other a failure back to the caller of push and
 * into the event queue.
 */
#include <gtest/gtest.h>

#include "platform/media/testing/FilterHarness.h"
#include "platform/media/tests/TestFilters.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using media_test::InvertFilter;

TEST(FilterHarness, FeedsAnInPlaceFilterAndCollectsItsOutput)
{
    FilterHarness h;
    auto invert = std::make_shared<InvertFilter>();
    ASSERT_EQ(h.attach(invert, MediaType::pcm(8000, 1, 8)), S_OK);
    const std::vector<std::uint8_t> bytes { 0x00, 0x0F, 0xFF };
    EXPECT_EQ(h.push(bytes), VFW_E_WRONG_STATE) << "pushing into a stopped chain";
    ASSERT_EQ(h.run(), S_OK);
    ASSERT_EQ(h.push(bytes), S_OK);
    ASSERT_EQ(h.push(bytes), S_OK);

    const auto out = h.output().samples();
    ASSERT_EQ(out.size(), 2u);
    // Each byte is complemented, for example 0x0F becomes 0xF0.
    EXPECT_EQ(out[0].bytes, (std::vector<std::uint8_t> { 0xFF, 0xF0, 0x00 }));
    // 3 bytes at 8000 bytes/s, the second sample continues the first.
    EXPECT_EQ(out[1].start, out[0].stop);
    EXPECT_EQ(out[0].stop, 3 * UNITS / 8000);
    ASSERT_EQ(h.endOfStream(), S_OK);
    EXPECT_TRUE(h.waitForEvent(EC_COMPLETE, 5s));
}

TEST(FilterHarness, ReportsAFilterFailure)
{
    FilterHarness h(HarnessClock::Manual);
    auto invert = std::make_shared<InvertFilter>();
    // Samples count from 0, so the first push passes and the second one fails.
    invert->failAt = 1;
    invert->failWith = E_OUTOFMEMORY;
    ASSERT_EQ(h.attach(invert, MediaType::pcm(8000, 1, 8)), S_OK);
    ASSERT_EQ(h.run(), S_OK);
    const std::vector<std::uint8_t> bytes(10, 1);
    EXPECT_EQ(h.push(bytes), S_OK);
    // The filter's own error comes back through push, and the event below carries the same code in
    // `param1`.
    EXPECT_EQ(h.push(bytes), E_OUTOFMEMORY);
    MediaEvent e;
    ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &e));
    EXPECT_EQ(e.param1, E_OUTOFMEMORY);
    EXPECT_EQ(h.output().sampleCount(), 1u);
}
