#include "platform/vfw/DibImage.h"

#include "platform/vfw/LittleEndian.h"

#include <fstream>

namespace platform::vfw {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// A picture bigger than an AVI 1.0 file can hold is of no use here, and is not read into memory.
constexpr std::uintmax_t kLargestBmp = std::uintmax_t { 1 } << 30;

bool readWhole(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kLargestBmp)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file may have changed length since it was measured: keep only what was read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

} // namespace

std::optional<DibImage> DibImage::loadBmp(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> data;
    if (!readWhole(file, data))
        return std::nullopt;
    const std::span<const std::uint8_t> bytes(data);
    if (bytes.size() < kFileHeaderSize + BitmapInfoHeader::kSize || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint64_t bitsAt = le::get32(bytes, 10);
    const std::uint64_t infoSize = le::get32(bytes, kFileHeaderSize);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return std::nullopt;
    // The longer headers begin with the same 40 bytes; what they add (masks, colour space)
    // means nothing for BI_RGB rows, so the picture is kept with the plain header.
    auto header = BitmapInfoHeader::read(bytes.subspan(kFileHeaderSize));
    header->biSize = BitmapInfoHeader::kSize;
    const auto layout = DibView::layoutOf(*header);
    if (!layout)
        return std::nullopt;
    const std::uint64_t tableAt = kFileHeaderSize + infoSize;
    if (tableAt + layout->colourBytes > bitsAt || bitsAt > bytes.size()
        || bytes.size() - bitsAt < layout->imageBytes)
        return std::nullopt;

    std::vector<std::uint8_t> packed;
    packed.reserve(layout->packedSize());
    header->appendTo(packed);
    const auto table = bytes.subspan(tableAt, layout->colourBytes);
    const auto rows = bytes.subspan(bitsAt, layout->imageBytes);
    packed.insert(packed.end(), table.begin(), table.end());
    packed.insert(packed.end(), rows.begin(), rows.end());
    return DibImage(std::move(packed));
}

std::optional<DibImage> DibImage::fromPacked(std::vector<std::uint8_t> packed)
{
    if (!DibView::fromBytes(packed))
        return std::nullopt;
    return DibImage(std::move(packed));
}

DibView DibImage::view() const
{
    return *DibView::fromBytes(fPacked);
}

} // namespace platform::vfw
