/*
 * Rates a test recording by its peak and the user's boost, and words the result.
 * judgeTestRecording fills in both the kind and the recommended boost, and text reads them, so a
 * verdict should come from there before it is shown.
 */
#include "wizards/MicrophoneVerdict.h"

#include "common/Translation.h"

#include <algorithm>
#include <cmath>

namespace tellora {

namespace {
const char* const kSetupHint
    = "Click 'Microphone setup', select the microphone and then increase its volume/level.";
// Boosts are tenths stored in hundredths: a difference read as 0.9000000001 is 0.9.
constexpr double kClose = 0.9 + 1e-9;
} // namespace

double recommendedBoost(double peak)
{
    // Keeps a zero peak out of the division below.
    if (peak < 1.0)
        return 6.0;
    // This is 9000 / peak cut down to a multiple of 0.2: a peak of 4000 gives 11 / 5 = 2.2. A peak
    // of 2000 gives 22 / 5 = 4.4, which the next step lowers to 3.3.
    double factor = std::trunc(45000.0 / peak) / 5.0;
    if (factor > 2.5)
        factor *= 0.75;
    return std::min(factor, 6.0);
}

MicrophoneVerdict judgeTestRecording(bool captured, double peak, double userBoost)
{
    MicrophoneVerdict verdict;
    if (!captured)
        return verdict;
    verdict.recommendedBoost = recommendedBoost(peak);
    const double expected = peak * userBoost;
    // The raw peak counts by itself: 300 at boost 6.0 would reach 1800 and is still too low.
    if (peak < 400 || expected < 1000)
        verdict.kind = MicrophoneVerdict::TooLow;
    else if (expected >= 9000 || std::abs(userBoost - verdict.recommendedBoost) <= kClose)
        verdict.kind = MicrophoneVerdict::Good;
    else
        verdict.kind = MicrophoneVerdict::CouldBeImproved;
    return verdict;
}

QString MicrophoneVerdict::text() const
{
    const QString blank = QStringLiteral(" ");
    switch (kind) {
    case Good:
        return translate("Success: Microphone is properly set up. Click the button below to finish.");
    case CouldBeImproved:
        // The translated text serves as the printf format, so each translation must keep exactly
        // one %.1f and double any other percent sign.
        return translate("The volume of your recording could be improved.") + blank + translate(kSetupHint)
            + blank + translate("Or select another microphone.") + blank
            + translate("Then test recording again.") + blank
            + QString::asprintf(
                translate("If your microphone volume/level is already close to maximum, you can "
                          "increase the boost factor (see below) to %.1f.")
                    .toUtf8()
                    .constData(),
                recommendedBoost);
    case TooLow:
    default:
        return translate("Microphone levels are too low. Is your microphone connected and turned on?") + blank
            + translate(kSetupHint);
    }
}

} // namespace tellora
