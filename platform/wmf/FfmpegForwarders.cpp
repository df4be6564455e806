// The FFmpeg functions the system calls, each forwarding to FFmpeg's own, found on its first call
// (see FfmpegLibrary.h). Each definition is checked by the compiler against the header's
// prototype. A function FFmpeg adds to our calls must be added here, or the libraries of the tree
// do not link (they are linked with --no-undefined, and FFmpeg is not linked); none of FFmpeg's
// variadic functions (av_log) or data objects can be forwarded this way, and none is used.

#include "platform/loader/Forwarding.h"
#include "platform/wmf/FfmpegLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

using platform::wmf::ff::Library;

// The first argument is pasted behind Library::, so Avutil becomes Library::Avutil, and the lambda
// looks a function's name up in that library. The compiler can't tell a wrong library from the
// right one, as any enumerator fits. Parameters and arguments each come in their own parentheses,
// which keep their commas from splitting the macro's arguments; a function without parameters
// takes (void) and (). The arguments must repeat the parameters' names in the same order: two of
// one type that are swapped, such as nb_channels and nb_samples of av_samples_get_buffer_size,
// would still match the prototype and compile.
#define TELLORA_FFMPEG_FORWARD(library, result, name, parameters, arguments)                                 \
    TELLORA_FORWARD_TO(                                                                                      \
        [](const char* function) { return platform::wmf::ff::function(Library::library, function); },        \
        result, name, parameters, arguments)

extern "C" {

// libavutil
TELLORA_FFMPEG_FORWARD(Avutil, AVAudioFifo*, av_audio_fifo_alloc,
    (enum AVSampleFormat sample_fmt, int channels, int nb_samples), (sample_fmt, channels, nb_samples))
TELLORA_FFMPEG_FORWARD(Avutil, void, av_audio_fifo_free, (AVAudioFifo * af), (af))
TELLORA_FFMPEG_FORWARD(
    Avutil, int, av_audio_fifo_read, (AVAudioFifo * af, void** data, int nb_samples), (af, data, nb_samples))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_audio_fifo_size, (AVAudioFifo * af), (af))
TELLORA_FFMPEG_FORWARD(
    Avutil, int, av_audio_fifo_write, (AVAudioFifo * af, void** data, int nb_samples), (af, data, nb_samples))
TELLORA_FFMPEG_FORWARD(
    Avutil, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
TELLORA_FFMPEG_FORWARD(Avutil, void, av_channel_layout_default,
    (AVChannelLayout * ch_layout, int nb_channels), (ch_layout, nb_channels))
TELLORA_FFMPEG_FORWARD(
    Avutil, void, av_channel_layout_uninit, (AVChannelLayout * channel_layout), (channel_layout))
TELLORA_FFMPEG_FORWARD(
    Avutil, int, av_dict_copy, (AVDictionary * *dst, const AVDictionary* src, int flags), (dst, src, flags))
TELLORA_FFMPEG_FORWARD(Avutil, void, av_dict_free, (AVDictionary * *m), (m))
TELLORA_FFMPEG_FORWARD(Avutil, AVDictionaryEntry*, av_dict_get,
    (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags), (m, key, prev, flags))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_dict_set,
    (AVDictionary * *pm, const char* key, const char* value, int flags), (pm, key, value, flags))
TELLORA_FFMPEG_FORWARD(
    Avutil, void, av_dynarray_add, (void* tab_ptr, int* nb_ptr, void* elem), (tab_ptr, nb_ptr, elem))
TELLORA_FFMPEG_FORWARD(Avutil, AVFrame*, av_frame_alloc, (void), ())
TELLORA_FFMPEG_FORWARD(Avutil, void, av_frame_free, (AVFrame * *frame), (frame))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_frame_make_writable, (AVFrame * frame), (frame))
TELLORA_FFMPEG_FORWARD(Avutil, void, av_frame_unref, (AVFrame * frame), (frame))
TELLORA_FFMPEG_FORWARD(Avutil, void, av_free, (void* ptr), (ptr))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_get_bytes_per_sample, (enum AVSampleFormat sample_fmt), (sample_fmt))
TELLORA_FFMPEG_FORWARD(Avutil, void*, av_mallocz, (size_t size), (size))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_opt_set_int,
    (void* obj, const char* name, int64_t val, int search_flags), (obj, name, val, search_flags))
TELLORA_FFMPEG_FORWARD(Avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_sample_fmt_is_planar, (enum AVSampleFormat sample_fmt), (sample_fmt))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_samples_fill_arrays,
    (uint8_t * *audio_data, int* linesize, const uint8_t* buf, int nb_channels, int nb_samples,
        enum AVSampleFormat sample_fmt, int align),
    (audio_data, linesize, buf, nb_channels, nb_samples, sample_fmt, align))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_samples_get_buffer_size,
    (int* linesize, int nb_channels, int nb_samples, enum AVSampleFormat sample_fmt, int align),
    (linesize, nb_channels, nb_samples, sample_fmt, align))
