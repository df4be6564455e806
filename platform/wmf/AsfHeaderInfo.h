#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::wmf {

// What the File Properties object at the start of an ASF file says about the whole file.
// FFmpeg does not hand these out, and they are how a cut-off file shows itself: the header
// is written last and names the complete file's size.
struct AsfHeaderInfo {
    std::uint64_t fileSize = 0; // 0 while a file is still being written
    std::uint64_t packetCount = 0;
    std::uint64_t playDuration = 0; // 100-ns units, preroll included
    std::uint64_t preroll = 0; // milliseconds
    bool broadcast = false; // sizes and durations are not valid
    // Every data packet of a file has this size; 0 or two sizes that differ is a damaged header.
    std::uint32_t minPacketSize = 0;
    std::uint32_t maxPacketSize = 0;
    std::uint64_t fileSizeOffset = 0; // where the file size field lies in the file
    std::uint64_t headerSize = 0; // the header object's size: the data object follows it

    // The 50 bytes of the data object before its first packet.
    static constexpr std::uint64_t kDataObjectHead = 50;

    // The playing time of the content in 100-ns units (play duration less the preroll).
    std::uint64_t duration() const;
    // True when the file on disk is shorter than its header says.
    bool truncated(std::uint64_t actualSize) const;
    // Where the last whole packet of a file of actualSize bytes ends (packets follow the data
    // object's head back to back); 0 without a usable packet size.
    std::uint64_t wholePacketsEnd(std::uint64_t actualSize) const;
    // Refuses a file that cannot be read by this header, before any of it is decoded: one that
    // ends before the size the header names (WmfError Truncated), or one that states no single
    // packet size to find its packets by (NotSupported). `file` is the file the header was
    // read from.
    void checkReadable(const std::filesystem::path& file) const;
};

// Reads the header of an ASF file; nullopt when the file does not start with an ASF header
// object holding a File Properties object.
std::optional<AsfHeaderInfo> readAsfHeaderInfo(const std::filesystem::path& file);

// Whether the header of an ASF file holds together before a tag library walks it: the header lies
// inside the file and every object inside the header (and inside the header extension, for the
// objects it carries); the descriptions, the codec list and the metadata objects hold no more
// entries than fit in them, and every name, value and text of an entry lies inside its object. A
// tag reader trusts those counts and lengths: a few hundred bytes that claim 65,535 attributes
// cost it seconds and hundreds of megabytes. False for a file that is no ASF file or cannot be
// read.
bool asfHeaderFits(const std::filesystem::path& file);

// Sets the File Properties' file size to the file's length. A tag editor that grows the header
// (TagLib does) leaves the old length there, which strict readers take for a cut-off file.
// False when the file has no ASF header or cannot be written.
bool updateAsfFileSize(const std::filesystem::path& file);

} // namespace platform::wmf
