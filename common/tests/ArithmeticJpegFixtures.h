#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <utility>
#include <vector>

// Photos coded as libjpeg writes them when asked for arithmetic coding (or Huffman coding, to
// compare), sequential or progressive, with or without restart markers; and the same photos cut
// short with an end-of-image marker put after the cut, as a photo copied off a failing card or a
// download cut and "repaired" arrives.
namespace arithmetic_jpeg_fixtures {

struct Coding {
    bool arithmetic = true;
    bool progressive = false;
    int restartRows = 0; // a restart marker every so many rows of blocks; 0 for none
    bool fullColour = false; // colour at full resolution (4:4:4) instead of half (4:2:0)
    bool optimized = false; // Huffman tables made for the picture instead of the standard ones
};

// Something like a photo: a colour gradient with grain all over, so that every row of blocks takes
// data of its own (a flat band would take none).
inline QImage grainyPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) % 48) - 24;
            line[3 * x] = uchar(qBound(0, x * 255 / width + grain, 255));
            line[3 * x + 1] = uchar(qBound(0, y * 255 / height - grain, 255));
            line[3 * x + 2] = uchar(qBound(0, 128 + grain, 255));
        }
    }
    return image;
}

// A smooth picture: colour gradients without grain, whose finest detail takes next to no data (a
// whole progressive picture's last scans code many rows in a byte or two).
inline QImage smoothPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = uchar(x * 255 / width);
            line[3 * x + 1] = uchar(y * 255 / height);
            line[3 * x + 2] = 90;
        }
    }
    return image;
}

// image (Format_RGB888) as a JPEG coded so; quality 90.
inline QByteArray jpegCoded(const QImage& image, Coding coding)
{
    jpeg_compress_struct encoder {};
    jpeg_error_mgr errors {};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &out, &size);
    encoder.image_width = JDIMENSION(image.width());
    encoder.image_height = JDIMENSION(image.height());
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    encoder.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (coding.progressive)
        jpeg_simple_progression(&encoder);
    encoder.restart_in_rows = coding.restartRows;
    encoder.optimize_coding = coding.optimized ? TRUE : FALSE;
    if (coding.fullColour)
        encoder.comp_info[0].h_samp_factor = encoder.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&encoder, TRUE);
    std::vector<uchar> line;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* from = image.constScanLine(y);
        line.assign(from, from + 3 * image.width());
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    const QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return jpeg;
}

// Where the coded data of each scan lies: from the end of its header to the marker that ends it
// (restart markers and stuffed bytes inside it), as {begin, end} pairs.
inline std::vector<std::pair<qsizetype, qsizetype>> scanData(const QByteArray& jpeg)
{
    std::vector<std::pair<qsizetype, qsizetype>> scans;
    const QByteArray sos("\xFF\xDA", 2);
    for (qsizetype at = jpeg.indexOf(sos); at >= 0 && at + 4 <= jpeg.size(); at = jpeg.indexOf(sos, at)) {
        const qsizetype begin = at + 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
        qsizetype end = begin;
        while (end + 1 < jpeg.size()
            && !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0
                && !(uchar(jpeg[end + 1]) >= 0xD0 && uchar(jpeg[end + 1]) <= 0xD7)))
            ++end;
        scans.emplace_back(begin, end);
        at = end;
    }
    return scans;
}

// jpeg cut after that share of its coded data (of every scan together, or of its last scan
// only) and closed with an end-of-image marker.
inline QByteArray cutWithEnd(const QByteArray& jpeg, double share, bool withinLastScan = false)
{
    auto scans = scanData(jpeg);
    if (scans.empty())
        return {};
    if (withinLastScan)
        scans.erase(scans.begin(), scans.end() - 1);
    qsizetype total = 0;
    for (const auto& [begin, end] : scans)
        total += end - begin;
    qsizetype left = qsizetype(double(total) * share);
    qsizetype at = scans.back().second;
    for (const auto& [begin, end] : scans) {
        if (left < end - begin) {
            at = begin + left;
            break;
        }
        left -= end - begin;
    }
    QByteArray cut = jpeg.left(at);
    // A cut that leaves an 0xFF last would make a stuffed byte of the end marker.
    while (cut.endsWith(char(0xFF)))
        cut.chop(1);
    return cut + QByteArray("\xFF\xD9", 2);
}

} // namespace arithmetic_jpeg_fixtures
