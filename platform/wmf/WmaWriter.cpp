/*
 * Encodes 16-bit PCM to WMA in an ASF file as it arrives. write() sends samples through the
 * resampler into a FIFO, from which whole encoder frames go to the encoder and its packets to the
 * muxer. The constructor puts one frame of silence into the FIFO ahead of the sound, and packet
 * times are shifted back by that frame so that the sound starts at 0. finish() empties the stages
 * in the same order and then writes the true length into the header. State holds what these steps
 * share.
 */
#include "platform/wmf/WmaWriter.h"

#include "platform/wmf/ChannelMix.h"
#include "platform/wmf/FfmpegError.h"
#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/WmfError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::wmf {

namespace {

// The length attribute is written with the header, before the length is known, and written
// again with the final header when the file is complete. A fixed width keeps the header the
// same size, so the rewrite lands exactly over the first one.
constexpr int kLengthDigits = 15;

// Pads with zeros on the left: 1234567 becomes 000000001234567.
std::string fixedWidth(std::int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*" PRId64, kLengthDigits, value);
    return text;
}

} // namespace

// The members are filled in by the constructor step by step. If a step throws, the State is
// destroyed with the writer's other members and the holders let go of what was set up so far.
struct WmaWriter::State {
    PcmFormat input;
    PcmFormat encoded;
    ff::Output out;
    ff::Codec codec;
    ff::Resampler resampler;
    ff::Fifo fifo;
    ff::Frame frame;
    ff::Packet packet;
    // Belongs to out, which frees it; it must not be freed here.
    AVStream* stream = nullptr;
    // The time stamp for frames handed to the encoder. It starts at 0 and counts the lead-in,
    // unlike the times written to the file, which sendFrame works out from packetsWritten.
    std::int64_t nextPts = 0;
    std::int64_t packetsWritten = 0;
    // Samples per channel at the encoder's rate, counted as they leave the resampler. Neither the
    // lead-in nor the padding of the last frame is included.
    std::int64_t length = 0;
    int leadIn = 0;
    bool finished = false;
    bool flushEachPacket = false;
    // The file position after the last flush; it stays 0 when packets are not flushed one by one.
    std::int64_t wholeBytes = 0;
    // One pointer per channel into resampled, set anew on each conversion because the block may
    // move when it grows.
    std::vector<std::uint8_t*> planes;
    // The resampler's output, kept from call to call: it only ever grows, so the samples of a
    // long conversion are not each time written into a fresh, zero-filled block.
    std::vector<std::uint8_t> resampled;

    void encodeFromFifo(bool drainAll);
    void sendFrame(AVFrame* f);
    void appendConverted(const std::uint8_t** in, int inFrames);
    // With EachPacket: hands what the muxer wrote (whole packets only) to the file.
    void flushWhole(const char* what);
};

void WmaWriter::State::flushWhole(const char* what)
{
    if (!flushEachPacket)
        return;
    avio_flush(out->pb);
    if (out->pb->error < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, what, out->pb->error);
    // Taken only after the flush went through, so the count covers no bytes that are still in the
    // buffer.
    wholeBytes = avio_tell(out->pb);
}

