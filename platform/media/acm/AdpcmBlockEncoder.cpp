/*
 * Gathers 16-bit PCM into pieces of exactly one codec frame and encodes each into one ADPCM block
 * size. openContext() sets up the codec for both formatFor(), which only describes the output, and
 * open(), which keeps a context for encoding. convert() encodes whole pieces straight from the
 * input and leaves the rest in fPending; finish() pads that rest with zeros. One frame and one
 * packet are reused for all blocks.
 */
#include "platform/media/acm/AdpcmBlockEncoder.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/media/acm/AcmResult.h"

namespace media::acm {

namespace {

// Gives a context that is already open, or null. formatFor() and open() both go through it, so the
// format announced and the blocks produced come from the same settings.
platform::wmf::ff::Codec openContext(std::uint32_t samplesPerSec, std::uint16_t channels)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_MS);
    if (!codec || channels < 1 || channels > 2 || samplesPerSec < 1000 || samplesPerSec > 96000)
        return nullptr;
    platform::wmf::ff::Codec context(avcodec_alloc_context3(codec));
    if (!context)
        return nullptr;
    context->sample_rate = static_cast<int>(samplesPerSec);
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, channels);
    // The block size is the codec's option, not block_align, which it sets from it.
    const std::uint16_t block = AdpcmBlockEncoder::blockAlignFor(samplesPerSec, channels);
    if (av_opt_set_int(context->priv_data, "block_size", block, 0) < 0)
        return nullptr;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    // formatFor() divides by frame_size and open() sizes its PCM pieces with it, so it must be
    // positive. The block size is compared because blockAlignFor() has already told callers what
    // to expect.
    if (context->frame_size <= 0 || context->block_align != block)
        return nullptr;
    return context;
}

} // namespace

AdpcmBlockEncoder::~AdpcmBlockEncoder() = default;

std::uint16_t AdpcmBlockEncoder::blockAlignFor(std::uint32_t samplesPerSec, std::uint16_t channels)
{
    // 22050 Hz still falls in the middle step, so stereo there gives 512 * 2 = 1024 bytes. The
    // largest result is 2048, well within 16 bits.
    const std::uint16_t perChannel = samplesPerSec <= 11025 ? 256 : samplesPerSec <= 22050 ? 512 : 1024;
    return static_cast<std::uint16_t>(perChannel * channels);
}

std::optional<WaveFormat> AdpcmBlockEncoder::formatFor(std::uint32_t samplesPerSec, std::uint16_t channels)
{
    const platform::wmf::ff::Codec context = openContext(samplesPerSec, channels);
    if (!context)
        return std::nullopt;
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_ADPCM;
    f.channels = channels;
    f.samplesPerSec = samplesPerSec;
    // For 22050 Hz mono this is 512 with 1012 samples a block, so the byte rate below comes to
    // 22050 * 512 / 1012 = 11155, rounded down.
    f.blockAlign = static_cast<std::uint16_t>(context->block_align);
    f.bitsPerSample = 4;
    // The bytes the blocks take a second; FFmpeg's own figure for this is wrong, so it is
    // worked out from the block: rate * block size / samples a block.
    f.avgBytesPerSec = static_cast<std::uint32_t>(
        std::uint64_t(samplesPerSec) * f.blockAlign / static_cast<std::uint64_t>(context->frame_size));
    // Samples a block, the number of coefficient pairs and the pairs: what decoders expect.
    if (context->extradata && context->extradata_size > 0)
        f.extra.assign(context->extradata, context->extradata + context->extradata_size);
    return f;
}

std::unique_ptr<AdpcmBlockEncoder> AdpcmBlockEncoder::open(const WaveFormat& pcm)
{
    if (!pcm.isConsistentPcm() || pcm.bitsPerSample != 16)
        return nullptr;
    const std::optional<WaveFormat> out = formatFor(pcm.samplesPerSec, pcm.channels);
    if (!out)
        return nullptr;
    std::unique_ptr<AdpcmBlockEncoder> encoder(new AdpcmBlockEncoder());
    encoder->fContext = openContext(pcm.samplesPerSec, pcm.channels);
    encoder->fFrame.reset(av_frame_alloc());
    encoder->fPacket.reset(av_packet_alloc());
    if (!encoder->fContext || !encoder->fFrame || !encoder->fPacket)
        return nullptr;
    encoder->fOutput = *out;
    AVFrame* frame = encoder->fFrame.get();
    // av_frame_get_buffer() works out its allocation from the sample count, format and channel
    // layout, so all three are set before it is called.
    frame->nb_samples = encoder->fContext->frame_size;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = encoder->fContext->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder->fContext->ch_layout) < 0
        || av_frame_get_buffer(frame, 0) < 0)
        return nullptr;
    // The PCM blockAlign is the size of one sample frame: 1012 samples of mono at 2 bytes make
    // 2024 bytes.
    encoder->fFrameBytes = static_cast<std::size_t>(encoder->fContext->frame_size) * pcm.blockAlign;
    return encoder;
}

// Reads exactly fFrameBytes from `samples`, so callers pass full pieces only.
HRESULT AdpcmBlockEncoder::encodeBlock(const std::uint8_t* samples, std::vector<std::uint8_t>& out)
{
    // The encoder may still hold a reference to the previous block's samples; the frame then gets
    // a buffer of its own before it is overwritten.
    if (av_frame_make_writable(fFrame.get()) < 0)
        return E_OUTOFMEMORY;
    std::memcpy(fFrame->data[0], samples, fFrameBytes);
    if (avcodec_send_frame(fContext.get(), fFrame.get()) < 0)
        return E_FAIL;
    // Empties the encoder after each frame, so that it can take the next one.
    for (;;) {
        const int r = avcodec_receive_packet(fContext.get(), fPacket.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return E_FAIL;
        out.insert(out.end(), fPacket->data, fPacket->data + fPacket->size);
        av_packet_unref(fPacket.get());
    }
}

HRESULT AdpcmBlockEncoder::convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
    std::size_t used = 0;
    // Whole blocks straight from the input; only a broken block waits in fPending.
    if (!fPending.empty()) {
        const std::size_t take = std::min(fFrameBytes - fPending.size(), in.size());
        fPending.insert(fPending.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(take));
        used = take;
        if (fPending.size() < fFrameBytes)
            return S_OK;
        const HRESULT hr = encodeBlock(fPending.data(), out);
        // Emptied even when encoding failed, so the same piece is not sent twice.
        fPending.clear();
        if (failed(hr))
            return hr;
    }
    while (in.size() - used >= fFrameBytes) {
        const HRESULT hr = encodeBlock(in.data() + used, out);
        if (failed(hr))
            return hr;
        used += fFrameBytes;
    }
    // Less than one piece is left at this point, which keeps fPending shorter than fFrameBytes
    // between calls.
    fPending.insert(fPending.end(), in.begin() + static_cast<std::ptrdiff_t>(used), in.end());
    return S_OK;
}

HRESULT AdpcmBlockEncoder::finish(std::vector<std::uint8_t>& out)
{
    // Input that ended on a block boundary, or never came, gets no extra block of silence.
    if (fPending.empty())
        return S_OK;
    // Zero is silence in signed 16-bit PCM. With pieces of 2024 bytes, a rest of 100 gets 1924
    // zero bytes.
    fPending.resize(fFrameBytes, 0);
    const HRESULT hr = encodeBlock(fPending.data(), out);
    fPending.clear();
    return hr;
}

} // namespace media::acm
