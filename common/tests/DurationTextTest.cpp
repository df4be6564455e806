/*
 * Checks that duration texts turn into ticks and back, with -1 as the result for a text that
 * cannot be read.
 */
#include <gtest/gtest.h>

#include "common/DurationText.h"

using namespace tellora;

namespace {
// Ticks per millisecond: "5.50" is 5500 ms, so 55,000,000 ticks.
constexpr std::int64_t kMs = 10000;
}

TEST(DurationText, ParsesHoursMinutesSecondsAndFraction)
{
    // 1:02:03 is 3600 + 120 + 3 = 3723 seconds; a lone number is seconds and may pass 59. Digits
    // after the third are cut, not rounded: .1239 gives 123 ms.
    const struct {
        const char* text;
        std::int64_t ticks;
    } cases[] = {
        { "1:02:03,5", (3723 * 1000 + 500) * kMs },
        { "75", 75000 * kMs },
        { "02:03.25", (123 * 1000 + 250) * kMs },
        { "0.005", 5 * kMs },
        { "3.", 3000 * kMs },
        { ".5", 500 * kMs },
        { "1:2:3.1239", (3723 * 1000 + 123) * kMs },
        { "", -1 },
        { "1:x:03", -1 },
        { "1:-2:03", -1 },
        { "3.a", -1 },
        { "+5", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDurationText(c.text), c.ticks) << c.text;
}

// What is shown reads back as the same duration, also for fractions with leading zeros.
TEST(DurationText, FormatsAndReadsBackTheSameDuration)
{
    // A fraction shows at least two digits, and a third only if it is not zero.
    const struct {
        std::int64_t milliseconds;
        const char* text;
    } cases[] = {
        { 3723000, "1:02:03" },
        { 63000, "01:03" },
        { 5000, "5" },
        { 5500, "5.50" },
        { 5050, "5.05" },
        { 5005, "5.005" },
        { 123, "0.123" },
        { 3723120, "1:02:03.12" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDurationTicks(c.milliseconds * kMs), c.text) << c.milliseconds;
        EXPECT_EQ(parseDurationText(c.text), c.milliseconds * kMs) << c.text;
    }
    // A negative count, such as the parser's -1, shows as zero.
    EXPECT_EQ(formatDurationTicks(-1), "0");
}
