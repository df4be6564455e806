/*
 * Turns 16-bit PCM into MP3 through one libmp3lame encoder per stream, called through the function
 * pointers of a shared LameRuntime. The configuration record is translated into encoder settings
 * once, at creation, which also fixes the chunk and buffer sizes the caller must keep to. After
 * that come encode calls, one successful flush, close, and writeInfoTag if the stream asked for
 * the Info frame. The flushed and closed flags enforce that order, and the encoder lives until the
 * stream is destroyed because the Info frame is taken from it last.
 */
#include "platform/lame/LameEncStream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Output frames handed over per chunk: large enough that callers make few calls, small enough
// that a chunk's buffers stay a few kilobytes.
constexpr int kFramesPerChunk = 8;

// libmp3lame's own bound for one encode call: 1.25 bytes per input sample plus 7200.
std::uint32_t outputBound(std::uint64_t samplesPerChannel, std::uint32_t inRate, std::uint32_t outRate)
{
    // Upsampling multiplies the frames that one input sample produces.
    const std::uint64_t scale = (outRate > inRate && inRate > 0) ? (outRate + inRate - 1) / inRate : 1;
    // For 9216 samples at equal rates this gives 11520 + 7200 = 18720 bytes. The scale is rounded
    // up: from 16000 to 44100 Hz it is 3, not 2.76.
    return static_cast<std::uint32_t>(samplesPerChannel * scale * 5 / 4 + 7200);
}

// On libmp3lame's scale 0 is the slowest and best and 9 the fastest; presets without a case of
// their own, LQP_NOPRESET among them, get 5.
int qualityOf(std::int32_t preset)
{
    switch (preset) {
    case LQP_LOW_QUALITY:
        return 7;
    case LQP_HIGH_QUALITY:
    case LQP_VERYHIGH_QUALITY:
        // LAME's recommended "high" setting; the slower settings gain next to nothing for speech.
        return 2;
    default:
        return 5;
    }
}

