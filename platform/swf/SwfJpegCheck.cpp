#include "platform/swf/SwfJpegCheck.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace platform::swf {

namespace {

// libjpeg leaves by longjmp on an error, and here on a warning too: plain C data only between
// setjmp and the jump.
struct JpegCheck {
    jpeg_error_mgr errors; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    jpeg_decompress_struct source;
    char complaint[JMSG_LENGTH_MAX];
};

[[noreturn]] void stopWithComplaint(j_common_ptr common)
{
    auto* check = reinterpret_cast<JpegCheck*>(common->err);
    (*common->err->format_message)(common, check->complaint);
    std::longjmp(check->jump, 1);
}

void stopOnWarning(j_common_ptr common, int level)
{
    if (level < 0)
        stopWithComplaint(common);
}

// Plain C state only here: libjpeg leaves by longjmp. row is the caller's, for one row of pixels.
bool decodesWhole(JpegCheck* check, const QByteArray& jpeg, std::vector<JSAMPLE>* row)
{
    check->source.err = jpeg_std_error(&check->errors);
    check->errors.error_exit = stopWithComplaint;
    check->errors.emit_message = stopOnWarning;
    check->complaint[0] = '\0';
    if (setjmp(check->jump)) {
        jpeg_destroy_decompress(&check->source);
        return false;
    }
    jpeg_create_decompress(&check->source);
    jpeg_mem_src(&check->source, reinterpret_cast<const unsigned char*>(jpeg.constData()),
        static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&check->source, TRUE);
    // The decoder converts YCbCr and RGB pictures to grey, but CMYK ones only to CMYK.
    const bool cmyk
        = check->source.jpeg_color_space == JCS_CMYK || check->source.jpeg_color_space == JCS_YCCK;
    check->source.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    check->source.scale_num = 1;
    check->source.scale_denom = 8;
    jpeg_start_decompress(&check->source);
    row->resize(size_t(check->source.output_width) * size_t(check->source.output_components));
    JSAMPROW rows[1] = { row->data() };
    while (check->source.output_scanline < check->source.output_height)
        jpeg_read_scanlines(&check->source, rows, 1);
    jpeg_finish_decompress(&check->source);
    jpeg_destroy_decompress(&check->source);
    return true;
}

} // namespace

std::string jpegDamage(const QByteArray& jpeg)
{
    auto check = std::make_unique<JpegCheck>();
    std::vector<JSAMPLE> row;
    if (decodesWhole(check.get(), jpeg, &row))
        return {};
    return check->complaint[0] != '\0' ? check->complaint : "the JPEG picture cannot be decoded";
}

} // namespace platform::swf
