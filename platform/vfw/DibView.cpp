/*
 * Works out from a bitmap header how long the colour table and the rows are, and hands out spans
 * over them. layoutOf decides which headers are accepted; fromBytes holds its sizes against the
 * bytes given, and fromPackedDib uses them to find the length of the block before taking the same
 * path. A view copies the header but borrows table and rows, so the block must outlive it.
 */
#include "platform/vfw/DibView.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::vfw {

std::optional<DibView::Layout> DibView::layoutOf(const BitmapInfoHeader& h)
{
    if (h.biSize != BitmapInfoHeader::kSize || h.biWidth <= 0 || h.biHeight == 0
        || h.biHeight == std::numeric_limits<std::int32_t>::min() || h.biPlanes != 1
        || h.biCompression != BI_RGB)
        return std::nullopt;
    const std::uint32_t bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    // A palette bitmap with biClrUsed 0 carries the full table of 2^bpp entries.
    std::uint64_t colours = h.biClrUsed;
    if (bpp <= 8) {
        if (colours == 0)
            colours = std::uint64_t { 1 } << bpp;
        if (colours > (std::uint64_t { 1 } << bpp))
            return std::nullopt;
    } else if (colours > 256) {
        // Above 8 bits a table is optional, but its entries still count, since the rows start
        // after them.
        return std::nullopt;
    }
    // Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes. Even the largest width and height keep the product below 2^64, so the limit
    // check sees the true size.
    const std::uint64_t stride = (static_cast<std::uint64_t>(h.biWidth) * bpp + 31) / 32 * 4;
    const std::uint64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::uint64_t image = stride * rows;
    if (image > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return Layout { static_cast<std::size_t>(colours * 4), static_cast<std::size_t>(image) };
}

std::optional<DibView> DibView::fromBytes(std::span<const std::uint8_t> packed)
{
    const auto header = BitmapInfoHeader::read(packed);
    if (!header)
        return std::nullopt;
    const auto layout = layoutOf(*header);
    // The subtraction cannot wrap, because read has already insisted on 40 bytes.
    if (!layout || packed.size() - BitmapInfoHeader::kSize < layout->colourBytes + layout->imageBytes)
        return std::nullopt;
    DibView view;
    view.fHeader = *header;
    view.fHeader.biSizeImage = static_cast<std::uint32_t>(layout->imageBytes);
    view.fColourTable = packed.subspan(BitmapInfoHeader::kSize, layout->colourBytes);
    view.fBits = packed.subspan(BitmapInfoHeader::kSize + layout->colourBytes, layout->imageBytes);
    return view;
}

std::optional<DibView> DibView::fromPackedDib(const void* block)
{
    if (!block)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // The span is exactly kSize long, so read cannot fail and the header is used without a test.
    const auto header = BitmapInfoHeader::read(std::span(bytes, BitmapInfoHeader::kSize));
    const auto layout = layoutOf(*header);
    if (!layout)
        return std::nullopt;
    return fromBytes(std::span(bytes, layout->packedSize()));
}

std::uint32_t DibView::height() const
{
    return static_cast<std::uint32_t>(
        fHeader.biHeight < 0 ? -static_cast<std::int64_t>(fHeader.biHeight) : fHeader.biHeight);
}

std::vector<std::uint8_t> DibView::format() const
{
    std::vector<std::uint8_t> out;
    fHeader.appendTo(out);
    out.insert(out.end(), fColourTable.begin(), fColourTable.end());
    return out;
}

bool DibView::sameFormat(const DibView& o) const
{
    return sameFormat(o.fHeader, o.fColourTable);
}

bool DibView::sameFormat(const BitmapInfoHeader& h, std::span<const std::uint8_t> colourTable) const
{
    // biClrUsed is not compared, but the tables are: at 8 bits, 0 and 256 both mean 256 entries
    // and can match.
    return fHeader.biWidth == h.biWidth && fHeader.biHeight == h.biHeight
        && fHeader.biBitCount == h.biBitCount && fHeader.biCompression == h.biCompression
        && std::ranges::equal(fColourTable, colourTable);
}

} // namespace platform::vfw
