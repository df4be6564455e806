#include "platform/wmf/PcmReader.h"

#include "platform/riff/LittleEndian.h"
#include "platform/riff/WavChunks.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/ChannelMix.h"
#include "platform/wmf/FfmpegError.h"
#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::wmf {

namespace {

// FFmpeg plays WAV headers we must refuse: a format block without the bits per sample (taken
// as 8-bit, twice as long as recorded) or an absurd sample rate. A RIFF WAVE file is checked
// here first, with the checks every WAV reader of the system makes; other files (RF64, WMA,
// MP3) are FFmpeg's to judge.
void checkWavHeader(const std::filesystem::path& file)
{
    namespace riff = platform::riff;
    riff::FileSource source;
    if (source.open(file) != 0)
        return;
    const riff::WavChunks found = riff::findWavChunks(source);
    if (found.problem == riff::WavChunks::Problem::NotWave
        || found.problem == riff::WavChunks::Problem::CannotRead)
        return;
    if (!found.ok())
        throw WmfError(WmfError::Kind::NotSupported, file.string() + " has a damaged WAV header");
    riff::le::Reader format(found.format);
    format.skip(2);
    const std::uint16_t channels = format.u16();
    const std::uint32_t rate = format.u32();
    if (channels == 0 || rate < riff::WavChunks::kMinSampleRate || rate > riff::WavChunks::kMaxSampleRate)
        throw WmfError(WmfError::Kind::NotSupported,
            file.string() + " states " + std::to_string(channels) + " channels at " + std::to_string(rate)
                + " Hz: no audio");
}

std::optional<std::int64_t> positiveNumber(const AVDictionary* dict, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(dict, key, nullptr, 0);
    if (!entry || !entry->value || !*entry->value)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(entry->value, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

struct PcmReader::State {
    std::filesystem::path file;
    ff::Input in;
    ff::Codec codec;
    ff::Resampler resampler;
    ff::Frame frame;
    ff::Packet packet;
    int streamIndex = -1;
    std::string container;
    PcmFormat source;
    PcmFormat output;
    bool asf = false;
    std::uint64_t asfDeclaredSize = 0;
    // An ASF file whose header never got its sizes: it ends wherever its writer stopped, its
    // audio with the last whole packet (at this byte; packets start at asfPacketSize steps).
    bool unfinished = false;
    std::int64_t wholePacketsEnd = 0;
    std::int64_t asfPacketSize = 0;

    // Our own files: the writer's lead-in, and the source frames still to drop at the start.
    std::optional<std::int64_t> leadIn;
    std::int64_t skip = 0;
    std::optional<std::int64_t> declaredLength;
    // Source frames the ASF header's play duration gives, for a finished file of another writer.
    std::optional<std::int64_t> headerLength;
    std::int64_t delivered = 0; // source frames passed to the resampler

    // Resampler input format, fixed by the first decoded frame.
    int swrFormat = -1;
    int swrRate = 0;
    int swrChannels = 0;

    std::vector<std::int16_t> pending;
    std::size_t pendingOffset = 0;
    bool draining = false; // the demuxer is at its end, the decoder is being flushed
    bool ended = false;

    void pump();
    void takeFrame(AVFrame* f);
    void convert(const std::uint8_t** data, int frames);
    void finishStream();
    void checkNotCutOff();
    void checkWholeSound() const;
};

PcmReader::PcmReader(const std::filesystem::path& file, std::optional<PcmFormat> output)
    : fState(std::make_unique<State>())
{
    State& s = *fState;
    s.file = file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        const int err = ec ? ec.value() : (std::filesystem::exists(file, ec) ? EISDIR : ENOENT);
        throw WmfError(
            WmfError::Kind::CannotOpen, "cannot open " + file.string() + ": " + std::strerror(err), err);
    }

    // Before FFmpeg sees it: a format chunk claiming 2 GiB would have it allocate that much.
    checkWavHeader(file);

    ff::Options options;
    // Only our three containers, only local files: a file named .wma that is really a
    // playlist, an image or a stream description is never handed to another demuxer.
    options.set("format_whitelist", "wav,asf,mp3");
    options.set("protocol_whitelist", "file");
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw WmfError(WmfError::Kind::CannotOpen, "no memory to open " + file.string());
    const std::string url = "file:" + file.string();
    int rc = avformat_open_input(&raw, url.c_str(), nullptr, options.address());
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        if (rc == AVERROR(ENOENT) || rc == AVERROR(EACCES) || rc == AVERROR(EISDIR))
            throwFfmpegError(WmfError::Kind::CannotOpen, "cannot open " + file.string(), rc);
        throwFfmpegError(WmfError::Kind::NotSupported, file.string() + " is not a WAV, WMA or MP3 file", rc);
    }
    s.in.reset(raw);
    s.container = s.in->iformat->name;
    if (s.container != "wav" && s.container != "asf" && s.container != "mp3")
        throw WmfError(WmfError::Kind::NotSupported, file.string() + " is not a WAV, WMA or MP3 file");
    s.asf = s.container == "asf";

    std::uint64_t asfDuration = 0; // 100-ns units; 0 when the header states none
    if (s.asf) {
        if (const auto info = readAsfHeaderInfo(file)) {
            info->checkReadable(file);
            if (!info->broadcast)
                asfDuration = info->duration();
            s.asfDeclaredSize = info->fileSize;
            s.unfinished = info->fileSize == 0 && !info->broadcast;
            std::error_code sizeError;
            s.wholePacketsEnd = static_cast<std::int64_t>(
                info->wholePacketsEnd(std::filesystem::file_size(file, sizeError)));
            s.asfPacketSize = info->minPacketSize;
        }
    }

    rc = avformat_find_stream_info(s.in.get(), nullptr);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::NotSupported, "cannot read the streams of " + file.string(), rc);
    const AVCodec* decoder = nullptr;
    s.streamIndex = av_find_best_stream(s.in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s.streamIndex < 0 || !decoder)
        throw WmfError(WmfError::Kind::NotSupported, file.string() + " holds no audio that can be decoded");
    for (unsigned i = 0; i < s.in->nb_streams; ++i)
        if (static_cast<int>(i) != s.streamIndex)
            s.in->streams[i]->discard = AVDISCARD_ALL;

