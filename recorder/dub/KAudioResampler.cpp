/*
 * Keeps one input and one output format and turns each buffer into a newly allocated sample, which
 * is returned even when nothing could be converted.
 */
#include "dub/KAudioResampler.h"

#include <algorithm>

namespace zavrec {

using namespace media;

HRESULT KAudioResampler::setInputFormat(const WaveFormat& format)
{
    if (format.channels == 0 || format.samplesPerSec == 0)
        return E_FAIL;
    fInput = format;
    fInput.extra.clear();
    return S_OK;
}

HRESULT KAudioResampler::setOutputFormat(const WaveFormat& format)
{
    if (format.channels == 0 || format.samplesPerSec == 0)
        return E_FAIL;
    // Only rate and channels are taken over: 24-bit stereo at 48000 Hz is stored as 16-bit stereo
    // at 48000 Hz.
    fOutput = WaveFormat::pcm(format.samplesPerSec, format.channels, 16);
    return S_OK;
}

SamplePtr KAudioResampler::convert(const MediaSample& input)
{
    // Read again after clearInput, so it must view the converter's own storage, not the input.
    std::span<const std::uint8_t> converted;
    if (fWave.setInput(fInput, input.data()))
        fWave.convertTo(fOutput, converted);
    // The converter must not keep a view of bytes that belong to the caller.
    fWave.clearInput();
    auto sample = std::make_shared<MediaSample>(converted.size());
    sample->assign(converted);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (input.getTime(start, stop) == S_OK)
        sample->setTime(start, stop);
    return sample;
}

} // namespace zavrec
