#pragma once

#include "filters/IVolumeEvent.h"
#include "platform/media/MediaResult.h"

namespace zavrec {

// What the recorder and the WAV writer ask of a level meter. Thread-safe: the streaming thread
// measures while the recorder's callers read.
class IVolumeMetter {
public:
    // E_POINTER for none.
    virtual media::HRESULT setVolumeEvent(IVolumeEvent* sink) = 0;
    // Milliseconds: the last sample's start time plus every offset added; -1.0 before the
    // first sample. E_POINTER for a missing argument.
    virtual media::HRESULT getPosition(double* milliseconds) = 0;
    // The running sum of absolute sample values of the window in progress (not a mean).
    virtual media::HRESULT getVolume(double* value) = 0;
    // Moves the position on, for audio that was in the file before this stream began.
    virtual media::HRESULT addPositionOffset(double milliseconds) = 0;
    // The largest absolute sample value this meter has seen; 0 for a new meter. Each recording
    // builds its own meter, so one recorder's peak never shows in another's.
    virtual media::HRESULT getPeakLevel(double* value) = 0;

protected:
    ~IVolumeMetter() = default;
};

} // namespace zavrec
