/*
 * Converts 16-bit samples to a rate the movie format knows and writes them out as little-endian
 * bytes. The samples are either copied or sent through one libswresample conversion and a flush,
 * and sampleCount is taken from the result, so it agrees with the data after resampling.
 */
#include "platform/swf/SwfPcmSound.h"

#include "platform/swf/SwfMp3.h"
#include "platform/wmf/FfmpegHolders.h"

#include <stdexcept>

namespace platform::swf {

namespace ff = platform::wmf::ff;

SwfPcmSound SwfPcmSound::fromPcm16(std::span<const std::int16_t> interleaved, int sampleRate, int channels)
{
    if (sampleRate <= 0 || (channels != 1 && channels != 2))
        throw std::invalid_argument("PCM sound with an unusable rate or channel count");
    // The first listed rate not below the input wins: 8000 gives 11025, while 32000 and 48000
    // match none and keep 44100.
    int target = 44100;
    for (int rate : { 5512, 11025, 22050 })
        if (sampleRate <= rate) {
            target = rate;
            break;
        }
    // An eighth of 44100 is 5512.5, so 5513 is the same rate rounded up. The loop would have sent
    // it to 11025; here it is copied unchanged as 5512.
    if (sampleRate == 5513)
        target = 5512;

    std::vector<std::int16_t> samples;
    // Whole frames only: five stereo samples make two frames and the fifth is dropped.
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    if (target == sampleRate || (sampleRate == 5513 && target == 5512)) {
        samples.assign(
            interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    } else {
        AVChannelLayout layout {};
        av_channel_layout_default(&layout, channels);
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(
                &raw, &layout, AV_SAMPLE_FMT_S16, target, &layout, AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr)
                < 0
            || swr_init(raw) < 0) {
            swr_free(&raw);
            throw std::runtime_error("cannot resample the sound");
        }
        ff::Resampler swr(raw);
        const int room = swr_get_out_samples(swr.get(), static_cast<int>(frames)) + 64;
        samples.resize(std::size_t(room) * std::size_t(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
        const auto* in = reinterpret_cast<const std::uint8_t*>(interleaved.data());
        int got = swr_convert(swr.get(), &out, room, &in, static_cast<int>(frames));
        if (got < 0)
            throw std::runtime_error("cannot resample the sound");
        // The resampler holds back some input for its filter, so a second call with null input
        // drains it, writing right behind the frames already produced and into the room they left.
        auto* tail
            = reinterpret_cast<std::uint8_t*>(samples.data() + std::size_t(got) * std::size_t(channels));
        const int flushed = swr_convert(swr.get(), &tail, room - got, nullptr, 0);
        got += std::max(flushed, 0);
        samples.resize(std::size_t(got) * std::size_t(channels));
    }

    SwfPcmSound sound;
    // The dereference relies on swfRateCode knowing each of the four rates target can hold.
    sound.format = { SwfSoundFormat::PcmLittleEndian, *swfRateCode(target), true, channels == 2 };
    sound.sampleCount = static_cast<std::uint32_t>(samples.size() / std::size_t(channels));
    sound.data.reserve(samples.size() * 2);
    for (auto v : samples) {
        sound.data.push_back(static_cast<std::uint8_t>(v));
        sound.data.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    return sound;
}

} // namespace platform::swf