    s.codec.reset(avcodec_alloc_context3(decoder));
    if (!s.codec)
        throw WmfError(WmfError::Kind::DecodeFailed, "no memory for the decoder");
    const AVStream* stream = s.in->streams[s.streamIndex];
    rc = avcodec_parameters_to_context(s.codec.get(), stream->codecpar);
    if (rc < 0 || (rc = avcodec_open2(s.codec.get(), decoder, nullptr)) < 0)
        throwFfmpegError(WmfError::Kind::DecodeFailed, "cannot open the decoder for " + file.string(), rc);
    const int channels = s.codec->ch_layout.nb_channels;
    if (s.codec->sample_rate <= 0 || channels <= 0 || channels > 8)
        throw WmfError(
            WmfError::Kind::NotSupported, file.string() + " has no usable sample rate or channel count");
    s.source = { static_cast<std::uint32_t>(s.codec->sample_rate), static_cast<std::uint16_t>(channels) };
    s.output = output.value_or(s.source);
    if (s.output.sampleRate == 0 || s.output.channels == 0 || s.output.channels > 8)
        throw WmfError(WmfError::Kind::NotSupported, "cannot convert to the format asked for");

    if (s.asf && s.codec->codec_id == AV_CODEC_ID_WMAV2) {
        // The decoder swallows the first frame of the stream; our writer put exactly that much
        // silence before the sound, so only a longer lead-in needs dropping here.
        const auto leadIn = positiveNumber(s.in->metadata, WmaWriter::kLeadInAttribute);
        const auto length = positiveNumber(s.in->metadata, WmaWriter::kLengthAttribute);
        if (leadIn && length) {
            s.leadIn = *leadIn;
            // An unfinished file's length attribute is the 0 written with the first header.
            if (!s.unfinished)
                s.declaredLength = length;
        }
    }
    if (s.asf && !s.unfinished && !s.declaredLength)
        s.headerLength = static_cast<std::int64_t>(
            static_cast<long double>(asfDuration) * s.source.sampleRate / 10'000'000);

