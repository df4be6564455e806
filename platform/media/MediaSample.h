#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/MediaResult.h"
#include "platform/media/MediaType.h"
#include "platform/media/ReferenceTime.h"

namespace media {

// One buffer travelling downstream: its bytes, how many of them are valid, its stream times
// and flags. Samples normally come from a SamplePool and go back to it when the last holder
// lets go of the shared pointer.
class MediaSample {
public:
    explicit MediaSample(std::size_t capacity);

    std::size_t capacity() const { return fBuffer.size(); }
    std::span<std::uint8_t> buffer() { return fBuffer; }

    // The valid bytes: the first actualLength() bytes of the buffer.
    std::span<std::uint8_t> data() { return { fBuffer.data(), fActualLength }; }
    std::span<const std::uint8_t> data() const { return { fBuffer.data(), fActualLength }; }
    std::size_t actualLength() const { return fActualLength; }
    // Refuses a length beyond the buffer with VFW_E_BUFFER_OVERFLOW and keeps the old one.
    HRESULT setActualLength(std::size_t length);
    // Copies bytes into the buffer and sets the length; too many bytes change nothing.
    HRESULT assign(std::span<const std::uint8_t> bytes);

    // VFW_E_SAMPLE_TIME_NOT_SET when the sample carries no times.
    HRESULT getTime(REFERENCE_TIME& start, REFERENCE_TIME& stop) const;
    void setTime(REFERENCE_TIME start, REFERENCE_TIME stop);
    void clearTime() { fHasTime = false; }
    bool hasTime() const { return fHasTime; }

    bool isSyncPoint() const { return fSyncPoint; }
    void setSyncPoint(bool on) { fSyncPoint = on; }
    bool isDiscontinuity() const { return fDiscontinuity; }
    void setDiscontinuity(bool on) { fDiscontinuity = on; }
    bool isPreroll() const { return fPreroll; }
    void setPreroll(bool on) { fPreroll = on; }

    // A type change announced with this sample; none for the usual sample.
    const std::optional<MediaType>& mediaType() const { return fMediaType; }
    void setMediaType(std::optional<MediaType> type) { fMediaType = std::move(type); }

    // Back to a fresh sample: no bytes, no times, no flags (the pool does this on hand-out).
    void reset();

    // A copy outside any pool, for a filter that must change bytes it was given read-only.
    std::shared_ptr<MediaSample> clone() const;

private:
    std::vector<std::uint8_t> fBuffer;
    std::size_t fActualLength = 0;
    REFERENCE_TIME fStart = 0;
    REFERENCE_TIME fStop = 0;
    bool fHasTime = false;
    bool fSyncPoint = false;
    bool fDiscontinuity = false;
    bool fPreroll = false;
    std::optional<MediaType> fMediaType;
};

using SamplePtr = std::shared_ptr<MediaSample>;

} // namespace media
