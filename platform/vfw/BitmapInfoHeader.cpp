/*
 * Converts the 40-byte bitmap header between little-endian bytes and the struct, one field at a
 * time, so the struct's layout in memory plays no part. read and appendTo go through the same
 * fields in the same order and have to change together. Neither judges the values;
 * DibView::layoutOf does that.
 */
#include "platform/vfw/BitmapInfoHeader.h"

#include "platform/vfw/LittleEndian.h"

namespace platform::vfw {

std::optional<BitmapInfoHeader> BitmapInfoHeader::read(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kSize)
        return std::nullopt;
    BitmapInfoHeader h;
    h.biSize = le::get32(bytes, 0);
    h.biWidth = static_cast<std::int32_t>(le::get32(bytes, 4));
    // Signed fields are read as unsigned and cast: 0xFFFFFFFD becomes -3, three rows stored
    // top-down.
    h.biHeight = static_cast<std::int32_t>(le::get32(bytes, 8));
    h.biPlanes = le::get16(bytes, 12);
    h.biBitCount = le::get16(bytes, 14);
    h.biCompression = le::get32(bytes, 16);
    h.biSizeImage = le::get32(bytes, 20);
    h.biXPelsPerMeter = static_cast<std::int32_t>(le::get32(bytes, 24));
    h.biYPelsPerMeter = static_cast<std::int32_t>(le::get32(bytes, 28));
    h.biClrUsed = le::get32(bytes, 32);
    h.biClrImportant = le::get32(bytes, 36);
    return h;
}

void BitmapInfoHeader::appendTo(std::vector<std::uint8_t>& out) const
{
    le::put32(out, biSize);
    le::put32(out, static_cast<std::uint32_t>(biWidth));
    le::put32(out, static_cast<std::uint32_t>(biHeight));
    le::put16(out, biPlanes);
    le::put16(out, biBitCount);
    le::put32(out, biCompression);
    le::put32(out, biSizeImage);
    le::put32(out, static_cast<std::uint32_t>(biXPelsPerMeter));
    le::put32(out, static_cast<std::uint32_t>(biYPelsPerMeter));
    le::put32(out, biClrUsed);
    le::put32(out, biClrImportant);
}

} // namespace platform::vfw
