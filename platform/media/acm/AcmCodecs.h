#pragma once

namespace media::acm {

// Friendly names of the codec filters in the "audio compressor" category, as the system's
// ACM codecs are known by.
inline constexpr const char* kMsAdpcmName = "Microsoft ADPCM";
inline constexpr const char* kPcmName = "PCM";

// Adds both codec filters to the filter catalog; later calls change nothing (an entry taken
// out of the catalog stays out).
void registerAcmCodecs();

} // namespace media::acm
