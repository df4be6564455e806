#pragma once

#include "platform/media/MediaResult.h"

namespace media {

inline constexpr long VOLUME_SILENT = -10000; // hundredths of a decibel
inline constexpr long VOLUME_FULL = 0;

// Volume and balance of an audio renderer, in hundredths of a decibel: 0 is full volume,
// -10000 silence; balance -10000 (left only) to 10000 (right only).
class BasicAudio {
public:
    virtual ~BasicAudio() = default;

    virtual HRESULT putVolume(long volume) = 0;
    virtual HRESULT getVolume(long& volume) = 0;
    virtual HRESULT putBalance(long balance) = 0;
    virtual HRESULT getBalance(long& balance) = 0;
};

} // namespace media