// A null frame tells the encoder that the input is over and brings out its last packets. Otherwise
// packets are fetched until it asks for more input, so that it can accept the next frame.
void WmaWriter::State::sendFrame(AVFrame* f)
{
    int rc = avcodec_send_frame(codec.get(), f);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "the WMA encoder refused the samples", rc);
    for (;;) {
        rc = avcodec_receive_packet(codec.get(), packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            throwFfmpegError(WmfError::Kind::EncodeFailed, "the WMA encoder failed", rc);
        // Packet k holds encoder frame k. The lead-in lies before time 0 and the last packet
        // ends with the sound, so the file's duration is the sound's, not the frames'.
        const std::int64_t start = packetsWritten * codec->frame_size - leadIn;
        // With frames of 2048 and a length of 5000, packet 0 runs from -2048 to 0 and packet 3
        // from 4096 to 5000, a duration of 904 instead of 2048.
        const std::int64_t end
            = std::min<std::int64_t>(start + codec->frame_size, std::max<std::int64_t>(length, 0));
        packet->pts = packet->dts = start;
        // A packet that starts at or after the end of the sound would get a zero or negative
        // duration; it gets 1.
        packet->duration = std::max<std::int64_t>(end - start, 1);
        ++packetsWritten;
        // The encoder counts in samples, while the stream has the time base the muxer settled on
        // when it wrote the header.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // With a single stream there is nothing to interleave. av_write_frame leaves the packet's
        // data with the caller, hence the unref after it.
        rc = av_write_frame(out.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0 || out->pb->error < 0)
            throwFfmpegError(
                WmfError::Kind::WriteFailed, "cannot write the WMA file", rc < 0 ? rc : out->pb->error);
        flushWhole("cannot write the WMA file");
    }
}

// Without drainAll a remainder shorter than a frame waits in the FIFO for the next samples. With
// frames of 2048 and 5000 samples waiting, two frames go out and 904 samples stay; with drainAll
// they go out as a third frame with 1144 samples of silence.
void WmaWriter::State::encodeFromFifo(bool drainAll)
{
    const int frameSize = codec->frame_size;
    while (av_audio_fifo_size(fifo.get()) >= frameSize || (drainAll && av_audio_fifo_size(fifo.get()) > 0)) {
        frame->nb_samples = frameSize;
        frame->pts = nextPts;
        // The encoder may still hold a reference to the data of the frame before; this gives the
        // frame a buffer of its own in that case, so that the data is not overwritten under the
        // encoder.
        int rc = av_frame_make_writable(frame.get());
        if (rc < 0)
            throwFfmpegError(WmfError::Kind::EncodeFailed, "no memory for an encoder frame", rc);
        const int got = av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), frameSize);
        if (got < frameSize) // the encoder takes whole frames only: the last one is padded
            av_samples_set_silence(frame->data, got, frameSize - got, encoded.channels, codec->sample_fmt);
        nextPts += frameSize;
        sendFrame(frame.get());
    }
}

// A null in with 0 frames fetches the samples the resampler still holds back, which finish() needs
// for the end of the sound.
void WmaWriter::State::appendConverted(const std::uint8_t** in, int inFrames)
{
    // An upper bound, not the exact number; swr_convert returns how many samples really came out.
    const int room = swr_get_out_samples(resampler.get(), inFrames);
    if (room < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "the resampler failed", room);
    if (room == 0 && in)
        return;
    int rc = 0;
    int lineSize = 0;
    planes.assign(encoded.channels, nullptr);
    const int bufferSize
        = av_samples_get_buffer_size(&lineSize, encoded.channels, std::max(room, 1), AV_SAMPLE_FMT_FLTP, 0);
    if (bufferSize < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "the resampler failed", bufferSize);
    if (resampled.size() < static_cast<std::size_t>(bufferSize))
        resampled.resize(static_cast<std::size_t>(bufferSize));
    // Must follow the resize, which may move the block, and must use the same count and alignment
    // as the size computed above, or the planes would reach past its end.
    av_samples_fill_arrays(planes.data(), &lineSize, resampled.data(), encoded.channels, std::max(room, 1),
        AV_SAMPLE_FMT_FLTP, 0);
    rc = swr_convert(resampler.get(), planes.data(), std::max(room, 1), in, inFrames);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "the resampler failed", rc);
    if (rc > 0) {
        const int written = av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes.data()), rc);
        if (written < rc)
            throwFfmpegError(WmfError::Kind::EncodeFailed, "no memory for the samples",
                written < 0 ? written : AVERROR(ENOMEM));
        // Counted before the samples are encoded, so the length is already right when sendFrame
        // works out where the last packet ends.
        length += rc;
    }
}

