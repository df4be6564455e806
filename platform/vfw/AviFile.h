#pragma once

#include "platform/vfw/AviErr.h"
#include "platform/vfw/AviStreamInfo.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace platform::vfw {

// Open modes; this writer only creates files, so OF_WRITE | OF_CREATE is the one accepted mode.
inline constexpr std::uint32_t OF_WRITE = 0x0001;
inline constexpr std::uint32_t OF_CREATE = 0x1000;
// The one chunk flag a writer sets: the chunk can be shown without the chunks before it.
inline constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;
// AVI 1.0 keeps the whole file in one RIFF chunk with 32-bit offsets in its index; players
// read such files safely up to one GiB, so that is as far as the writer goes.
inline constexpr std::uint64_t kAvi10MaxFileSize = std::uint64_t { 1 } << 30;

// An AVI 1.0 file being written: RIFF "AVI " with the header list "hdrl" (avih, and per stream
// a "strl" with strh and strf), the data list "movi" and the index "idx1".
//
// The file grows under a temporary name beside the target; commit() writes the headers and the
// index and renames it over the target. Until then the target is untouched, and an AviFile
// destroyed without commit (or whose commit fails) removes its temporary file, so no half-written
// file ever stands under the target's name.
//
// Data chunks are appended in the order written. The headers sit in a room reserved before
// "movi"; the room grows freely until the first chunk is written and is fixed from then on.
class AviFile {
public:
    // AVIERR_BADFLAGS for any other mode than OF_WRITE | OF_CREATE, AVIERR_FILEOPEN when the
    // target cannot be written (no such folder, no permission, a folder of that name).
    // maxFileSize lowers the size limit (tests); it never raises it above kAvi10MaxFileSize.
    static std::int32_t open(const std::filesystem::path& target, std::uint32_t mode,
        std::unique_ptr<AviFile>& file, std::uint64_t maxFileSize = kAvi10MaxFileSize);

    ~AviFile();
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // Adds a stream of type "vids" or "auds" (else AVIERR_UNSUPPORTED); stream gets its number.
    std::int32_t createStream(const AviStreamInfo& info, int& stream);
    // The stream's "strf" content; set once, before the stream's first write.
    std::int32_t setFormat(int stream, std::span<const std::uint8_t> format);
    // Appends one chunk holding `samples` samples at sample number `start`, which must be the
    // stream's current length (or -1 for "at the end"). Empty data writes an empty chunk, which
    // players take as "repeat the previous frame". AVIERR_BADSIZE when the chunk would carry the
    // file past its size limit; nothing is written then and the file stays sound.
    std::int32_t write(int stream, std::int64_t start, std::int32_t samples,
        std::span<const std::uint8_t> data, std::uint32_t flags);

    // What a chunk of `bytes` adds to the finished file: its header, pad byte and index entry.
    static constexpr std::uint64_t chunkCost(std::uint64_t bytes) { return 8 + bytes + (bytes & 1) + 16; }
    // Whether chunks costing `cost` more still fit under the size limit, so a caller can refuse a
    // whole picture or recording before writing any of it.
    bool fits(std::uint64_t cost) const;
    // The size the file would have if committed now.
    std::uint64_t projectedSize() const;
    std::uint64_t maxFileSize() const { return fMaxFileSize; }
    std::int64_t streamLength(int stream) const;

    // Writes headers and index, flushes and renames the file over the target. On failure the
    // temporary file is removed and the target left as it was. The AviFile is spent either way.
    std::int32_t commit();

private:
    struct Stream {
        AviStreamInfo info;
        std::vector<std::uint8_t> format;
        bool formatSet = false;
        std::int64_t length = 0;
        std::uint32_t chunkId = 0;
        std::uint32_t largestChunk = 0;
        std::uint64_t bytes = 0;
    };
    struct IndexEntry {
        std::uint32_t chunkId;
        std::uint32_t flags;
        std::uint32_t offset; // from the "movi" identifier to the chunk header
        std::uint32_t size;
    };

    AviFile(std::filesystem::path target, std::filesystem::path temp, int fd, std::uint64_t maxFileSize);

    bool dataStarted() const { return !fIndex.empty(); }
    std::uint64_t headerSize(const std::vector<Stream>& streams) const;
    std::int32_t makeRoomFor(const std::vector<Stream>& streams);
    std::vector<std::uint8_t> headerBytes() const;
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void discard();

    std::filesystem::path fTarget;
    std::filesystem::path fTemp;
    int fFd;
    std::uint64_t fMaxFileSize;
    std::uint64_t fHeaderRoom;
    std::uint64_t fMoviBytes = 0; // the chunks after the "movi" identifier
    std::vector<Stream> fStreams;
    std::vector<IndexEntry> fIndex;
    bool fBroken = false; // a write failed half-way: the file can no longer be finished
    bool fSpent = false;
};

} // namespace platform::vfw