int vbrModeOf(std::int32_t method)
{
    switch (method) {
    case VBR_METHOD_OLD:
        return lame_values::vbr_rh;
    case VBR_METHOD_ABR:
        return lame_values::vbr_abr;
    // Covers the default, new and MTRH methods, and also VBR_METHOD_NONE, since this is asked only
    // when VBR is enabled.
    default:
        return lame_values::vbr_mtrh;
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The size of an ID3v2 tag at the start of the file, which the Info frame follows.
long id3v2Size(std::FILE* file)
{
    std::array<unsigned char, 10> header {};
    // A file too short for a tag header has no tag, so the offset is 0.
    if (std::fseek(file, 0, SEEK_SET) != 0
        || std::fread(header.data(), 1, header.size(), file) != header.size())
        return 0;
    if (std::memcmp(header.data(), "ID3", 3) != 0)
        return 0;
    // The size is stored as four bytes of 7 bits each, highest first: 00 00 02 01 means 2 * 128 +
    // 1 = 257, and with the 10-byte header the frame starts at 267. A footer, flagged by 0x10,
    // adds 10 more.
    long size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (header[i] & 0x7f);
    const bool footer = header[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

LameEncStream::LameEncStream(const LameRuntime& runtime, LameRuntime::Handle encoder)
    : fRuntime(runtime)
    , fEncoder(encoder)
{
}

LameEncStream::~LameEncStream()
{
    fRuntime.close(fEncoder);
}

BE_ERR LameEncStream::create(const LameRuntime& runtime, const BE_CONFIG& config, LameEncStream*& stream)
{
    stream = nullptr;
    if (config.dwConfig != BE_CONFIG_LAME)
        return BE_ERR_INVALID_FORMAT;
    // A longer record is accepted, since only the fields known here are read.
    if (config.dwStructVersion < 1 || config.dwStructSize < sizeof(BE_CONFIG))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config.dwSampleRate == 0 || config.nMode < BE_MP3_MODE_STEREO || config.nMode > BE_MP3_MODE_MONO)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    LameRuntime::Handle encoder = runtime.init();
    if (!encoder)
        return BE_ERR_NO_MORE_HANDLES;
    // From here on the stream owns the encoder, so each early return below also closes it.
    std::unique_ptr<LameEncStream> s(new LameEncStream(runtime, encoder));
    s->fChannels = config.nMode == BE_MP3_MODE_MONO ? 1 : 2;
    s->fWantsInfoTag = config.bWriteVBRHeader != 0;

    runtime.setInSamplerate(encoder, static_cast<int>(config.dwSampleRate));
    runtime.setOutSamplerate(encoder, static_cast<int>(config.dwReSampleRate));
    runtime.setNumChannels(encoder, s->fChannels);
    runtime.setMode(encoder, config.nMode);
    if (config.bEnableVBR) {
        // A non-zero average rate selects ABR whatever nVbrMethod says.
        const int mode = config.dwVbrAbr_bps > 0 ? lame_values::vbr_abr : vbrModeOf(config.nVbrMethod);
        runtime.setVBR(encoder, mode);
        runtime.setVBRQuality(encoder, static_cast<float>(std::clamp(config.nVBRQuality, 0, 9)));
        // Zero means unspecified, so the encoder's own limit stays in force.
        if (config.dwBitrate)
            runtime.setVBRMinBitrateKbps(encoder, static_cast<int>(config.dwBitrate));
        if (config.dwMaxBitrate)
            runtime.setVBRMaxBitrateKbps(encoder, static_cast<int>(config.dwMaxBitrate));
        if (mode == lame_values::vbr_abr)
            runtime.setVBRMeanBitrateKbps(encoder, static_cast<int>(config.dwVbrAbr_bps / 1000));
    } else {
        runtime.setVBR(encoder, lame_values::vbr_off);
        runtime.setBrate(encoder, static_cast<int>(config.dwBitrate));
    }
    runtime.setQuality(encoder, qualityOf(config.nPreset));
    runtime.setErrorProtection(encoder, config.bCRC != 0);
    runtime.setOriginal(encoder, config.bOriginal != 0);
    runtime.setCopyright(encoder, config.bCopyright != 0);
    runtime.setExtension(encoder, config.bPrivate != 0);
    runtime.setBWriteVbrTag(encoder, s->fWantsInfoTag);
    runtime.setDisableReservoir(encoder, config.bNoRes != 0);
    runtime.setStrictISO(encoder, config.bStrictIso != 0);
    // Must follow all the setters, which it checks and turns into working parameters. The frame
    // size is read only afterwards because it depends on the MPEG version chosen here.
    if (runtime.initParams(encoder) < 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    const int frameSize = runtime.getFramesize(encoder);
    if (frameSize <= 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const std::uint32_t perChannel = static_cast<std::uint32_t>(frameSize) * kFramesPerChunk;
    // The count covers all channels: with frames of 1152 samples, 8 frames are 9216 per channel
    // and 18432 for two channels.
    s->fSamplesPerChunk = perChannel * static_cast<std::uint32_t>(s->fChannels);
    s->fBufferSize = outputBound(
        perChannel, config.dwSampleRate, config.dwReSampleRate ? config.dwReSampleRate : config.dwSampleRate);
    stream = s.release();
    return BE_ERR_SUCCESSFUL;
}

BE_ERR LameEncStream::encode(
    std::uint32_t samples, const std::int16_t* pcm, std::uint8_t* out, std::uint32_t& written)
{
    written = 0;
    if (fFlushed || fClosed)
        return BE_ERR_INVALID_HANDLE;
    if (samples == 0)
        return BE_ERR_SUCCESSFUL;
    // An odd count would split a left/right pair, and more than one chunk would exceed what the
    // output buffer was sized for.
    if (!pcm || !out || samples % static_cast<std::uint32_t>(fChannels) != 0 || samples > fSamplesPerChunk)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    const int perChannel = static_cast<int>(samples) / fChannels;
    // The C interface passes no buffer length, so out must hold at least bufferSize() bytes.
    const int capacity = static_cast<int>(fBufferSize);
    const int result = fChannels == 1
        ? fRuntime.encodeBuffer(fEncoder, pcm, pcm, perChannel, out, capacity)
        // libmp3lame does not write to the samples; its prototype merely lacks the const.
        : fRuntime.encodeBufferInterleaved(fEncoder, const_cast<short*>(pcm), perChannel, out, capacity);
    if (result == -1)
        return BE_ERR_BUFFER_TOO_SMALL;
    if (result < 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // Zero bytes is a normal success: the encoder keeps samples back until it can complete a
    // frame.
    written = static_cast<std::uint32_t>(result);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR LameEncStream::flush(std::uint8_t* out, std::uint32_t& written)
{
    written = 0;
    if (fFlushed || fClosed)
        return BE_ERR_INVALID_HANDLE;
    if (!out)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int result = fRuntime.encodeFlush(fEncoder, out, static_cast<int>(fBufferSize));
    if (result < 0)
        return result == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    // Set only on success, so a failed flush can be tried again, and closing after a failure frees
    // the stream instead of keeping it for the Info frame.
    fFlushed = true;
    written = static_cast<std::uint32_t>(result);
    return BE_ERR_SUCCESSFUL;
}

bool LameEncStream::close()
{
    fClosed = true;
    return fFlushed && fWantsInfoTag;
}

BE_ERR LameEncStream::writeInfoTag(const char* fileName)
{
    if (!fileName || !fFlushed || !fWantsInfoTag)
        return BE_ERR_SUCCESSFUL;
    // The largest MPEG audio frame (layer III, 320 kbit/s at 32 kHz, padded) is 1441 bytes.
    std::array<unsigned char, 2880> frame {};
    // The frame describes the whole stream, so it is complete only after the flush.
    const std::size_t size = fRuntime.getLametagFrame(fEncoder, frame.data(), frame.size());
    if (size == 0)
        return BE_ERR_SUCCESSFUL; // no room for the frame at this bit rate: a plain CBR stream
    // When the array is too small, libmp3lame answers the size it needs and copies nothing.
    if (size > frame.size())
        return BE_ERR_BUFFER_TOO_SMALL;

    // This mode overwrites in place without truncating the music, and fails if the file does not
    // exist.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "r+b"));
    if (!file)
        return BE_ERR_CANNOT_WRITE;
    // The encoder reserved the frame as the first of the stream, right after any ID3v2 tag.
    const long offset = id3v2Size(file.get());
    // Besides positioning, the seek is required by C between reading and writing on the same
    // stream.
    if (std::fseek(file.get(), offset, SEEK_SET) != 0
        || std::fwrite(frame.data(), 1, size, file.get()) != size)
        return BE_ERR_CANNOT_WRITE;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. Releasing
    // the pointer keeps FileCloser, which drops the result, from closing twice.
    if (std::fclose(file.release()) != 0)
        return BE_ERR_CANNOT_WRITE;
    return BE_ERR_SUCCESSFUL;
}
