#include "platform/wmf/AsfHeaderInfo.h"

#include "platform/riff/LittleEndian.h"
#include "platform/wmf/WmfError.h"

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform::wmf {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// GUIDs as they lie in the file (the first three fields little-endian).
constexpr Guid kHeaderObject
    = { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr Guid kFilePropertiesObject
    = { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };

std::uint64_t le64(const std::uint8_t* p)
{
    return riff::le::get64({ p, 8 }, 0);
}

std::uint32_t le32(const std::uint8_t* p)
{
    return riff::le::get32({ p, 4 }, 0);
}

bool read(std::ifstream& in, std::uint8_t* into, std::size_t n)
{
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

} // namespace

std::uint64_t AsfHeaderInfo::duration() const
{
    const std::uint64_t prerollUnits = preroll * 10000;
    return playDuration > prerollUnits ? playDuration - prerollUnits : 0;
}

bool AsfHeaderInfo::truncated(std::uint64_t actualSize) const
{
    return !broadcast && fileSize != 0 && actualSize < fileSize;
}

std::uint64_t AsfHeaderInfo::wholePacketsEnd(std::uint64_t actualSize) const
{
    const std::uint64_t first = headerSize + kDataObjectHead;
    if (minPacketSize == 0 || minPacketSize != maxPacketSize || actualSize < first)
        return 0;
    return first + (actualSize - first) / minPacketSize * minPacketSize;
}

void AsfHeaderInfo::checkReadable(const std::filesystem::path& file) const
{
    std::error_code ec;
    if (truncated(std::filesystem::file_size(file, ec)))
        throw WmfError(
            WmfError::Kind::Truncated, file.string() + " is cut off: it ends before its header says");
    // Packets are read by this size; without one no packet can be found in the file.
    if (!broadcast && (minPacketSize == 0 || minPacketSize != maxPacketSize))
        throw WmfError(WmfError::Kind::NotSupported, file.string() + " states no usable packet size");
}

std::optional<AsfHeaderInfo> readAsfHeaderInfo(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint8_t header[30];
    if (!in || !read(in, header, sizeof header) || std::memcmp(header, kHeaderObject.data(), 16) != 0)
        return std::nullopt;
    const std::uint64_t headerSize = le64(header + 16);
    const std::uint32_t objects = le32(header + 24);
    std::uint64_t offset = sizeof header;
    for (std::uint32_t i = 0; i < objects && offset + 24 <= headerSize; ++i) {
        std::uint8_t object[24];
        in.seekg(static_cast<std::streamoff>(offset));
        if (!read(in, object, sizeof object))
            return std::nullopt;
        // An object lies inside the header: a size past its end (or one that wraps the offset
        // round) would send the walk outside it, or back over objects already seen.
        const std::uint64_t size = le64(object + 16);
        if (size < 24 || size > headerSize - offset)
            return std::nullopt;
        if (std::memcmp(object, kFilePropertiesObject.data(), 16) == 0) {
            // File ID, file size, creation date, packet count, play and send durations,
            // preroll, flags: 80 bytes after the object header.
            std::uint8_t body[80];
            if (size < 24 + sizeof body || !read(in, body, sizeof body))
                return std::nullopt;
            AsfHeaderInfo info;
            info.fileSize = le64(body + 16);
            info.packetCount = le64(body + 32);
            info.playDuration = le64(body + 40);
            info.preroll = le64(body + 56);
            info.broadcast = (le32(body + 64) & 1) != 0;
            info.minPacketSize = le32(body + 68);
            info.maxPacketSize = le32(body + 72);
            info.fileSizeOffset = offset + 24 + 16;
            info.headerSize = headerSize;
            return info;
        }
        offset += size;
    }
    return std::nullopt;
}

} // namespace platform::wmf

namespace platform::wmf {

bool updateAsfFileSize(const std::filesystem::path& file)
{
    const auto info = readAsfHeaderInfo(file);
    if (!info)
        return false;
    if (info->broadcast)
        return true; // a broadcast header states no size
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return false;
    if (size == info->fileSize)
        return true;
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!io)
        return false;
    std::vector<std::uint8_t> field;
    riff::le::put64(field, size);
    io.seekp(static_cast<std::streamoff>(info->fileSizeOffset));
    io.write(reinterpret_cast<const char*>(field.data()), static_cast<std::streamsize>(field.size()));
    io.flush();
    return static_cast<bool>(io);
}

} // namespace platform::wmf