    s.frame.reset(av_frame_alloc());
    s.packet.reset(av_packet_alloc());
    if (!s.frame || !s.packet)
        throw WmfError(WmfError::Kind::DecodeFailed, "no memory for the decoder buffers");
}

PcmReader::~PcmReader() = default;

PcmFormat PcmReader::sourceFormat() const
{
    return fState->source;
}
PcmFormat PcmReader::format() const
{
    return fState->output;
}
std::string PcmReader::container() const
{
    return fState->container;
}
std::optional<std::int64_t> PcmReader::declaredLength() const
{
    return fState->declaredLength;
}
bool PcmReader::unfinished() const
{
    return fState->unfinished;
}

bool PcmReader::atEnd() const
{
    return fState->ended && fState->pendingOffset >= fState->pending.size();
}

std::size_t PcmReader::readSamples(std::int16_t* out, std::size_t count)
{
    State& s = *fState;
    std::size_t done = 0;
    while (done < count) {
        if (s.pendingOffset < s.pending.size()) {
            const std::size_t n = std::min(count - done, s.pending.size() - s.pendingOffset);
            std::memcpy(out + done, s.pending.data() + s.pendingOffset, n * sizeof(std::int16_t));
            s.pendingOffset += n;
            done += n;
            continue;
        }
        if (s.ended)
            break;
        s.pending.clear();
        s.pendingOffset = 0;
        s.pump();
    }
    return done;
}

void PcmReader::State::pump()
{
    for (;;) {
        int rc = avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0) {
            takeFrame(frame.get());
            av_frame_unref(frame.get());
            return;
        }
        if (rc == AVERROR_EOF) {
            finishStream();
            return;
        }
        if (rc != AVERROR(EAGAIN))
            throwFfmpegError(WmfError::Kind::DecodeFailed, "cannot decode " + file.string(), rc);
        if (draining) { // a decoder that wants input while flushing has nothing more
            finishStream();
            return;
        }
        rc = av_read_frame(in.get(), packet.get());
        // An unfinished file may end inside the packet its writer was writing: its end.
        if (unfinished && (rc < 0 || (packet->pos >= 0 && packet->pos + asfPacketSize > wholePacketsEnd))) {
            if (rc >= 0)
                av_packet_unref(packet.get());
            rc = AVERROR_EOF;
        }
        if (rc == AVERROR_EOF) {
            draining = true;
            rc = avcodec_send_packet(codec.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF)
                throwFfmpegError(
                    WmfError::Kind::DecodeFailed, "cannot decode the end of " + file.string(), rc);
            continue;
        }
        if (rc < 0) {
            checkNotCutOff();
            throwFfmpegError(WmfError::Kind::DecodeFailed, "cannot read " + file.string(), rc);
        }
        if (packet->stream_index == streamIndex) {
            // A WAV file cut inside a sample frame ends on part of one: the whole frames before
            // it are the audio, as every WAV reader of the system takes them.
            const int blockAlign = codec->block_align;
            if (container == "wav" && blockAlign > 0 && packet->size % blockAlign != 0)
                packet->size -= packet->size % blockAlign;
            rc = packet->size > 0 ? avcodec_send_packet(codec.get(), packet.get()) : 0;
        } else {
            rc = 0;
        }
        av_packet_unref(packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN))
            throwFfmpegError(
                WmfError::Kind::DecodeFailed, "the audio data of " + file.string() + " is damaged", rc);
    }
}

