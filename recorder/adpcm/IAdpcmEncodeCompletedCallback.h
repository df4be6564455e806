#pragma once

#include <string>

#include "zavrec/ZavRecErrors.h"

namespace zavrec {

// How AdpcmEncoder reports the end of a conversion to the recorder, on the converter graph's
// event thread. Exactly one of the two is called for every conversion that encode() started,
// none for one that a newer conversion (or the encoder's end) cut short. The recorder outlives
// the encoder; no reference counting.
class IAdpcmEncodeCompletedCallback {
public:
    // The ADPCM file is complete under its name.
    virtual void onAdpcmEncodeCompleted() = 0;
    // The conversion failed on the way; nothing was written under the target name (a file
    // that was there is unchanged). description is English, for traces.
    virtual void onAdpcmEncodeError(ResultCode result, const std::string& description) = 0;

protected:
    ~IAdpcmEncodeCompletedCallback() = default;
};

} // namespace zavrec
