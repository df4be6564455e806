#pragma once

#include "platform/vfw/BitmapInfoHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::vfw {

// A device-independent bitmap in one block (a "packed DIB"): a 40-byte BITMAPINFOHEADER, the
// colour table, then the rows, each padded to four bytes. Only uncompressed bitmaps (BI_RGB) of
// 1, 4, 8, 16, 24 or 32 bits a pixel are taken: the ones an uncompressed AVI stream can carry.
// The view borrows the bytes; it checks the header and knows where table and rows lie.
class DibView {
public:
    // The bytes must hold the whole bitmap the header describes; nullopt when they do not or
    // when the header describes no bitmap of the kinds above.
    static std::optional<DibView> fromBytes(std::span<const std::uint8_t> packed);
    // A block whose length only its header tells: the header is checked first, then the block
    // is taken to be as long as the header says. The caller vouches for that length.
    static std::optional<DibView> fromPackedDib(const void* block);
    // Where the parts of a bitmap with this header lie; nullopt for a header we do not take.
    struct Layout {
        std::size_t colourBytes; // the colour table after the header
        std::size_t imageBytes; // the rows
        std::size_t packedSize() const { return BitmapInfoHeader::kSize + colourBytes + imageBytes; }
    };
    static std::optional<Layout> layoutOf(const BitmapInfoHeader& header);

    // The header as read, with biSizeImage set to the real size of the rows.
    const BitmapInfoHeader& header() const { return fHeader; }
    std::uint32_t width() const { return static_cast<std::uint32_t>(fHeader.biWidth); }
    std::uint32_t height() const; // the number of rows, whichever way they are stored
    std::span<const std::uint8_t> colourTable() const { return fColourTable; }
    std::span<const std::uint8_t> bits() const { return fBits; }

    // Header and colour table: the format of a video stream carrying this picture.
    std::vector<std::uint8_t> format() const;
    // Whether another picture can follow this one in the same stream: the same size, depth,
    // row order and colours.
    bool sameFormat(const DibView& other) const;
    bool sameFormat(const BitmapInfoHeader& header, std::span<const std::uint8_t> colourTable) const;

private:
    DibView() = default;

    BitmapInfoHeader fHeader;
    std::span<const std::uint8_t> fColourTable;
    std::span<const std::uint8_t> fBits;
};

} // namespace platform::vfw
