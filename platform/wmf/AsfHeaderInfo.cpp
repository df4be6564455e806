#include "platform/wmf/AsfHeaderInfo.h"

#include "platform/riff/LittleEndian.h"
#include "platform/wmf/WmfError.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace platform::wmf {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// GUIDs as they lie in the file (the first three fields little-endian).
constexpr Guid kHeaderObject
    = { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr Guid kFilePropertiesObject
    = { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };
constexpr Guid kContentDescriptionObject
    = { 0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr Guid kExtendedContentDescriptionObject
    = { 0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50 };
constexpr Guid kHeaderExtensionObject
    = { 0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };
constexpr Guid kCodecListObject
    = { 0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6 };
constexpr Guid kMetadataObject
    = { 0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48, 0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA };
constexpr Guid kMetadataLibraryObject
    = { 0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49, 0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54 };

// The header object's own fields before its first object: GUID, size, object count, reserved.
constexpr std::uint64_t kHeaderObjectHead = 30;
// Every object starts with its GUID and its size.
constexpr std::size_t kObjectHead = 24;
// The header extension's fields before its objects: reserved GUID and word, data size.
constexpr std::size_t kHeaderExtensionHead = 22;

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

bool isGuid(std::span<const std::uint8_t> object, const Guid& guid)
{
    return object.size() >= guid.size() && std::memcmp(object.data(), guid.data(), guid.size()) == 0;
}

// Entries of a description (extended content description, codec list): count of them, each
// walked by entry, which takes its fields from the reader and is false when they do not fit.
template <class Entry> bool entriesFit(riff::le::Reader& in, std::uint32_t count, const Entry& entry)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.ok() || !entry(in))
            return false;
    }
    return in.ok();
}

// A name, value or text of `count` units of `unit` bytes, skipped when it lies in the object.
bool skipText(riff::le::Reader& in, std::uint64_t count, std::uint64_t unit = 1)
{
    if (count * unit > in.remaining())
        return false;
    in.skip(static_cast<std::size_t>(count * unit));
    return in.ok();
}

// The body of one object (after its GUID and size): its counts and lengths fit in it.
bool objectFits(std::span<const std::uint8_t> guid, std::span<const std::uint8_t> body);

// Objects back to back inside bytes, each with counts and lengths that fit: `count` of them (the
// header states how many it holds), or as many as fill the bytes (the header extension does not).
bool objectsFit(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> count)
{
    std::size_t at = 0;
    for (std::uint64_t i = 0; count ? i < *count : riff::le::fits(bytes, at, kObjectHead); ++i) {
        if (!riff::le::fits(bytes, at, kObjectHead))
            return false;
        const std::uint64_t size = riff::le::get64(bytes, at + 16);
        if (size < kObjectHead || size > bytes.size() - at)
            return false;
        const auto object = bytes.subspan(at, static_cast<std::size_t>(size));
        if (!objectFits(object.first(16), object.subspan(kObjectHead)))
            return false;
        at += static_cast<std::size_t>(size);
    }
    return true;
}

bool objectFits(std::span<const std::uint8_t> guid, std::span<const std::uint8_t> body)
{
    riff::le::Reader in(body);
    if (isGuid(guid, kContentDescriptionObject)) {
        std::uint64_t total = 0;
        for (int i = 0; i < 5; ++i)
            total += in.u16();
        return in.ok() && total <= in.remaining();
    }
    if (isGuid(guid, kExtendedContentDescriptionObject)) {
        const std::uint16_t count = in.u16();
        return entriesFit(in, count, [](riff::le::Reader& e) {
            if (!skipText(e, e.u16()))
                return false;
            e.skip(2); // the value's type
            return skipText(e, e.u16());
        });
    }
    if (isGuid(guid, kCodecListObject)) {
        in.skip(16);
        const std::uint32_t count = in.u32();
        return entriesFit(in, count, [](riff::le::Reader& e) {
            e.skip(2); // the codec's type
            // Name and description count characters of two bytes; the information, bytes.
            return skipText(e, e.u16(), 2) && skipText(e, e.u16(), 2) && skipText(e, e.u16());
        });
    }
    if (isGuid(guid, kMetadataObject) || isGuid(guid, kMetadataLibraryObject)) {
        const std::uint16_t count = in.u16();
        return entriesFit(in, count, [](riff::le::Reader& e) {
            e.skip(4); // language and stream
            const std::uint16_t name = e.u16();
            e.skip(2); // the value's type
            const std::uint32_t data = e.u32();
            return skipText(e, name) && skipText(e, data);
        });
    }
    if (isGuid(guid, kHeaderExtensionObject)) {
        in.skip(18);
        const std::uint32_t size = in.u32();
        if (!in.ok() || size > in.remaining())
            return false;
        return objectsFit(body.subspan(kHeaderExtensionHead, size), std::nullopt);
    }
    return true;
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

bool asfHeaderFits(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    std::uint8_t head[kHeaderObjectHead];
    if (ec || !in || !read(in, head, sizeof head) || std::memcmp(head, kHeaderObject.data(), 16) != 0)
        return false;
    const std::uint64_t headerSize = le64(head + 16);
    const std::uint32_t objects = le32(head + 24);
    if (headerSize < kHeaderObjectHead || headerSize > fileSize
        || objects > (headerSize - kHeaderObjectHead) / kObjectHead)
        return false;
    // The header is at most the file, which is at hand: read whole, then walked in memory.
    std::vector<std::uint8_t> header(static_cast<std::size_t>(headerSize - kHeaderObjectHead));
    return read(in, header.data(), header.size()) && objectsFit(header, objects);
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
