/*
 * Copies the audio and video packets of an ASF file into a new ASF file, with the metadata and
 * chapters, while decoding the audio on the side as a check. The source is checked first, by its
 * own header and then by FFmpeg, and the target is opened only after the streams have been
 * accepted. Each packet kept then passes through the loop in copy(): decoded if it is audio,
 * trimmed to the declared end, rescaled and written. The decoded samples are only counted; the
 * bytes written are the source's own. Failures are thrown, and removing a partial target is left
 * to the caller.
 */
#include "platform/wmf/WmaPacketCopier.h"

#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/FfmpegError.h"
#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/WmfError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::wmf {

namespace {

// Runs before FFmpeg touches the source, so a missing or foreign file gets its own kind of error.
// infoOut may be null; it is filled only after the checks have passed.
void checkSource(const std::filesystem::path& source, AsfHeaderInfo* infoOut)
{
    std::error_code ec;
    // The error_code overload does not throw: a missing file, a folder and a failed lookup all
    // come out as false and are reported as ENOENT.
    if (!std::filesystem::is_regular_file(source, ec))
        throw WmfError(WmfError::Kind::CannotOpen, "cannot open " + source.string(), ENOENT);
    const auto info = readAsfHeaderInfo(source);
    if (!info)
        throw WmfError(WmfError::Kind::NotSupported, source.string() + " is not a WMA (ASF) file");
    info->checkReadable(source);
    if (infoOut)
        *infoOut = *info;
}

ff::Input openAsf(const std::filesystem::path& source)
{
    ff::Options options;
    // Without the whitelists FFmpeg would pick a demuxer by the content and could follow other
    // protocols; here only ASF from a local file is accepted.
    options.set("format_whitelist", "asf");
    options.set("protocol_whitelist", "file");
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw WmfError(WmfError::Kind::CannotOpen, "no memory to open " + source.string());
    // The prefix keeps a name that contains a colon from being taken for a protocol.
    const std::string url = "file:" + source.string();
    // On failure avformat_open_input frees the context itself, so raw goes to its holder only
    // after success; freeing it on the error path would free it twice.
    int rc = avformat_open_input(&raw, url.c_str(), nullptr, options.address());
    if (rc < 0)
        throwFfmpegError(
            WmfError::Kind::NotSupported, "cannot open " + source.string() + " as a WMA file", rc);
    ff::Input in(raw);
    rc = avformat_find_stream_info(in.get(), nullptr);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::NotSupported, "cannot read the streams of " + source.string(), rc);
    return in;
}

