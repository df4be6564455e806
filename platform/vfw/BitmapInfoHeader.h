#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::vfw {

inline constexpr std::uint32_t BI_RGB = 0;

// The 40-byte header of a device-independent bitmap, as it stands in BMP files, packed DIBs and
// the format of an uncompressed AVI video stream.
struct BitmapInfoHeader {
    static constexpr std::size_t kSize = 40;

    std::uint32_t biSize = kSize;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up; negative: top-down
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    // Reads the first 40 bytes; nullopt when fewer are given. Nothing is checked here.
    static std::optional<BitmapInfoHeader> read(std::span<const std::uint8_t> bytes);
    void appendTo(std::vector<std::uint8_t>& out) const;
};

} // namespace platform::vfw
