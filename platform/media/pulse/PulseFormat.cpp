#include "platform/media/pulse/PulseFormat.h"

namespace media {

bool pulseSampleSpec(const WaveFormat& format, pa_sample_spec& spec, pa_channel_map& map)
{
    spec.rate = format.samplesPerSec;
    spec.channels = static_cast<std::uint8_t>(format.channels);
    if (format.formatTag == WAVE_FORMAT_PCM && format.isConsistentPcm()) {
        switch (format.bitsPerSample) {
        case 8:
            spec.format = PA_SAMPLE_U8;
            break;
        case 16:
            spec.format = PA_SAMPLE_S16LE;
            break;
        case 24:
            spec.format = PA_SAMPLE_S24LE;
            break;
        default:
            spec.format = PA_SAMPLE_S32LE;
            break;
        }
    } else if (format.formatTag == WAVE_FORMAT_IEEE_FLOAT && format.bitsPerSample == 32
        && format.blockAlign == format.channels * 4
        && format.avgBytesPerSec == format.samplesPerSec * 4u * format.channels) {
        spec.format = PA_SAMPLE_FLOAT32LE;
    } else {
        return false;
    }
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec))
        return false;
    return pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX) != nullptr;
}

} // namespace media
