// The verdict on a test recording and the boost it recommends, from the peak of the take and the
// user's boost.

#include "wizards/MicrophoneVerdict.h"
#include "common/Translation.h"

#include <gtest/gtest.h>

using namespace tellora;

// Each row gives the peak of a take and the user's boost. Their product is the level expected in
// use, so 500 at 1.0 is too low and 500 at 2.0, giving 1000, could be improved. A peak of 350 is
// too low even at 8.0, where the product is 2800.
TEST(MicrophoneVerdict, PeakAndBoostGiveTheVerdict)
{
    // text() is compared with English sentences below, so the language is fixed first.
    setLanguage(QStringLiteral("en_US"));
    const struct {
        const char* what;
        bool captured;
        double peak;
        double boost;
        MicrophoneVerdict::Kind kind;
        // 45000 / peak is cut to a whole number, divided by 5, reduced to three quarters when
        // large enough, and capped at 6.0. For 3000: 15 / 5 = 3.0, then 2.25. For 6000: 7.5
        // becomes 7, and 1.4 stays whole.
        double recommended;
    } rows[] = {
        { "an empty take", false, 0, 1.0, MicrophoneVerdict::TooLow, 0 },
        { "350 at any boost", true, 350, 8.0, MicrophoneVerdict::TooLow, 6.0 },
        { "500 at 1.0: 500 expected", true, 500, 1.0, MicrophoneVerdict::TooLow, 6.0 },
        { "2000 at 1.0: 22 / 5 = 4.4, three quarters", true, 2000, 1.0, MicrophoneVerdict::CouldBeImproved,
            3.3 },
        { "3000 at 3.0: 9000 expected", true, 3000, 3.0, MicrophoneVerdict::Good, 2.25 },
        { "6000 at 1.0: 7 / 5 = 1.4, close enough", true, 6000, 1.0, MicrophoneVerdict::Good, 1.4 },
        { "2000 at 2.4: 0.9 from 3.3", true, 2000, 2.4, MicrophoneVerdict::Good, 3.3 },
        { "2000 at 2.2: 1.1 from 3.3", true, 2000, 2.2, MicrophoneVerdict::CouldBeImproved, 3.3 },
        { "500 at 2.0: 1000 expected, 45000 / 500 capped", true, 500, 2.0, MicrophoneVerdict::CouldBeImproved,
            6.0 },
    };
    for (const auto& row : rows) {
        const MicrophoneVerdict verdict = judgeTestRecording(row.captured, row.peak, row.boost);
        EXPECT_EQ(verdict.kind, row.kind) << row.what;
        // The three-quarters step leaves rounding in the last digits of a double, hence the
        // tolerance.
        EXPECT_NEAR(verdict.recommendedBoost, row.recommended, 1e-9) << row.what;
    }
    EXPECT_EQ(recommendedBoost(0.5), 6.0) << "a silent take";
    // 45000 / 45000 is 1, and 1 / 5 is 0.2, with no reduction to three quarters.
    EXPECT_EQ(recommendedBoost(45000), 0.2);

    EXPECT_EQ(judgeTestRecording(true, 2000, 1.0).text(),
        QStringLiteral(
            "The volume of your recording could be improved. Click 'Microphone setup', select the "
            "microphone and then increase its volume/level. Or select another microphone. Then test "
            "recording again. If your microphone volume/level is already close to maximum, you can "
            "increase the boost factor (see below) to 3.3."));
    EXPECT_EQ(judgeTestRecording(false, 0, 1.0).text(),
        QStringLiteral("Microphone levels are too low. Is your microphone connected and turned on? Click "
                       "'Microphone setup', select the microphone and then increase its volume/level."));
    EXPECT_TRUE(judgeTestRecording(true, 6000, 1.0).text().startsWith(QStringLiteral("Success: ")));
}