// The order of the steps is fixed by FFmpeg: the encoder must be open before the stream can be
// described, and the stream and attributes must be set before the header is written. The file is
// created only after the encoder has accepted the settings.
WmaWriter::WmaWriter(const std::filesystem::path& file, const WmProfile& profile, PcmFormat input,
    Flushing flushing, const std::string& title)
    : fState(std::make_unique<State>())
{
    State& s = *fState;
    s.flushEachPacket = flushing == Flushing::EachPacket;
    if (input.sampleRate == 0 || input.channels == 0 || input.channels > 2)
        throw WmfError(WmfError::Kind::NotSupported, "the writer takes 16-bit PCM with one or two channels");
    const WmProfile settings = profile.encodable();
    s.input = input;
    s.encoded = { settings.sampleRate, settings.channels };

    const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
    const AVCodec* wmav2 = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!asf || !wmav2)
        throw WmfError(WmfError::Kind::EncodeFailed, "this FFmpeg has no ASF muxer or wmav2 encoder");

    AVFormatContext* rawOut = nullptr;
    int rc = avformat_alloc_output_context2(&rawOut, asf, nullptr, nullptr);
    if (rc < 0 || !rawOut)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "cannot set up the ASF muxer", rc);
    s.out.reset(rawOut);

    s.codec.reset(avcodec_alloc_context3(wmav2));
    if (!s.codec)
        throw WmfError(WmfError::Kind::EncodeFailed, "no memory for the encoder");
    s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.codec->sample_rate = static_cast<int>(s.encoded.sampleRate);
    av_channel_layout_default(&s.codec->ch_layout, s.encoded.channels);
    s.codec->bit_rate = settings.bitrate;
    // One tick is one sample, so time stamps are plain sample counts.
    s.codec->time_base = AVRational { 1, s.codec->sample_rate };
    // Such a muxer wants the codec's setup data in the file header, not repeated in the packets;
    // the flag must be set before the encoder is opened.
    if (s.out->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(s.codec.get(), wmav2, nullptr);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed,
            "the WMA encoder refused " + std::to_string(s.encoded.sampleRate) + " Hz, "
                + std::to_string(s.encoded.channels) + " channels, " + std::to_string(settings.bitrate)
                + " bit/s",
            rc);

    s.stream = avformat_new_stream(s.out.get(), nullptr);
    if (!s.stream)
        throw WmfError(WmfError::Kind::EncodeFailed, "no memory for the audio stream");
    rc = avcodec_parameters_from_context(s.stream->codecpar, s.codec.get());
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "cannot describe the audio stream", rc);
    s.stream->time_base = s.codec->time_base;

    // The frame size is chosen by the encoder as it opens, so it cannot be read earlier.
    s.leadIn = s.codec->frame_size;
    av_dict_set(&s.out->metadata, kLeadInAttribute, std::to_string(s.leadIn).c_str(), 0);
    av_dict_set(&s.out->metadata, kLengthAttribute, fixedWidth(0).c_str(), 0);
    if (!title.empty())
        av_dict_set(&s.out->metadata, "title", title.c_str(), 0);

    // "file:" keeps a name such as "http:x" or "concat:a|b" a plain file name.
    const std::string url = "file:" + file.string();
    rc = avio_open(&s.out->pb, url.c_str(), AVIO_FLAG_WRITE);
    // Keep the lead-in's negative time: shifting it to 0 would make the file a frame longer.
    s.out->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot create " + file.string(), rc);
    rc = avformat_write_header(s.out.get(), nullptr);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot write the WMA header", rc);
    s.flushWhole("cannot write the WMA header");

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, input.channels);
    SwrContext* rawSwr = nullptr;
    rc = swr_alloc_set_opts2(&rawSwr, &s.codec->ch_layout, AV_SAMPLE_FMT_FLTP, s.codec->sample_rate,
        &inLayout, AV_SAMPLE_FMT_S16, static_cast<int>(input.sampleRate), 0, nullptr);
    // The resampler has its own copy of the layout by now.
    av_channel_layout_uninit(&inLayout);
    s.resampler.reset(rawSwr);
    // The mix has to be set between allocation and swr_init, which builds the conversion from it.
    if (rc >= 0)
        rc = setPlainChannelMix(s.resampler.get(), input.channels, s.encoded.channels);
    if (rc < 0 || (rc = swr_init(s.resampler.get())) < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "cannot set up the resampler", rc);

    // Room for four frames is only the start; av_audio_fifo_write enlarges the FIFO when more
    // comes in.
    s.fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, s.encoded.channels, s.codec->frame_size * 4));
    s.frame.reset(av_frame_alloc());
    s.packet.reset(av_packet_alloc());
    if (!s.fifo || !s.frame || !s.packet)
        throw WmfError(WmfError::Kind::EncodeFailed, "no memory for the encoder buffers");
    // av_frame_get_buffer works out the size of the buffer from these fields, so they are set
    // first.
    s.frame->format = AV_SAMPLE_FMT_FLTP;
    s.frame->sample_rate = s.codec->sample_rate;
    s.frame->nb_samples = s.codec->frame_size;
    av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
    rc = av_frame_get_buffer(s.frame.get(), 0);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::EncodeFailed, "no memory for an encoder frame", rc);

    // The frame of silence that the decoder will swallow.
    av_samples_set_silence(s.frame->data, 0, s.leadIn, s.encoded.channels, AV_SAMPLE_FMT_FLTP);
    // Goes straight into the FIFO and not through appendConverted, so that length does not count
    // it.
    av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(s.frame->data), s.leadIn);
}