void PcmReader::State::takeFrame(AVFrame* f)
{
    const int channels = f->ch_layout.nb_channels;
    if (swrFormat < 0) {
        AVChannelLayout inLayout {};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, channels);
        else
            av_channel_layout_copy(&inLayout, &f->ch_layout);
        AVChannelLayout outLayout {};
        av_channel_layout_default(&outLayout, output.channels);
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, static_cast<int>(output.sampleRate),
            &inLayout, static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        resampler.reset(raw);
        if (rc >= 0)
            rc = setPlainChannelMix(resampler.get(), channels, static_cast<int>(output.channels));
        if (rc < 0 || (rc = swr_init(resampler.get())) < 0)
            throwFfmpegError(
                WmfError::Kind::DecodeFailed, "cannot convert the samples of " + file.string(), rc);
        swrFormat = f->format;
        swrRate = f->sample_rate;
        swrChannels = channels;
    } else if (f->format != swrFormat || f->sample_rate != swrRate || channels != swrChannels) {
        throw WmfError(WmfError::Kind::DecodeFailed, "the audio format changes inside " + file.string());
    }

    if (leadIn) {
        // The decoder swallowed one frame, the size of this first one it hands out; only a
        // longer lead-in is left to drop.
        skip = std::max<std::int64_t>(0, *leadIn - f->nb_samples);
        leadIn.reset();
    }
    std::int64_t first = 0;
    std::int64_t count = f->nb_samples;
    if (skip > 0) {
        const std::int64_t dropped = std::min(skip, count);
        skip -= dropped;
        first = dropped;
        count -= dropped;
    }
    if (declaredLength)
        count = std::clamp<std::int64_t>(*declaredLength - delivered, 0, count);
    if (count <= 0)
        return;

    const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
    const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format))) {
        if (channels > AV_NUM_DATA_POINTERS)
            throw WmfError(WmfError::Kind::NotSupported, file.string() + " has too many channels");
        for (int c = 0; c < channels; ++c)
            planes[c] = f->extended_data[c] + first * bytesPerSample;
    } else {
        planes[0] = f->extended_data[0] + first * bytesPerSample * channels;
    }
    convert(planes, static_cast<int>(count));
    delivered += count;
}

void PcmReader::State::convert(const std::uint8_t** data, int frames)
{
    const int room = swr_get_out_samples(resampler.get(), frames);
    if (room < 0)
        throwFfmpegError(
            WmfError::Kind::DecodeFailed, "cannot convert the samples of " + file.string(), room);
    if (room == 0)
        return;
    const std::size_t base = pending.size();
    pending.resize(base + static_cast<std::size_t>(room) * output.channels);
    auto* target = reinterpret_cast<std::uint8_t*>(pending.data() + base);
    const int got = swr_convert(resampler.get(), &target, room, data, frames);
    if (got < 0)
        throwFfmpegError(WmfError::Kind::DecodeFailed, "cannot convert the samples of " + file.string(), got);
    pending.resize(base + static_cast<std::size_t>(got) * output.channels);
}

void PcmReader::State::checkNotCutOff()
{
    std::error_code ec;
    if (asf && asfDeclaredSize != 0 && std::filesystem::file_size(file, ec) < asfDeclaredSize)
        throw WmfError(
            WmfError::Kind::Truncated, file.string() + " is cut off: it ends before its header says");
}

void PcmReader::State::checkWholeSound() const
{
    if (declaredLength && delivered < *declaredLength)
        throw WmfError(WmfError::Kind::Truncated,
            file.string() + " ends " + std::to_string(*declaredLength - delivered)
                + " samples before the length it declares");
    // Packets that turn to noise read as the end of the file: a file of another writer is only
    // whole when its sound reaches about as far as its header says. The decoder keeps back a
    // frame or two at the start; a quarter of a second, or a twentieth, is more than any writer
    // leaves out.
    if (headerLength) {
        const std::int64_t allowed = std::max<std::int64_t>(source.sampleRate / 4, *headerLength / 20);
        if (*headerLength - delivered > allowed)
            throw WmfError(WmfError::Kind::Truncated,
                file.string() + " gives " + std::to_string(delivered) + " of the "
                    + std::to_string(*headerLength)
                    + " samples its header declares: the rest does not decode");
    }
    // A WMA or MP3 file is packets of sound: one whose packets give none at all is damaged (a
    // WAV file without samples is an empty recording, and so is one of our WMA files that says
    // it holds none).
    const bool emptyByDeclaration
        = container == "wav" || (declaredLength && *declaredLength == 0) || unfinished;
    if (delivered == 0 && !emptyByDeclaration)
        throw WmfError(WmfError::Kind::DecodeFailed, file.string() + " holds no sound that decodes");
}

void PcmReader::State::finishStream()
{
    checkNotCutOff();
    checkWholeSound();
    if (resampler)
        convert(nullptr, 0);
    ended = true;
}

} // namespace platform::wmf
