#include "common/JpegDataEnd.h"

#include "common/JpegLayout.h"
#include "common/PictureSizeLimit.h"

#include <csetjmp>

namespace tellora::jpeg_data_end {

namespace {

struct DataEndWatch {
    jpeg_progress_mgr progress; // first: libjpeg hands back a pointer to it
    j_decompress_ptr decoder = nullptr;
    int scan = 0; // the scan being read
    unsigned componentsSeen = 0; // one bit a component that a scan covered
    int scanEndedEarly = 0; // the last scan whose data ended before its last row, 0 for none
};

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Called before each row of blocks is read. The arithmetic decoder sets unread_marker when it
// needs a byte past a marker inside a scan and reads zeros from then on; a restart marker is the
// end of one interval, any other marker the end of the scan's data. Seen before a row that is not
// the scan's last, the decoder has already read zeros in place of data for the rows before it.
void watchRow(j_common_ptr common)
{
    auto* watch = reinterpret_cast<DataEndWatch*>(common->progress);
    const j_decompress_ptr decoder = watch->decoder;
    // The scans were counted before anything was decoded; this keeps a decoder that counts
    // otherwise within the same bound.
    if (decoder->input_scan_number > picture_size::kMaxScans)
        (*common->err->error_exit)(common);
    watch->scan = decoder->input_scan_number;
    for (int i = 0; i < decoder->comps_in_scan; ++i)
        watch->componentsSeen |= 1u << decoder->cur_comp_info[i]->component_index;
    const int marker = decoder->unread_marker;
    if (marker != 0 && !isRestart(marker) && decoder->input_iMCU_row < decoder->total_iMCU_rows)
        watch->scanEndedEarly = watch->scan;
}

// Every component was in a scan, and every coefficient of a progressive picture was refined to
// its last bit.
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

struct ErrorJump {
    jpeg_error_mgr manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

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
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes, size);
    jpeg_read_header(&decoder, TRUE);
    readCoefficients(&decoder, endedEarly);
    jpeg_destroy_decompress(&decoder);
    return true;
}

} // namespace

jvirt_barray_ptr* readCoefficients(j_decompress_ptr decoder, bool* endedEarly)
{
    DataEndWatch watch {};
    watch.progress.progress_monitor = watchRow;
    watch.decoder = decoder;
    jpeg_progress_mgr* const before = decoder->progress;
    decoder->progress = &watch.progress;
    jvirt_barray_ptr* const coefficients = jpeg_read_coefficients(decoder);
    decoder->progress = before;
    *endedEarly = decoder->arith_code
        && (!everyScanCame(decoder, watch.componentsSeen)
            || (watch.scanEndedEarly != 0 && watch.scanEndedEarly == decoder->input_scan_number));
    return coefficients;
}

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