TELLORA_FFMPEG_FORWARD(Avutil, int, av_samples_set_silence,
    (uint8_t * *audio_data, int offset, int nb_samples, int nb_channels, enum AVSampleFormat sample_fmt),
    (audio_data, offset, nb_samples, nb_channels, sample_fmt))
TELLORA_FFMPEG_FORWARD(
    Avutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))

// libswresample
TELLORA_FFMPEG_FORWARD(Swresample, int, swr_alloc_set_opts2,
    (struct SwrContext * *ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
        int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
        int in_sample_rate, int log_offset, void* log_ctx),
    (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
        log_offset, log_ctx))
TELLORA_FFMPEG_FORWARD(Swresample, int, swr_convert,
    (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
    (s, out, out_count, in, in_count))
TELLORA_FFMPEG_FORWARD(Swresample, void, swr_free, (struct SwrContext * *s), (s))
TELLORA_FFMPEG_FORWARD(
    Swresample, int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
TELLORA_FFMPEG_FORWARD(Swresample, int, swr_init, (struct SwrContext * s), (s))
TELLORA_FFMPEG_FORWARD(Swresample, int, swr_set_matrix,
    (struct SwrContext * s, const double* matrix, int stride), (s, matrix, stride))

// libavcodec
TELLORA_FFMPEG_FORWARD(Avcodec, int, av_new_packet, (AVPacket * pkt, int size), (pkt, size))
TELLORA_FFMPEG_FORWARD(Avcodec, AVPacket*, av_packet_alloc, (void), ())
TELLORA_FFMPEG_FORWARD(Avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
TELLORA_FFMPEG_FORWARD(Avcodec, void, av_packet_rescale_ts,
    (AVPacket * pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
TELLORA_FFMPEG_FORWARD(Avcodec, void, av_packet_unref, (AVPacket * pkt), (pkt))
TELLORA_FFMPEG_FORWARD(Avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
TELLORA_FFMPEG_FORWARD(Avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
TELLORA_FFMPEG_FORWARD(Avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
TELLORA_FFMPEG_FORWARD(Avcodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
TELLORA_FFMPEG_FORWARD(Avcodec, int, avcodec_open2,
    (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options), (avctx, codec, options))
TELLORA_FFMPEG_FORWARD(Avcodec, int, avcodec_parameters_copy,
    (AVCodecParameters * dst, const AVCodecParameters* src), (dst, src))
TELLORA_FFMPEG_FORWARD(Avcodec, int, avcodec_parameters_from_context,
    (AVCodecParameters * par, const AVCodecContext* codec), (par, codec))
TELLORA_FFMPEG_FORWARD(Avcodec, int, avcodec_parameters_to_context,
    (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
TELLORA_FFMPEG_FORWARD(
    Avcodec, int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
TELLORA_FFMPEG_FORWARD(
    Avcodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
TELLORA_FFMPEG_FORWARD(
    Avcodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
TELLORA_FFMPEG_FORWARD(
    Avcodec, int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))

// libavformat
TELLORA_FFMPEG_FORWARD(Avformat, int, av_find_best_stream,
    (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
        const AVCodec** decoder_ret, int flags),
    (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
TELLORA_FFMPEG_FORWARD(Avformat, const AVOutputFormat*, av_guess_format,
    (const char* short_name, const char* filename, const char* mime_type), (short_name, filename, mime_type))
TELLORA_FFMPEG_FORWARD(
    Avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
TELLORA_FFMPEG_FORWARD(Avformat, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
TELLORA_FFMPEG_FORWARD(Avformat, int, av_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
TELLORA_FFMPEG_FORWARD(Avformat, int, av_write_trailer, (AVFormatContext * s), (s))
TELLORA_FFMPEG_FORWARD(Avformat, AVFormatContext*, avformat_alloc_context, (void), ())
TELLORA_FFMPEG_FORWARD(Avformat, int, avformat_alloc_output_context2,
    (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename),
    (ctx, oformat, format_name, filename))
TELLORA_FFMPEG_FORWARD(Avformat, void, avformat_close_input, (AVFormatContext * *s), (s))
TELLORA_FFMPEG_FORWARD(
    Avformat, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options), (ic, options))
TELLORA_FFMPEG_FORWARD(Avformat, void, avformat_free_context, (AVFormatContext * s), (s))
TELLORA_FFMPEG_FORWARD(
    Avformat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
TELLORA_FFMPEG_FORWARD(Avformat, int, avformat_open_input,
    (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
    (ps, url, fmt, options))
TELLORA_FFMPEG_FORWARD(
    Avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options))
TELLORA_FFMPEG_FORWARD(Avformat, int, avio_closep, (AVIOContext * *s), (s))
TELLORA_FFMPEG_FORWARD(Avformat, void, avio_flush, (AVIOContext * s), (s))
TELLORA_FFMPEG_FORWARD(
    Avformat, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
TELLORA_FFMPEG_FORWARD(
    Avformat, int64_t, avio_seek, (AVIOContext * s, int64_t offset, int whence), (s, offset, whence))

} // extern "C"
