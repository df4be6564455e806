#pragma once

#include "wizards/WizardsExport.h"

#include <QString>

namespace tellora {

// What a test recording says about the microphone level.
struct TELLORA_WIZARDS_EXPORT MicrophoneVerdict {
    enum Kind { TooLow, Good, CouldBeImproved };
    Kind kind = TooLow;
    // The boost the test recommends; what the user is told only for CouldBeImproved.
    double recommendedBoost = 0;
    // The verdict in the user's words (translated).
    QString text() const;
};

// The boost that lifts a peak (the largest absolute sample of a take at boost 1.0) to about 9000,
// in steps of 0.2 rounded down; above 2.5 three quarters of it; 6.0 at most, and for a silent
// take.
TELLORA_WIZARDS_EXPORT double recommendedBoost(double peak);

// The verdict on a take: empty (nothing captured) or quiet ones are too low; a take that the
// user's boost lifts to about 9000, or a boost close to the recommendation (0.9 or less apart),
// is good; otherwise the level could be improved.
TELLORA_WIZARDS_EXPORT MicrophoneVerdict judgeTestRecording(bool captured, double peak, double userBoost);

} // namespace tellora
