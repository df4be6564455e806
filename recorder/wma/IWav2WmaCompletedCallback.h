#pragma once

#include "zavrec/ZavRecErrors.h"

#include <string>

namespace zavrec {

// How Wav2Wma reports the end of a conversion to the recorder, on the converter's own
// thread. Exactly one of the two is called for every conversion that convert() started
// (none when the converter is destroyed while converting). The recorder outlives the
// converter; no reference counting.
class IWav2WmaCompletedCallback {
public:
    // The WMA file is complete under its name.
    virtual void onWav2WmaCompleted() = 0;
    // The conversion failed; nothing was written under the target name (a file that was
    // there before is unchanged). description is UTF-8.
    virtual void onWav2WmaError(ResultCode result, const std::string& description) = 0;

protected:
    ~IWav2WmaCompletedCallback() = default;
};

} // namespace zavrec
