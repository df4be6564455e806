#include "common/JpegDataEnd.h"

#include "common/JpegLayout.h"
#include "common/PictureSizeLimit.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace tellora::jpeg_data_end {

namespace {

struct ErrorJump {
    jpeg_error_mgr manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

struct DataEndWatch {
    jpeg_progress_mgr progress; // first: libjpeg hands back a pointer to it
    j_decompress_ptr decoder = nullptr;
    unsigned long size = 0; // of the data given to the decoder
    int scan = 0; // the scan being read, and where its coded data began
    unsigned long scanStart = 0;
    bool endedEarly = false;
};

// The decoder reads a couple of bytes ahead of what it has decoded, so a whole scan meets its
// end marker a little before its last blocks: in a scan that takes a byte or two for several rows
// (the finest detail of a progressive picture), several rows before. What the rows left would
// take at the scan's rate so far must be more than this for its data to count as cut short.
constexpr double kReadAheadBytes = 8;

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Called before each row of blocks is read. The arithmetic decoder sets unread_marker when it
// meets a marker inside a scan and reads zeros from then on; a restart marker is the end of one
// interval, any other marker the end of the data. Met while rows of the scan remain that would
// take more than the read-ahead, the data ended before them (or within the row just read: rows,
// not blocks, are what is seen here).
void watchRow(j_common_ptr common)
{
    auto* watch = reinterpret_cast<DataEndWatch*>(common->progress);
    const j_decompress_ptr decoder = watch->decoder;
    // The scans were counted before anything was decoded; this keeps a decoder that counts
    // otherwise within the same bound.
    if (decoder->input_scan_number > picture_size::kMaxScans)
        (*common->err->error_exit)(common);
    const unsigned long read = watch->size - decoder->src->bytes_in_buffer;
    if (decoder->input_scan_number != watch->scan) {
        watch->scan = decoder->input_scan_number;
        watch->scanStart = read;
    }
    const int marker = decoder->unread_marker;
    const JDIMENSION row = decoder->input_iMCU_row;
    if (marker == 0 || isRestart(marker) || row == 0 || row >= decoder->total_iMCU_rows)
        return;
    const double perRow = double(read - watch->scanStart) / row;
    if (perRow * (decoder->total_iMCU_rows - row) > kReadAheadBytes)
        watch->endedEarly = true;
}

void jumpOut(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(common->err)->jump, 1);
}

// Warnings are the turn's own business (it stops on them); nothing is printed.
void keepQuiet(j_common_ptr, int) { }

// Plain C state only between setjmp and longjmp: nothing here has a destructor to skip.
bool readWatchingEnd(const unsigned char* bytes, unsigned long size, bool* endedEarly)
{
    jpeg_decompress_struct decoder {};
    ErrorJump error {};
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    error.manager.emit_message = keepQuiet;
    DataEndWatch watch {};
    watch.progress.progress_monitor = watchRow;
    watch.decoder = &decoder;
    watch.size = size;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    decoder.progress = &watch.progress;
    jpeg_mem_src(&decoder, bytes, size);
    jpeg_read_header(&decoder, TRUE);
    jpeg_read_coefficients(&decoder);
    *endedEarly = watch.endedEarly;
    jpeg_destroy_decompress(&decoder);
    return true;
}

} // namespace

bool arithmeticDataEndsEarly(const QByteArray& jpeg)
{
    const auto layout = jpeg_layout::read(jpeg);
    if (!layout || !layout->arithmetic)
        return false;
    bool endedEarly = false;
    if (!readWatchingEnd(reinterpret_cast<const unsigned char*>(jpeg.constData()),
            static_cast<unsigned long>(jpeg.size()), &endedEarly))
        return false; // the turn's own decoder refuses it in its words
    return endedEarly;
}

} // namespace tellora::jpeg_data_end
