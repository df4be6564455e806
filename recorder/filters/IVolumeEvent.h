#pragma once

#include "platform/media/MediaResult.h"

namespace zavrec {

// Where a level meter sends its levels: the recorder object, which outlives the meter. Called
// on the meter's level thread, outside every lock of the meter; the result is not examined.
class IVolumeEvent {
public:
    // level: the mean absolute 16-bit sample value of one 100 ms window.
    virtual media::HRESULT onVolumeChanged(double level) = 0;

protected:
    ~IVolumeEvent() = default;
};

} // namespace zavrec
