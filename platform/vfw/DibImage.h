#pragma once

#include "platform/vfw/DibView.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform::vfw {

// A device-independent bitmap that owns its packed block, as loaded from a BMP file.
class DibImage {
public:
    // Reads a BMP file: "BM", the file header, an info header of 40 bytes or one of its longer
    // successors (52, 56, 108, 124), the colour table and the rows at the file header's offset.
    // Every part is checked against the file's length before it is read; nullopt for a file that
    // is missing, not a BMP, cut short, or holds a bitmap DibView does not take.
    static std::optional<DibImage> loadBmp(const std::filesystem::path& file);
    // Copies a packed DIB; nullopt when the bytes do not hold one.
    static std::optional<DibImage> fromPacked(std::vector<std::uint8_t> packed);

    DibView view() const;
    // The start of the packed block: what a bitmap handle of this system points at.
    const void* block() const { return fPacked.data(); }
    const std::vector<std::uint8_t>& bytes() const { return fPacked; }

private:
    explicit DibImage(std::vector<std::uint8_t> packed)
        : fPacked(std::move(packed))
    {
    }

    std::vector<std::uint8_t> fPacked;
};

} // namespace platform::vfw
