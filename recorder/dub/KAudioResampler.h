#pragma once

#include "dub/KWave.h"
#include "platform/media/MediaResult.h"
#include "platform/media/MediaSample.h"
#include "platform/media/WaveFormat.h"

namespace zavrec {

// Turns the buffers of one decoded stream into the format the dub path carries, one buffer at
// a time. The stub renderer owns one and resets it at the start of every stream it renders.
class KAudioResampler {
public:
    KAudioResampler() = default;

    KAudioResampler(const KAudioResampler&) = delete;
    KAudioResampler& operator=(const KAudioResampler&) = delete;

    // E_FAIL for a format with no channels or no rate; the format is kept as given otherwise
    // (a format the converter cannot read still makes every conversion come out empty).
    media::HRESULT setInputFormat(const media::WaveFormat& format);
    // E_FAIL for no channels or no rate; otherwise 16-bit PCM with the given channels and rate.
    media::HRESULT setOutputFormat(const media::WaveFormat& format);

    const media::WaveFormat& inputFormat() const { return fInput; }
    const media::WaveFormat& outputFormat() const { return fOutput; }

    // A new sample outside any pool holding the converted bytes, with the input's times (when
    // it has any). Empty when either format cannot be converted.
    media::SamplePtr convert(const media::MediaSample& input);

    // The next conversion starts a new stream.
    void reset() { fWave.reset(); }

private:
    KWave fWave;
    media::WaveFormat fInput { 0, 0, 0, 0, 0, 0, {} };
    media::WaveFormat fOutput { 0, 0, 0, 0, 0, 0, {} };
};

} // namespace zavrec
