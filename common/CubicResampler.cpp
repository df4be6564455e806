#include "common/CubicResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace tellora {

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double cubic(double x)
{
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
    return 0.0;
}

// For each destination position along one axis: the first source position and the fixed-point
// weights of the taps from there; the weights of one position add up to kWeightOne.
struct Taps {
    int count = 0;
    std::vector<int> first;
    std::vector<int32_t> weights; // count per destination position
};

Taps makeTaps(int source, int destination)
{
    Taps taps;
    const double scale = static_cast<double>(destination) / source;
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = 2.0 * stretch;
    taps.count = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(destination);
    taps.weights.assign(static_cast<size_t>(destination) * taps.count, 0);
    std::vector<double> w(taps.count);
    for (int d = 0; d < destination; ++d) {
        const double centre = (d + 0.5) / scale - 0.5;
        const int first = static_cast<int>(std::floor(centre - support)) + 1;
        double sum = 0.0;
        for (int k = 0; k < taps.count; ++k) {
            w[k] = cubic((first + k - centre) / stretch);
            sum += w[k];
        }
        // Taps outside the picture fold onto its edge pixels.
        std::vector<int32_t> fixed(taps.count, 0);
        int lo = std::clamp(first, 0, source - 1);
        int total = 0;
        for (int k = 0; k < taps.count; ++k) {
            const int s = std::clamp(first + k, 0, source - 1);
            const int index = std::clamp(s - lo, 0, taps.count - 1);
            const int value = static_cast<int>(std::lround(w[k] / sum * kWeightOne));
            fixed[index] += value;
            total += value;
        }
        // Rounding leftovers go to the centre tap.
        const int centreIndex = std::clamp(static_cast<int>(std::lround(centre)) - lo, 0, taps.count - 1);
        fixed[centreIndex] += kWeightOne - total;
        taps.first[d] = lo;
        std::copy(fixed.begin(), fixed.end(), taps.weights.begin() + static_cast<ptrdiff_t>(d) * taps.count);
    }
    return taps;
}

inline uint8_t clampByte(int64_t value)
{
    const int64_t v = (value + (int64_t(1) << (kWeightBits * 2 - 1))) >> (kWeightBits * 2);
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

QImage resampleBicubic(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage::Format format
        = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage src = image.format() == format ? image : image.convertToFormat(format);
    if (src.isNull())
        return {};
    const int sw = src.width();
    const int sh = src.height();
    const int dw = size.width();
    const int dh = size.height();
    const Taps across = makeTaps(sw, dw);
    const Taps down = makeTaps(sh, dh);

    QImage result(dw, dh, format);
    if (result.isNull())
        return {};
    // Source rows filtered across (one weight applied, 32-bit sums) wait in a ring of as many
    // rows as one output row takes: the output row's window only moves down, so each source row
    // is filtered once and the ring stays small enough for the cache, whatever the picture size.
    const int ringRows = down.count;
    std::vector<int32_t> ring;
    std::vector<int64_t> acc;
    try {
        ring.resize(static_cast<size_t>(ringRows) * dw * 4);
        acc.resize(static_cast<size_t>(dw) * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const auto ringRow
        = [&](int sourceRow) { return ring.data() + static_cast<size_t>(sourceRow % ringRows) * dw * 4; };
    const auto filterAcross = [&](int y) {
        const uint8_t* line = src.constScanLine(y);
        int32_t* out = ringRow(y);
        for (int x = 0; x < dw; ++x) {
            const int32_t* w = across.weights.data() + static_cast<size_t>(x) * across.count;
            const int first = across.first[x];
            const int count = std::min(across.count, sw - first);
            int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            const uint8_t* p = line + first * 4;
            for (int k = 0; k < count; ++k, p += 4) {
                c0 += w[k] * p[0];
                c1 += w[k] * p[1];
                c2 += w[k] * p[2];
                c3 += w[k] * p[3];
            }
            out[x * 4 + 0] = c0;
            out[x * 4 + 1] = c1;
            out[x * 4 + 2] = c2;
            out[x * 4 + 3] = c3;
        }
    };

    const bool alpha = format == QImage::Format_ARGB32_Premultiplied;
    int filtered = 0; // source rows below this one are in the ring or no longer needed
    for (int y = 0; y < dh; ++y) {
        const int32_t* w = down.weights.data() + static_cast<size_t>(y) * down.count;
        const int first = down.first[y];
        const int count = std::min(down.count, sh - first);
        for (filtered = std::max(filtered, first); filtered < first + count; ++filtered)
            filterAcross(filtered);
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = 0; k < count; ++k) {
            if (w[k] == 0)
                continue;
            const int32_t* row = ringRow(first + k);
            const int64_t weight = w[k];
            for (int i = 0; i < dw * 4; ++i)
                acc[i] += weight * row[i];
        }
        uint8_t* out = result.scanLine(y);
        for (int x = 0; x < dw; ++x) {
            uint8_t b = clampByte(acc[x * 4 + 0]);
            uint8_t g = clampByte(acc[x * 4 + 1]);
            uint8_t r = clampByte(acc[x * 4 + 2]);
            uint8_t a = alpha ? clampByte(acc[x * 4 + 3]) : 255;
            if (alpha) { // premultiplied colours never exceed their alpha
                b = std::min(b, a);
                g = std::min(g, a);
                r = std::min(r, a);
            }
            out[x * 4 + 0] = b;
            out[x * 4 + 1] = g;
            out[x * 4 + 2] = r;
            out[x * 4 + 3] = a;
        }
    }
    return result;
}

} // namespace tellora
