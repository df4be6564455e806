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

// The decoder reads two bytes ahead of what it has decoded, and the marker after the data is
// counted as read too.
constexpr double kReadAheadBytes = 4;
// A whole scan meets the marker after its data a little before its last blocks: in a scan that
// codes several rows in a byte or two (the finest detail of a smooth picture), several rows
// before. What the rows left would take at the scan's rate so far must be more than this for its
// data to count as cut short.
constexpr double kLeftBytes = 8;

struct DataEndWatch {
    jpeg_progress_mgr progress; // first: libjpeg hands back a pointer to it
    j_decompress_ptr decoder = nullptr;
    unsigned long size = 0; // of the data given to the decoder
    int scan = 0; // the scan being read, and where its coded data began
    unsigned long scanStart = 0;
    unsigned componentsSeen = 0; // one bit a component that a scan covered
    int scanEndedEarly = 0; // the last scan whose data ended before its rows, 0 for none
};

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Called before each row of blocks is read. The arithmetic decoder sets unread_marker when it
// meets a marker inside a scan and reads zeros from then on; a restart marker is the end of one
// interval, any other marker the end of the data. Met while rows of the scan remain that would
// take more than a few bytes, the data ended before them (or within the row just read: rows, not
// blocks, are what is seen here).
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
    for (int i = 0; i < decoder->comps_in_scan; ++i)
        watch->componentsSeen |= 1u << decoder->cur_comp_info[i]->component_index;
    const int marker = decoder->unread_marker;
    const JDIMENSION row = decoder->input_iMCU_row;
    if (marker == 0 || isRestart(marker) || row == 0 || row >= decoder->total_iMCU_rows)
        return;
    const double used = double(read - watch->scanStart) - kReadAheadBytes;
    if (used > 0 && used / row * (decoder->total_iMCU_rows - row) > kLeftBytes)
        watch->scanEndedEarly = watch->scan;
}

// Every component was in a scan, and every coefficient of a progressive picture was refined to
// its last bit: a picture cut short has lost the scans after the cut. (Only the picture's last
// scan can be cut without losing one.)
bool everyScanCame(j_decompress_ptr decoder, unsigned componentsSeen)
{
    if (componentsSeen != (1u << decoder->num_components) - 1)
        return false;
    if (!decoder->progressive_mode || !decoder->coef_bits)
        return true;
    for (int c = 0; c < decoder->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (decoder->coef_bits[c][k] != 0)
                return false;
    return true;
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
    *endedEarly = !everyScanCame(&decoder, watch.componentsSeen)
        || (watch.scanEndedEarly != 0 && watch.scanEndedEarly == decoder.input_scan_number);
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
