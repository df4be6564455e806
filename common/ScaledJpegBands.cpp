#include "common/ScaledJpegDecoder.h"

#include "common/JpegDecompression.h"

// A JPEG decoded straight to the size it is shown at: libjpeg hands the picture at its reduced
// scale a few rows at a time, and each pixel of the result is the average of the area of those
// rows it covers. Only a band of rows is held besides the result.

#include <QColor>
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace tellora::scaled_jpeg {

namespace {

constexpr int kBandRows = 16;

// For each pixel of a row of width target, the source pixels of a row of width source it covers
// and how much of each: the first source pixel, and the weights from it on.
struct Spans {
    std::vector<int> first;
    std::vector<int> start; // into weights
    std::vector<float> weights;
};

Spans spansFor(int source, int target)
{
    Spans spans;
    const double step = double(source) / target;
    spans.first.resize(size_t(target));
    spans.start.resize(size_t(target) + 1);
    for (int t = 0; t < target; ++t) {
        const double from = t * step;
        const double to = std::min<double>(source, (t + 1) * step);
        const int first = std::min(source - 1, int(from));
        spans.first[size_t(t)] = first;
        spans.start[size_t(t)] = int(spans.weights.size());
        for (int s = first; s < source && s < to; ++s)
            spans.weights.push_back(float(std::min<double>(to, s + 1) - std::max<double>(from, s)));
    }
    spans.start[size_t(target)] = int(spans.weights.size());
    return spans;
}

// The rows of the reduced picture averaged into rows of the result as they come.
class RowAverager {
public:
    RowAverager(QImage& result, int sourceWidth, int sourceHeight)
        : fResult(result)
        , fColumns(spansFor(sourceWidth, result.width()))
        , fRowStep(double(sourceHeight) / result.height())
        , fArea(float(double(sourceWidth) / result.width() * fRowStep))
        , fRow(size_t(result.width()) * 3)
        , fSum(size_t(result.width()) * 3)
    {
    }

    // The next row of the reduced picture, B, G, R, X a pixel.
    void add(const JSAMPLE* pixels)
    {
        const int width = fResult.width();
        const int* first = fColumns.first.data();
        const int* start = fColumns.start.data();
        const float* weights = fColumns.weights.data();
        float* out = fRow.data();
        for (int t = 0; t < width; ++t, out += 3) {
            float b = 0, g = 0, r = 0;
            const JSAMPLE* p = pixels + size_t(first[t]) * 4;
            for (int w = start[t]; w < start[t + 1]; ++w, p += 4) {
                const float weight = weights[w];
                b += weight * float(p[0]);
                g += weight * float(p[1]);
                r += weight * float(p[2]);
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
        }
        // The source row [fSourceRow, fSourceRow + 1) falls into one result row, or ends one and
        // starts the next.
        double from = fSourceRow++;
        const double to = fSourceRow;
        while (from < to && fTargetRow < fResult.height()) {
            const double rowEnd = (fTargetRow + 1) * fRowStep;
            const float part = float(std::min(to, rowEnd) - from);
            float* sum = fSum.data();
            const float* row = fRow.data();
            for (size_t i = 0, n = fSum.size(); i < n; ++i)
                sum[i] += part * row[i];
            from += part;
            if (rowEnd <= to + 1e-9)
                finishRow();
        }
    }

    // The last row, where the rounding of the steps left it open.
    void finish()
    {
        if (fTargetRow < fResult.height())
            finishRow();
    }

private:
    void finishRow()
    {
        auto* line = reinterpret_cast<QRgb*>(fResult.scanLine(fTargetRow++));
        const float perArea = 1.0f / fArea;
        const auto level = [perArea](float sum) { return std::clamp(int(sum * perArea + 0.5f), 0, 255); };
        for (int t = 0; t < fResult.width(); ++t)
            line[t] = qRgb(
                level(fSum[size_t(t) * 3 + 2]), level(fSum[size_t(t) * 3 + 1]), level(fSum[size_t(t) * 3]));
        std::fill(fSum.begin(), fSum.end(), 0.0f);
    }

    QImage& fResult;
    Spans fColumns;
    double fRowStep;
    float fArea;
    std::vector<float> fRow;
    std::vector<float> fSum;
    int fSourceRow = 0;
    int fTargetRow = 0;
};

// What the read makes, held by the caller: libjpeg leaves readBands by longjmp, past no destructor.
struct BandedResult {
    QImage image;
    std::unique_ptr<RowAverager> averager;
    std::vector<JSAMPLE> band;
    QSize reducedSize; // the picture at the reduced scale, in its stored axes
};

// Plain C state only here: libjpeg leaves by longjmp.
bool readBands(decompression::Read* read, const QByteArray& data, QSize target, BandedResult* made)
{
    decompression::prepare(read);
    if (setjmp(read->jump)) {
        jpeg_destroy_decompress(&read->source);
        return false;
    }
    decompression::open(read, data);
    // Colour pictures and grey ones; the others go the whole road.
    if ((read->source.jpeg_color_space != JCS_YCbCr && read->source.jpeg_color_space != JCS_RGB
            && read->source.jpeg_color_space != JCS_GRAYSCALE)
        || read->source.progressive_mode
        || read->source.num_components != (read->source.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3)) {
        jpeg_destroy_decompress(&read->source);
        return false;
    }
    read->source.out_color_space = JCS_EXT_BGRX;
    decompression::chooseScale(read->source, target);
    const int width = int(read->source.output_width);
    const int height = int(read->source.output_height);
    if (width < target.width() || height < target.height()) {
        jpeg_destroy_decompress(&read->source);
        return false;
    }
    made->reducedSize = QSize(width, height);
    made->image = QImage(target, QImage::Format_RGB32);
    if (made->image.isNull()) {
        jpeg_destroy_decompress(&read->source);
        throw std::bad_alloc();
    }
    made->averager = std::make_unique<RowAverager>(made->image, width, height);
    made->band.resize(size_t(width) * 4 * kBandRows);
    JSAMPROW rows[kBandRows];
    for (int i = 0; i < kBandRows; ++i)
        rows[i] = made->band.data() + size_t(width) * 4 * size_t(i);
    jpeg_start_decompress(&read->source);
    while (read->source.output_scanline < read->source.output_height) {
        const JDIMENSION got = jpeg_read_scanlines(&read->source, rows, kBandRows);
        if (got == 0)
            break;
        for (JDIMENSION i = 0; i < got; ++i)
            made->averager->add(rows[i]);
    }
    const bool whole = read->source.output_scanline == read->source.output_height;
    jpeg_abort_decompress(&read->source);
    jpeg_destroy_decompress(&read->source);
    if (!whole)
        return false;
    made->averager->finish();
    return true;
}

} // namespace

std::optional<QImage> decodeFitted(const QByteArray& data, QSize fitted, bool autoRotate, bool* averaged)
{
    const int orientation = autoRotate ? exifOrientation(data) : 1;
    const QSize target = turnsSideways(orientation) ? fitted.transposed() : fitted;
    if (target.isEmpty())
        return std::nullopt;
    auto read = std::make_unique<decompression::Read>();
    BandedResult made;
    if (!readBands(read.get(), data, target, &made))
        return std::nullopt;
    if (averaged)
        *averaged = made.reducedSize != target;
    made.averager.reset();
    return orient(made.image, orientation);
}

} // namespace tellora::scaled_jpeg
