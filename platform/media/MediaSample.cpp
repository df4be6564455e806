/*
 * Holds one fixed-size buffer whose valid part is set by a separate length. The size is chosen at
 * construction and these methods never grow it, so longer data is refused.
 */
#include "platform/media/MediaSample.h"

#include <algorithm>

namespace media {

MediaSample::MediaSample(std::size_t capacity)
    : fBuffer(capacity)
{
}

HRESULT MediaSample::setActualLength(std::size_t length)
{
    if (length > fBuffer.size())
        return VFW_E_BUFFER_OVERFLOW;
    fActualLength = length;
    return S_OK;
}

HRESULT MediaSample::assign(std::span<const std::uint8_t> bytes)
{
    // Checked before copying, so a refusal leaves both bytes and length as they were.
    if (bytes.size() > fBuffer.size())
        return VFW_E_BUFFER_OVERFLOW;
    std::copy(bytes.begin(), bytes.end(), fBuffer.begin());
    fActualLength = bytes.size();
    return S_OK;
}

HRESULT MediaSample::getTime(REFERENCE_TIME& start, REFERENCE_TIME& stop) const
{
    // The caller's variables stay untouched on this path.
    if (!fHasTime)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    start = fStart;
    stop = fStop;
    return S_OK;
}

void MediaSample::setTime(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    fStart = start;
    fStop = stop;
    fHasTime = true;
}

void MediaSample::reset()
{
    // Buffer bytes and old times remain in memory; only the length and flags hide them.
    fActualLength = 0;
    fHasTime = false;
    fSyncPoint = false;
    fDiscontinuity = false;
    fPreroll = false;
    fMediaType.reset();
}

std::shared_ptr<MediaSample> MediaSample::clone() const
{
    // Copies the whole buffer, times, flags and any type change.
    return std::make_shared<MediaSample>(*this);
}

} // namespace media
