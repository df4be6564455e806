#include "platform/swf/SwfSoundDecoder.h"

#include "platform/swf/SwfMp3.h"
#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/WmfError.h"

namespace platform::swf {

namespace ff = platform::wmf::ff;

namespace {

constexpr std::size_t kMaxOutput
    = std::size_t(SwfSoundDecoder::kRate) * SwfSoundDecoder::kChannels * SwfSoundDecoder::kMaxSeconds;

// Resamples whatever comes into the output format; made for the format of the blocks it meets.
class Converter {
public:
    explicit Converter(std::vector<std::int16_t>& out)
        : fOut(out)
    {
    }

    bool add(const std::uint8_t* const* data, int samples, AVSampleFormat format, int rate, int channels)
    {
        // A block in another format than the one before (an MP3 stream whose frames go from
        // stereo to mono) would have the converter read planes the block does not have: what the
        // old one holds is put out, and a new one is made for the block.
        if (fSwr && (format != fFormat || rate != fRate || channels != fChannels)) {
            flush();
            fSwr.reset();
        }
        if (!fSwr) {
            AVChannelLayout in {}, out {};
            av_channel_layout_default(&in, channels);
            av_channel_layout_default(&out, SwfSoundDecoder::kChannels);
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(
                    &raw, &out, AV_SAMPLE_FMT_S16, SwfSoundDecoder::kRate, &in, format, rate, 0, nullptr)
                    < 0
                || swr_init(raw) < 0) {
                swr_free(&raw);
                return false;
            }
            fSwr.reset(raw);
            fFormat = format;
            fRate = rate;
            fChannels = channels;
        }
        return convert(data, samples);
    }

    void flush() { convert(nullptr, 0); }

private:
    bool convert(const std::uint8_t* const* data, int samples)
    {
        if (!fSwr)
            return false;
        const int room = swr_get_out_samples(fSwr.get(), samples);
        if (room <= 0)
            return true;
        const std::size_t at = fOut.size();
        if (at + std::size_t(room) * SwfSoundDecoder::kChannels > kMaxOutput)
            return false;
        fOut.resize(at + std::size_t(room) * SwfSoundDecoder::kChannels);
        auto* target = reinterpret_cast<std::uint8_t*>(fOut.data() + at);
        const int got
            = swr_convert(fSwr.get(), &target, room, const_cast<const std::uint8_t**>(data), samples);
        fOut.resize(at + std::size_t(std::max(got, 0)) * SwfSoundDecoder::kChannels);
        return got >= 0;
    }

    std::vector<std::int16_t>& fOut;
    ff::Resampler fSwr;
    // The block format fSwr was made for.
    AVSampleFormat fFormat = AV_SAMPLE_FMT_NONE;
    int fRate = 0;
    int fChannels = 0;
};

void decodeWithCodec(const SwfSound& sound, Converter& out)
{
    const bool mp3 = sound.format == SwfSoundFormat::Mp3;
    const AVCodec* codec = avcodec_find_decoder(mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_ADPCM_SWF);
    if (!codec)
        return;
    ff::Codec context(avcodec_alloc_context3(codec));
    if (!context)
        return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(sound.data.constData());
    const std::size_t size = static_cast<std::size_t>(sound.data.size());
    context->sample_rate = swfRate(sound.rateCode);
    av_channel_layout_default(&context->ch_layout, sound.stereo ? 2 : 1);
    if (mp3) {
        // MP3 frames carry their own rate, which is what they decode at: the sound record's
        // code is only a hint (and an MP3 made elsewhere may have a rate no code names).
        for (std::size_t pos = 0; pos + 4 <= size; ++pos)
            if (const auto h = SwfMp3::parseHeader({ data + pos, size - pos })) {
                context->sample_rate = h->sampleRate;
                av_channel_layout_uninit(&context->ch_layout);
                av_channel_layout_default(&context->ch_layout, h->channels);
                break;
            }
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return;
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            const bool ok = out.add(frame->extended_data, frame->nb_samples,
                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, frame->ch_layout.nb_channels);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
        return true;
    };
    if (mp3) {
        // One packet a frame; bytes that are no frame are skipped, as a decoder would.
        std::size_t pos = 0;
        while (pos + 4 <= size) {
            const auto h = SwfMp3::parseHeader({ data + pos, size - pos });
            if (!h || h->length > size - pos) {
                ++pos;
                continue;
            }
            if (av_new_packet(packet.get(), static_cast<int>(h->length)) < 0)
                return;
            std::copy(data + pos, data + pos + h->length, packet->data);
            pos += h->length;
            const int rc = avcodec_send_packet(context.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR_INVALIDDATA)
                break;
            if (!drain())
                return;
        }
    } else if (size > 0) {
        if (size > INT32_MAX / 2 || av_new_packet(packet.get(), static_cast<int>(size)) < 0)
            return;
        std::copy(data, data + size, packet->data);
        avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        if (!drain())
            return;
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
}

} // namespace

std::vector<std::int16_t> SwfSoundDecoder::decode(const SwfSound& sound)
{
    std::vector<std::int16_t> pcm;
    try {
        Converter out(pcm);
        const int channels = sound.stereo ? 2 : 1;
        const int rate = swfRate(sound.rateCode);
        const auto* data = reinterpret_cast<const std::uint8_t*>(sound.data.constData());
        const std::size_t size = static_cast<std::size_t>(sound.data.size());
        switch (sound.format) {
        case SwfSoundFormat::PcmLittleEndian:
        case SwfSoundFormat::PcmNativeEndian: {
            // Only whole sample frames, in pieces, so that no second copy of a long sound is made.
            const std::size_t frameBytes = std::size_t(channels) * (sound.sixteenBit ? 2 : 1);
            const std::size_t frames = size / frameBytes;
            constexpr std::size_t kPiece = 8192;
            std::vector<std::int16_t> piece;
            for (std::size_t at = 0; at < frames; at += kPiece) {
                const std::size_t n = std::min(kPiece, frames - at);
                piece.resize(n * std::size_t(channels));
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    const std::size_t b = at * std::size_t(channels) + i;
                    piece[i] = sound.sixteenBit
                        ? static_cast<std::int16_t>(data[2 * b] | data[2 * b + 1] << 8)
                        : static_cast<std::int16_t>((data[b] - 128) << 8);
                }
                const auto* planes = reinterpret_cast<const std::uint8_t*>(piece.data());
                if (!out.add(&planes, static_cast<int>(n), AV_SAMPLE_FMT_S16, rate, channels))
                    break;
            }
            break;
        }
        case SwfSoundFormat::Mp3:
        case SwfSoundFormat::Adpcm:
            decodeWithCodec(sound, out);
            break;
        }
        out.flush();
    } catch (const platform::wmf::WmfError&) {
        // FFmpeg, loaded at its first use, is missing: the movie plays without this sound, as it
        // does when a sound's data cannot be decoded.
        return {};
    }
    return pcm;
}

} // namespace platform::swf
