/*
 * Builds the audio and stream types, tests a type against a pattern during connection, and prints
 * it for people. Unset fields act as wildcards in a pattern.
 */
#include "platform/media/MediaType.h"

#include <sstream>

namespace media {

MediaType MediaType::audio(const WaveFormat& format)
{
    MediaType t;
    t.majorType = MajorType::Audio;
    t.subtype = format.formatTag;
    t.format = format;
    // Other format tags count as variable-size, though the block align is still recorded below.
    t.fixedSizeSamples = format.formatTag == WAVE_FORMAT_PCM || format.formatTag == WAVE_FORMAT_IEEE_FLOAT;
    t.sampleSize = format.blockAlign;
    return t;
}

MediaType MediaType::pcm(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bitsPerSample)
{
    return audio(WaveFormat::pcm(samplesPerSec, channels, bitsPerSample));
}

MediaType MediaType::stream(std::uint32_t containerSubtype)
{
    MediaType t;
    t.majorType = MajorType::Stream;
    t.subtype = containerSubtype;
    t.fixedSizeSamples = false;
    t.sampleSize = 1;
    return t;
}

bool MediaType::isPartial() const
{
    // A stream type is complete with just its container subtype; audio also needs a format.
    if (majorType == MajorType::Any || subtype == 0)
        return true;
    return majorType == MajorType::Audio && !format;
}

bool MediaType::matches(const MediaType& pattern) const
{
    if (pattern.majorType != MajorType::Any && pattern.majorType != majorType)
        return false;
    if (pattern.subtype != 0 && pattern.subtype != subtype)
        return false;
    // The format is compared as a whole, and a type without one fails a pattern that has one.
    // Sample size and the fixed-size flag play no part.
    return !pattern.format || pattern.format == format;
}

std::string MediaType::describe() const
{
    std::ostringstream s;
    switch (majorType) {
    case MajorType::Any:
        s << "any";
        break;
    case MajorType::Audio:
        s << "audio";
        break;
    case MajorType::Stream:
        s << "stream";
        break;
    }
    // The subtype prints as a number: a WAVE stream reads "stream/1".
    s << "/" << subtype;
    if (format)
        s << " " << format->samplesPerSec << " Hz, " << format->channels << " ch, " << format->bitsPerSample
          << " bit";
    return s.str();
}

} // namespace media
