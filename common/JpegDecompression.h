#pragma once

// libjpeg's decoder as the scaled decodes of JPEG pictures drive it (ScaledJpegDecoder.cpp,
// ScaledJpegBands.cpp): errors leave by longjmp, warnings (a picture cut short, whose rows read
// grey) let the decode go on, and a picture of more scans than kMostScans stops it.

#include <QByteArray>
#include <QSize>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace tellora::scaled_jpeg::decompression {

// The most scans a decode reads (libjpeg-turbo's own interface stops at the same count).
constexpr int kMostScans = 500;
constexpr const char* kTooManyScans = "Progressive JPEG image has more than 500 scans";

// libjpeg leaves by longjmp on an error: plain C data only between setjmp and the jump.
struct Read {
    jpeg_error_mgr errors; // first: libjpeg hands back a pointer to it
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    jpeg_decompress_struct source;
    bool tooManyScans;
};

[[noreturn]] inline void jumpOut(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<Read*>(common->err)->jump, 1);
}

inline void ignoreMessage(j_common_ptr, int) { }

inline void countScans(j_common_ptr common)
{
    auto* read = reinterpret_cast<Read*>(common->err);
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMostScans) {
        read->tooManyScans = true;
        std::longjmp(read->jump, 1);
    }
}

// The error handling of read; before its setjmp.
inline void prepare(Read* read)
{
    read->source.err = jpeg_std_error(&read->errors);
    read->errors.error_exit = jumpOut;
    read->errors.emit_message = ignoreMessage;
    read->progress.progress_monitor = countScans;
    read->tooManyScans = false;
}

// Opens data and reads its header; after read's setjmp.
inline void open(Read* read, const QByteArray& data)
{
    jpeg_create_decompress(&read->source);
    read->source.progress = &read->progress;
    jpeg_mem_src(&read->source, reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<unsigned long>(data.size()));
    jpeg_read_header(&read->source, TRUE);
}

// The smallest reduced scale (in eighths) whose picture covers target in both sides, the full
// size when none does; the output size follows.
inline void chooseScale(jpeg_decompress_struct& source, QSize target)
{
    source.scale_denom = 8;
    for (source.scale_num = 1; source.scale_num < 8; ++source.scale_num) {
        jpeg_calc_output_dimensions(&source);
        if (int(source.output_width) >= target.width() && int(source.output_height) >= target.height())
            return;
    }
    jpeg_calc_output_dimensions(&source);
}

} // namespace tellora::scaled_jpeg::decompression
