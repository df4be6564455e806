/*
 * Translates a wave format into the sample spec and channel map that libpulse takes, refusing
 * formats outside the handled integer and float layouts.
 */
#include "platform/media/pulse/PulseFormat.h"

namespace media {

bool pulseSampleSpec(const WaveFormat& format, pa_sample_spec& sampleSpec, pa_channel_map& map)
{
    sampleSpec.rate = format.samplesPerSec;
    sampleSpec.channels = static_cast<std::uint8_t>(format.channels);
    if (format.formatTag == WAVE_FORMAT_PCM && format.isConsistentPcm()) {
        switch (format.bitsPerSample) {
        case 8:
            sampleSpec.format = PA_SAMPLE_U8;
            break;
        case 16:
            sampleSpec.format = PA_SAMPLE_S16LE;
            break;
        case 24:
            sampleSpec.format = PA_SAMPLE_S24LE;
            break;
        default:
            sampleSpec.format = PA_SAMPLE_S32LE;
            break;
        }
    } else if (format.formatTag == WAVE_FORMAT_IEEE_FLOAT && format.bitsPerSample == 32
        && format.blockAlign == format.channels * 4
        && format.avgBytesPerSec == format.samplesPerSec * 4u * format.channels) {
        sampleSpec.format = PA_SAMPLE_FLOAT32LE;
    } else {
        return false;
    }
    // The cast to 8 bits above can wrap, so the original count is tested: 257 channels would
    // otherwise pass as 1.
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&sampleSpec))
        return false;
    // Extending gives counts without a WAVEEX layout a map too, by filling up with auxiliary
    // channels.
    return pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_WAVEEX) != nullptr;
}

} // namespace media