// A decoder for an audio stream, opened on the stream's own description: a header whose
// channels or block size disagree with its codec data is refused before anything is copied.
ff::Codec openDecoder(const AVStream& stream, const std::filesystem::path& source)
{
    const AVCodecParameters& par = *stream.codecpar;
    if (par.ch_layout.nb_channels < 1 || par.block_align <= 0 || par.sample_rate <= 0)
        throw WmfError(WmfError::Kind::NotSupported,
            source.string() + " describes its audio with " + std::to_string(par.ch_layout.nb_channels)
                + " channels, block size " + std::to_string(par.block_align));
    const AVCodec* decoder = avcodec_find_decoder(par.codec_id);
    ff::Codec codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    // The order matters: without a decoder or memory for a context codec is null, and the test
    // stops before the calls that would use it.
    if (!codec || avcodec_parameters_to_context(codec.get(), &par) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        throw WmfError(WmfError::Kind::NotSupported, source.string() + " holds audio that cannot be decoded");
    return codec;
}

// Decodes one packet of a stream being copied; a packet that does not decode makes the copy
// useless, so it fails here instead of ending as a file no player reads.
std::int64_t decodePacket(
    AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, const std::filesystem::path& source)
{
    // A null packet tells the decoder that the input is over and makes it give out the frames it
    // still holds. After that it takes no more packets.
    int rc = avcodec_send_packet(&codec, packet);
    if (rc < 0 && rc != AVERROR_EOF)
        throwFfmpegError(
            WmfError::Kind::DecodeFailed, "the audio of " + source.string() + " does not decode", rc);
    std::int64_t samples = 0;
    // One packet may yield no frame, one or several. The loop ends with EAGAIN when the decoder
    // wants more input, or with EOF once it is drained; other codes are failures.
    while ((rc = avcodec_receive_frame(&codec, &frame)) >= 0) {
        samples += frame.nb_samples;
        av_frame_unref(&frame);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        throwFfmpegError(
            WmfError::Kind::DecodeFailed, "the audio of " + source.string() + " does not decode", rc);
    return samples;
}

} // namespace

// Takes the value from the header alone; no stream is opened or decoded for it.
std::uint64_t WmaPacketCopier::declaredDuration(const std::filesystem::path& source)
{
    AsfHeaderInfo info;
    checkSource(source, &info);
    return info.duration();
}

WmaPacketCopier::Result WmaPacketCopier::copy(const std::filesystem::path& source,
    const std::filesystem::path& target, const Trace& trace, const std::string& title)
{
    // Calling an empty std::function throws, so the trace is tested on each call.
    auto say = [&](const std::string& line) {
        if (trace)
            trace(line);
    };
    AsfHeaderInfo info;
    checkSource(source, &info);
    say("open reader " + source.string());
    ff::Input in = openAsf(source);

    const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
    AVFormatContext* rawOut = nullptr;
    int rc = avformat_alloc_output_context2(&rawOut, asf, nullptr, nullptr);
    if (rc < 0 || !rawOut)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot set up the ASF muxer", rc);
    ff::Output out(rawOut);

    // Streams: audio and video are copied, anything else (script commands, ...) is left out.
    Result result;
    // Maps source stream numbers to target ones, with -1 for a stream left out. Audio, script,
    // video gives 0, -1, 1.
    std::vector<int> outIndex(in->nb_streams, -1);
    std::vector<ff::Codec> decoders(in->nb_streams);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* st = in->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO)
            continue;
        // Only audio gets a decoder; the entry of a video stream stays null, which the loop below
        // takes as "copy unchecked".
        if (type == AVMEDIA_TYPE_AUDIO)
            decoders[i] = openDecoder(*st, source);
        AVStream* os = avformat_new_stream(out.get(), nullptr);
        if (!os)
            throw WmfError(WmfError::Kind::WriteFailed, "no memory for a stream");
        rc = avcodec_parameters_copy(os->codecpar, st->codecpar);
        if (rc < 0)
            throwFfmpegError(WmfError::Kind::WriteFailed, "cannot copy the stream description", rc);
        // With the tag at 0 the muxer chooses the one that suits the codec in its own format.
        os->codecpar->codec_tag = 0;
        os->time_base = st->time_base;
        av_dict_copy(&os->metadata, st->metadata, 0);
        outIndex[i] = os->index;
        say(std::string("stream ") + std::to_string(os->index + 1)
            + (type == AVMEDIA_TYPE_AUDIO ? " auds" : " vids"));
        ++result.streams;
    }
    if (result.streams == 0)
        throw WmfError(WmfError::Kind::NotSupported, source.string() + " holds no audio or video stream");

    say("attributes");
    av_dict_copy(&out->metadata, in->metadata, 0);
    // FFmpeg names the writing library itself; the source's name for it would be stale.
    av_dict_set(&out->metadata, "encoder", nullptr, 0);
    if (!title.empty())
        av_dict_set(&out->metadata, "title", title.c_str(), 0);

    say("markers");
    for (unsigned i = 0; i < in->nb_chapters; ++i) {
        const AVChapter* from = in->chapters[i];
        // The output context frees its chapters with FFmpeg's own functions, so they must come
        // from av_mallocz and not from new.
        auto* to = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!to)
            throw WmfError(WmfError::Kind::WriteFailed, "no memory for a marker");
        to->id = from->id;
        to->time_base = from->time_base;
        to->start = from->start;
        to->end = from->end;
        av_dict_copy(&to->metadata, from->metadata, 0);
        av_dynarray_add(&out->chapters, reinterpret_cast<int*>(&out->nb_chapters), to);
        // When it cannot grow the array, av_dynarray_add frees it and sets the pointer to null.
        // The new chapter is then in no list and has to be freed here.
        if (!out->chapters) {
            av_dict_free(&to->metadata);
            av_free(to);
            out->nb_chapters = 0;
            throw WmfError(WmfError::Kind::WriteFailed, "no memory for the markers");
        }
    }

    const std::string url = "file:" + target.string();
    rc = avio_open(&out->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot create " + target.string(), rc);
    // Sample times stay as they are, a lead-in before 0 included.
    out->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    say("begin writing " + target.string());
    // The streams, metadata and chapters must be complete by now, as the header is made from them.
    // The muxer may also replace the streams' time bases here, so packets are rescaled to the base
    // found afterwards.
    rc = avformat_write_header(out.get(), nullptr);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot write the WMA header", rc);

    say("copy samples");
    ff::Packet packet(av_packet_alloc());
    if (!packet)
        throw WmfError(WmfError::Kind::WriteFailed, "no memory for a packet");
    ff::Frame frame(av_frame_alloc());
    if (!frame)
        throw WmfError(WmfError::Kind::WriteFailed, "no memory for a frame");
    std::int64_t decodedSamples = 0;
    std::int64_t end = 0;
    const AVRational units { 1, 10000000 };
    for (;;) {
        rc = av_read_frame(in.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            throwFfmpegError(
                WmfError::Kind::DecodeFailed, "cannot read the samples of " + source.string(), rc);
        const int to = outIndex[packet->stream_index];
        // The packet is reused for the next read, so its data must be let go of even when it is
        // skipped.
        if (to < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        // Decoding comes before the write, because av_interleaved_write_frame takes over the
        // packet's data and leaves it blank.
        if (AVCodecContext* decoder = decoders[packet->stream_index].get())
            decodedSamples += decodePacket(*decoder, packet.get(), *frame, source);
        const AVRational from = in->streams[packet->stream_index]->time_base;
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // The demuxer gives every packet a whole frame's duration; the last one may hold less
        // sound, and the source's header knows where it ends. Keep that end.
        if (pts != AV_NOPTS_VALUE && info.duration() > 0 && !info.broadcast) {
            // With a time base of 1/1000 and a declared 35,000,000 units the end is 3500. A packet
            // at 3436 lasting 128 would end at 3564, so its duration becomes 64.
            const std::int64_t declaredEnd
                = av_rescale_q(static_cast<std::int64_t>(info.duration()), units, from);
            if (pts < declaredEnd && pts + packet->duration > declaredEnd)
                packet->duration = declaredEnd - pts;
        }
        // Packets may end in a different order from the one they are read in, and a lead-in may
        // end before 0; the maximum keeps the latest end and never falls below 0.
        if (pts != AV_NOPTS_VALUE)
            end = std::max(end, av_rescale_q(pts + std::max<std::int64_t>(packet->duration, 0), from, units));
        av_packet_rescale_ts(packet.get(), from, out->streams[to]->time_base);
        packet->stream_index = to;
        // The byte position belonged to the source file; -1 means unknown.
        packet->pos = -1;
        rc = av_interleaved_write_frame(out.get(), packet.get());
        av_packet_unref(packet.get());
        // Output is buffered, so a failed write may show in the I/O context's error and not in the
        // return code.
        if (rc < 0 || out->pb->error < 0)
            throwFfmpegError(WmfError::Kind::WriteFailed, "cannot write the samples to " + target.string(),
                rc < 0 ? rc : out->pb->error);
        ++result.packets;
    }

    // Decoders may hold back frames until they are told that the input is over. They are drained
    // before the count is judged, so a very short sound is not taken for an empty one.
    for (auto& decoder : decoders)
        if (decoder)
            decodedSamples += decodePacket(*decoder, nullptr, *frame, source);
    const bool anyAudio
        = std::any_of(decoders.begin(), decoders.end(), [](const ff::Codec& c) { return c != nullptr; });
    // A source with video alone passes; one with audio must have yielded at least one sample.
    if (anyAudio && decodedSamples == 0)
        throw WmfError(WmfError::Kind::DecodeFailed, source.string() + " holds no audio that decodes");

    say("end writing");
    // Also writes the packets still waiting in the interleaving queue.
    rc = av_write_trailer(out.get());
    if (rc < 0 || out->pb->error < 0)
        throwFfmpegError(
            WmfError::Kind::WriteFailed, "cannot complete " + target.string(), rc < 0 ? rc : out->pb->error);
    // Closing flushes the last buffered bytes, so a full disk may be noticed only here.
    rc = avio_closep(&out->pb);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot close " + target.string(), rc);
    result.duration = end;
    say("close reader");
    return result;
}

} // namespace platform::wmf
