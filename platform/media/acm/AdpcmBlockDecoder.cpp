/*
 * Cuts a stream of bytes into ADPCM blocks and turns each into interleaved 16-bit PCM through an
 * FFmpeg decoder. open() checks the format and sets up the context, frame and packet that all
 * later blocks reuse. convert() decodes whole blocks straight from the caller's bytes and keeps
 * the remainder in fPending, which finish() decodes as a short block or drops. A block that fails
 * ends the call, with the PCM of the blocks before it already in the output.
 */
#include "platform/media/acm/AdpcmBlockDecoder.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "platform/media/acm/AcmResult.h"

namespace media::acm {

namespace {
// A block starts with a 7-byte header for each channel.
constexpr std::size_t kHeaderBytes = 7;
} // namespace

AdpcmBlockDecoder::~AdpcmBlockDecoder() = default;

bool AdpcmBlockDecoder::accepts(const WaveFormat& f)
{
    // The block has to be larger than its headers: more than 7 bytes for mono, more than 14 for
    // stereo.
    return f.formatTag == WAVE_FORMAT_ADPCM && (f.channels == 1 || f.channels == 2) && f.samplesPerSec >= 1000
        && f.samplesPerSec <= 96000 && f.blockAlign > kHeaderBytes * f.channels;
}

std::unique_ptr<AdpcmBlockDecoder> AdpcmBlockDecoder::open(const WaveFormat& f)
{
    if (!accepts(f))
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
    if (!codec)
        return nullptr;
    std::unique_ptr<AdpcmBlockDecoder> decoder(new AdpcmBlockDecoder());
    decoder->fContext.reset(avcodec_alloc_context3(codec));
    decoder->fFrame.reset(av_frame_alloc());
    decoder->fPacket.reset(av_packet_alloc());
    AVCodecContext* c = decoder->fContext.get();
    if (!c || !decoder->fFrame || !decoder->fPacket)
        return nullptr;
    c->sample_rate = static_cast<int>(f.samplesPerSec);
    av_channel_layout_default(&c->ch_layout, f.channels);
    c->block_align = f.blockAlign;
    c->bits_per_coded_sample = 4;
    if (!f.extra.empty()) {
        // The context frees this buffer itself, so it has to come from FFmpeg's allocator, with
        // the zeroed padding its readers expect.
        c->extradata = static_cast<std::uint8_t*>(av_mallocz(f.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata)
            return nullptr;
        std::memcpy(c->extradata, f.extra.data(), f.extra.size());
        c->extradata_size = static_cast<int>(f.extra.size());
    }
    if (avcodec_open2(c, codec, nullptr) < 0)
        return nullptr;
    decoder->fOutput = WaveFormat::pcm(f.samplesPerSec, f.channels, 16);
    decoder->fBlock = f.blockAlign;
    return decoder;
}

HRESULT AdpcmBlockDecoder::decodeBlock(
    const std::uint8_t* block, std::size_t size, std::vector<std::uint8_t>& out)
{
    // The codec reads a little past a packet's end: its bytes are copied with the padding it
    // asks for.
    if (av_new_packet(fPacket.get(), static_cast<int>(size)) < 0)
        return E_OUTOFMEMORY;
    std::memcpy(fPacket->data, block, size);
    const int sent = avcodec_send_packet(fContext.get(), fPacket.get());
    // The decoder keeps its own reference to the data, so the packet is let go here whether or not
    // the send worked.
    av_packet_unref(fPacket.get());
    if (sent < 0)
        return kInvalidFileFormat;
    // Frames are taken until the decoder asks for more input (EAGAIN); the next packet can then be
    // sent.
    for (;;) {
        const int r = avcodec_receive_frame(fContext.get(), fFrame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return kInvalidFileFormat;
        const std::size_t channels = static_cast<std::size_t>(fOutput.channels);
        const std::size_t samples = static_cast<std::size_t>(fFrame->nb_samples);
        const std::size_t at = out.size();
        out.resize(at + samples * channels * 2);
        if (fFrame->format == AV_SAMPLE_FMT_S16) {
            std::memcpy(out.data() + at, fFrame->data[0], samples * channels * 2);
        } else if (fFrame->format == AV_SAMPLE_FMT_S16P) {
            // Planar samples are interleaved: in stereo, sample 3 of channel 1 lands at index 3 *
            // 2 + 1 = 7.
            auto* dst = reinterpret_cast<std::int16_t*>(out.data() + at);
            for (std::size_t i = 0; i < samples; ++i)
                for (std::size_t ch = 0; ch < channels; ++ch)
                    dst[i * channels + ch] = reinterpret_cast<const std::int16_t*>(fFrame->data[ch])[i];
        } else {
            av_frame_unref(fFrame.get());
            return kUnsupportedStream;
        }
        av_frame_unref(fFrame.get());
    }
}

HRESULT AdpcmBlockDecoder::convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
    std::size_t used = 0;
    if (!fPending.empty()) {
        // Completes the waiting block first, to keep the bytes in order: with blocks of 1024 and
        // 1000 bytes waiting, at most 24 are taken.
        const std::size_t take = std::min(fBlock - fPending.size(), in.size());
        fPending.insert(fPending.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(take));
        used = take;
        if (fPending.size() < fBlock)
            return S_OK;
        const HRESULT hr = decodeBlock(fPending.data(), fBlock, out);
        // Cleared before the result is looked at, so a block that failed is not decoded again by
        // the next call.
        fPending.clear();
        if (failed(hr))
            return hr;
    }
    while (in.size() - used >= fBlock) {
        const HRESULT hr = decodeBlock(in.data() + used, fBlock, out);
        if (failed(hr))
            return hr;
        used += fBlock;
    }
    // fPending is empty here and less than a block is left, so it holds fewer than fBlock bytes
    // between calls; the subtraction at the top relies on that.
    fPending.insert(fPending.end(), in.begin() + static_cast<std::ptrdiff_t>(used), in.end());
    return S_OK;
}

HRESULT AdpcmBlockDecoder::finish(std::vector<std::uint8_t>& out)
{
    HRESULT hr = S_OK;
    // A rest no longer than the headers is dropped without an error, up to 14 bytes in stereo; a
    // longer one is decoded at its short size.
    if (fPending.size() > kHeaderBytes * fOutput.channels)
        hr = decodeBlock(fPending.data(), fPending.size(), out);
    fPending.clear();
    return hr;
}

} // namespace media::acm
