#pragma once

#include <cstdint>

#include "platform/media/MediaResult.h"
#include "platform/media/ReferenceTime.h"

namespace media {

// How setPositions treats each of its two positions.
inline constexpr std::uint32_t AM_SEEKING_NoPositioning = 0;
inline constexpr std::uint32_t AM_SEEKING_AbsolutePositioning = 1;
inline constexpr std::uint32_t AM_SEEKING_RelativePositioning = 2;
inline constexpr std::uint32_t AM_SEEKING_IncrementalPositioning = 3;
inline constexpr std::uint32_t AM_SEEKING_PositioningBitsMask = 3;

// Seeking in media time. Only a source really seeks; every filter in between hands the call
// on to the pin upstream of it, so a graph can seek through any of its renderers.
class MediaSeeking {
public:
    virtual ~MediaSeeking() = default;

    virtual HRESULT getDuration(REFERENCE_TIME& duration) = 0;
    virtual HRESULT getCurrentPosition(REFERENCE_TIME& position) = 0;
    virtual HRESULT getStopPosition(REFERENCE_TIME& position) = 0;
    // Either position may be null; its flags then must be AM_SEEKING_NoPositioning.
    virtual HRESULT setPositions(
        REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags)
        = 0;
};

} // namespace media
