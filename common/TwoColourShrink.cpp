#include "common/TwoColourShrink.h"

#include "common/CubicResampler.h"

#include <algorithm>
#include <vector>

namespace tellora {

namespace {

QRgb blend(QRgb zero, QRgb one, qint64 ones, qint64 all)
{
    const auto mix = [&](int a, int b) { return int((a * (all - ones) + b * ones + all / 2) / all); };
    return qRgba(mix(qRed(zero), qRed(one)), mix(qGreen(zero), qGreen(one)), mix(qBlue(zero), qBlue(one)),
        mix(qAlpha(zero), qAlpha(one)));
}

// The picture with every box of across x down pixels made one pixel of their average colour
// (premultiplied); the boxes at the right and bottom edges hold what is left.
QImage averageBoxes(const QImage& bits, int across, int down, bool opaque)
{
    const int width = (bits.width() + across - 1) / across;
    const int height = (bits.height() + down - 1) / down;
    QImage result(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const QRgb zero = qPremultiply(bits.color(0));
    const QRgb one = qPremultiply(bits.color(1));
    std::vector<qint64> ones(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(ones.begin(), ones.end(), 0);
        const int firstRow = y * down;
        const int rows = std::min(down, bits.height() - firstRow);
        for (int row = firstRow; row < firstRow + rows; ++row) {
            const uchar* line = bits.constScanLine(row);
            for (int x = 0; x < bits.width(); ++x)
                ones[size_t(x / across)] += (line[x >> 3] >> (7 - (x & 7))) & 1;
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int columns = std::min(across, bits.width() - x * across);
            out[x] = blend(zero, one, ones[size_t(x)], qint64(rows) * columns);
        }
    }
    return result;
}

} // namespace

QImage shrinkTwoColour(const QImage& image, QSize size)
{
    if (size.isEmpty() || image.isNull())
        return {};
    const bool twoColours
        = (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        && image.colorCount() >= 2;
    if (!twoColours || size.width() > image.width() || size.height() > image.height())
        return resampleBicubic(image, size);
    const QImage bits
        = image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono);
    if (bits.isNull())
        return {};
    const bool opaque = qAlpha(bits.color(0)) == 255 && qAlpha(bits.color(1)) == 255;
    // Whole boxes first, down to between two and four times the size, then the bicubic filter
    // for the rest: no box straddles two target pixels unevenly.
    const int across = std::max(1, bits.width() / (2 * size.width()));
    const int down = std::max(1, bits.height() / (2 * size.height()));
    const QImage averaged = averageBoxes(bits, across, down, opaque);
    if (averaged.isNull())
        return {};
    return averaged.size() == size ? averaged : resampleBicubic(averaged, size);
}

} // namespace tellora
