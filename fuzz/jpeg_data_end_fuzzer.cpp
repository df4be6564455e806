// The check whether a photo's arithmetic-coded data reaches its last row (jpeg_data_end), which lets
// a turn write the photo back: what it lets through must not depend on bytes that are not there.
// For a picture it passes, the data of its last scan is followed by other bytes than the zeros its
// decoder reads past a marker (bytes a cut took away), and every row of blocks but the last must
// decode to the same coefficients as before. Inputs are what a damaged card, a cut download or a
// hostile sender hands the viewer; each stays within the bounds a turn checks first.
#include "common/Exception.h"
#include "common/JpegDataEnd.h"
#include "common/JpegLayout.h"
#include "common/PictureSizeLimit.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/InputBudget.h"

#include <QByteArray>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <vector>

using namespace tellora;

namespace {

// What a decoder made of a picture: its coefficients, component by component, row by row, and
// where the data of its last scan ended.
struct Decoded {
    std::vector<std::vector<JCOEF>> components;
    std::vector<JDIMENSION> rowsToCompare; // rows of blocks before the last row, per component
    std::vector<JDIMENSION> blocksAcross;
    long lastScanEnd = -1; // where the marker after the last scan's data lies, when its decoder met it
};

struct Reader {
    jpeg_error_mgr errors; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    jpeg_progress_mgr progress;
    jpeg_decompress_struct decoder;
    const unsigned char* bytes = nullptr;
    unsigned long size = 0;
    int scan = 0;
    long scanEnd = -1;
};

void jumpOut(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<Reader*>(common->err)->jump, 1);
}

void quiet(j_common_ptr, int) { }

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Before each row of blocks: a marker the decoder met and has not read yet lies just before where
// the decoder stands.
void watch(j_common_ptr common)
{
    auto* reader = reinterpret_cast<Reader*>(common->err);
    const j_decompress_ptr decoder = &reader->decoder;
    if (decoder->input_scan_number != reader->scan) {
        reader->scan = decoder->input_scan_number;
        reader->scanEnd = -1;
    }
    const int marker = decoder->unread_marker;
    if (marker != 0 && !isRestart(marker) && reader->scanEnd < 0) {
        long at = long(reader->size - decoder->src->bytes_in_buffer);
        // Data that ends without a marker is given one by the source, after its last byte.
        const bool given = at < 2 || reader->bytes[at - 2] != 0xFF || reader->bytes[at - 1] != marker;
        if (!given)
            at -= 2;
        // 0xFF bytes before a marker are fill, not data.
        while (at > 0 && reader->bytes[at - 1] == 0xFF)
            --at;
        reader->scanEnd = at;
    }
}

// Plain C state only between setjmp and longjmp; out lies in the caller's frame.
bool decode(const QByteArray& bytes, Reader* reader, Decoded* out)
{
    reader->decoder.err = jpeg_std_error(&reader->errors);
    reader->errors.error_exit = jumpOut;
    reader->errors.emit_message = quiet;
    if (setjmp(reader->jump)) {
        jpeg_destroy_decompress(&reader->decoder);
        return false;
    }
    jpeg_create_decompress(&reader->decoder);
    reader->bytes = reinterpret_cast<const unsigned char*>(bytes.constData());
    reader->size = static_cast<unsigned long>(bytes.size());
    jpeg_mem_src(&reader->decoder, reader->bytes, reader->size);
    jpeg_read_header(&reader->decoder, TRUE);
    reader->progress.progress_monitor = watch;
    reader->decoder.progress = &reader->progress;
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&reader->decoder);
    out->lastScanEnd = reader->scanEnd;
    const j_common_ptr common = reinterpret_cast<j_common_ptr>(&reader->decoder);
    out->components.resize(size_t(reader->decoder.num_components));
    for (int c = 0; c < reader->decoder.num_components; ++c) {
        const jpeg_component_info& component = reader->decoder.comp_info[c];
        const JDIMENSION rows = (reader->decoder.total_iMCU_rows - 1) * JDIMENSION(component.v_samp_factor);
        out->rowsToCompare.push_back(std::min(rows, component.height_in_blocks));
        out->blocksAcross.push_back(component.width_in_blocks);
        std::vector<JCOEF>& into = out->components[size_t(c)];
        into.reserve(size_t(out->rowsToCompare.back()) * component.width_in_blocks * DCTSIZE2);
        for (JDIMENSION r = 0; r < out->rowsToCompare.back(); ++r) {
            JBLOCKROW row = (*reader->decoder.mem->access_virt_barray)(common, arrays[c], r, 1, FALSE)[0];
            for (JDIMENSION b = 0; b < component.width_in_blocks; ++b)
                into.insert(into.end(), row[b], row[b] + DCTSIZE2);
        }
    }
    jpeg_destroy_decompress(&reader->decoder);
    return true;
}

bool decodeWhole(const QByteArray& bytes, Decoded* out)
{
    Reader reader {};
    return decode(bytes, &reader, out);
}

// Bytes where a cut took the picture's own away: no 0xFF (that would make a marker), varied by
// the input so that the fuzzer tries many.
QByteArray otherBytes(const QByteArray& input)
{
    QByteArray bytes(96, '\0');
    unsigned seed = 0x9E3779B9u ^ unsigned(input.size());
    for (char c : input.left(64))
        seed = seed * 31u + uchar(c);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char((seed >> 16) % 0xFF);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tellora::fuzz::InputBudget budget(12.0, 768);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto layout = jpeg_layout::read(bytes);
    if (!layout || !layout->arithmetic)
        return 0;
    // Large pictures show nothing small ones do not, and slow the search down: a few megabytes of
    // coefficients at most. Then what a turn checks before it reads a coefficient.
    if (layout->coefficientBytes() > qint64(4) << 20)
        return 0;
    try {
        picture_size::checkJpeg(bytes, picture_size::JpegRead::Turn);
    } catch (const Exception&) {
        return 0;
    }
    if (jpeg_data_end::arithmeticDataEndsEarly(bytes))
        return 0;
    Decoded asGiven;
    if (!decodeWhole(bytes, &asGiven) || asGiven.lastScanEnd < 0)
        return 0; // refused by the decoder, or the last scan's data was read whole
    const QByteArray other
        = bytes.left(asGiven.lastScanEnd) + otherBytes(bytes) + bytes.mid(asGiven.lastScanEnd);
    Decoded followedOtherwise;
    TELLORA_FUZZ_REQUIRE(decodeWhole(other, &followedOtherwise));
    TELLORA_FUZZ_REQUIRE(followedOtherwise.components.size() == asGiven.components.size());
    for (size_t c = 0; c < asGiven.components.size(); ++c)
        TELLORA_FUZZ_REQUIRE(followedOtherwise.components[c] == asGiven.components[c]);
    return 0;
}
