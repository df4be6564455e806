#pragma once

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include "platform/media/WaveFormat.h"

namespace media {

// The PulseAudio sample format and channel map of a wave format: integer PCM of 8, 16, 24 or 32
// bits or 32-bit float, little-endian, channels in WAVE order. False for anything else.
bool pulseSampleSpec(const WaveFormat& format, pa_sample_spec& sampleSpec, pa_channel_map& map);

} // namespace media