// Defined here because unique_ptr needs the complete State to destroy it. It does not call
// finish(), so samples still waiting in the FIFO are not encoded.
WmaWriter::~WmaWriter() = default;

PcmFormat WmaWriter::encodedFormat() const
{
    return fState->encoded;
}

int WmaWriter::frameSize() const
{
    return fState->codec->frame_size;
}

// Before finish() this can fall short of what was written, by the samples the resampler still
// holds back.
std::int64_t WmaWriter::length() const
{
    return fState->length;
}

std::int64_t WmaWriter::wholeBytes() const
{
    return fState->wholeBytes;
}

// frames counts samples per channel, and the channels are interleaved. 100000 frames are taken as
// six portions of 16384 and one of 1696.
void WmaWriter::write(const std::int16_t* samples, std::size_t frames)
{
    State& s = *fState;
    if (s.finished)
        throw WmfError(WmfError::Kind::EncodeFailed, "the WMA file is already complete");
    // Bounded portions keep the conversion buffers small whatever the caller hands in.
    constexpr std::size_t kPortion = 16384;
    while (frames > 0) {
        const std::size_t n = std::min(frames, kPortion);
        const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
        s.appendConverted(&in, static_cast<int>(n));
        s.encodeFromFifo(false);
        // samples points at single values, so a stereo portion of 16384 frames moves it by 32768.
        samples += n * s.input.channels;
        frames -= n;
    }
}

void WmaWriter::finish()
{
    State& s = *fState;
    if (s.finished)
        return;
    // Set before the work starts, so write() takes no more samples even if a step below throws.
    s.finished = true;
    // Each stage feeds the next, so they are emptied from the front: resampler, FIFO, encoder.
    // Another order would lose the end of the sound.
    s.appendConverted(nullptr, 0);
    s.encodeFromFifo(true);
    s.sendFrame(nullptr);
    // Must come before av_write_trailer, which goes back and writes the header again with the
    // attributes as they stand then.
    av_dict_set(&s.out->metadata, kLengthAttribute, fixedWidth(s.length).c_str(), 0);
    int rc = av_write_trailer(s.out.get());
    if (rc < 0 || s.out->pb->error < 0)
        throwFfmpegError(
            WmfError::Kind::WriteFailed, "cannot complete the WMA file", rc < 0 ? rc : s.out->pb->error);
    rc = avio_closep(&s.out->pb);
    if (rc < 0)
        throwFfmpegError(WmfError::Kind::WriteFailed, "cannot close the WMA file", rc);
}

} // namespace platform::wmf
