#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One walker over RIFF chunks for every reader of the system (WAV, AVI, the .zav and SWF
// containers). Every size is checked against the bytes that are there before it is used, so a
// damaged, truncated or hostile file can send no read outside itself, no offset round a 32-bit
// wrap and no allocation beyond a limit the caller gives.
namespace platform::riff {

// Where chunks are read from: a file or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly out.size() bytes at offset: 0, or the errno of the failure (EIO when the
    // bytes are not all there, as when the file shrank since it was measured).
    virtual int readAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : fBytes(bytes)
    {
    }
    std::uint64_t size() const override { return fBytes.size(); }
    int readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> fBytes;
};

// A regular file opened for reading. Opening does not block (a FIFO under a .wav name cannot
// hang the caller) and refuses what is not a regular file (EISDIR for a folder).
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;

    // 0, or the errno of the failure; nothing stays open after a failure.
    int open(const std::filesystem::path& file);
    void close();
    bool isOpen() const { return fFile >= 0; }
    // The open file, for a caller that copies from it; -1 when none is open.
    int fd() const { return fFile; }

    std::uint64_t size() const override { return fSize; }
    int readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    // Reads up to out.size() bytes at offset; `got` falls short only at the end of the file.
    int readSome(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const;

private:
    int fFile = -1;
    std::uint64_t fSize = 0;
};

using FourCC = std::array<char, 4>;

enum class RiffError {
    None,
    ReadFailed, // the source could not be read; systemError() holds the errno
    NotRiff, // no "RIFF" header, or a form type other than the one asked for
    ChunkCut, // a chunk needed whole runs past the end of its container (or of the file)
    TooLarge, // a chunk is larger than the caller's limit
    TooDeep, // LIST chunks nested deeper than kMaxDepth
};

struct RiffChunk {
    FourCC id {};
    // The list or form type of a "LIST" or "RIFF" chunk ("INFO", "WAVE"); spaces otherwise.
    FourCC listType { ' ', ' ', ' ', ' ' };
    std::uint64_t headerOffset = 0; // of the 8-byte chunk header
    std::uint64_t dataOffset = 0; // of the chunk's data: headerOffset + 8
    std::uint32_t declaredSize = 0; // the size the header states
    // The data bytes that lie inside the container: declaredSize, or less when the chunk runs
    // past the end of its container (a file cut short, a size that would wrap an offset).
    std::uint64_t size = 0;

    bool is(std::string_view fourcc) const { return fourcc == std::string_view(id.data(), 4); }
    bool isList() const { return is("LIST") || is("RIFF"); }
    bool hasListType(std::string_view type) const { return type == std::string_view(listType.data(), 4); }
    bool cut() const { return size < declaredSize; }
};

// Walks the chunks of one level: a RIFF form, or the inside of a LIST. Chunks are word-aligned,
// so the pad byte after an odd-sized chunk is stepped over. A chunk that runs past the end of
// its container is handed out once with `size` cut to what is there, and ends the walk of that
// level: nothing after it can be trusted. Fewer than 8 bytes left at the end of a level (a
// missing pad byte, stray bytes) end the walk quietly.
class RiffChunkWalker {
public:
    // LIST chunks nested deeper than this are refused (TooDeep), so a crafted file cannot make
    // a recursive reader run out of stack.
    static constexpr int kMaxDepth = 16;

    // The chunks of the RIFF form at the start of source; formType empty takes any form. The
    // RIFF size is not trusted (a writer stopped early leaves it 0): the form runs to the end of
    // the source. NotRiff or ReadFailed in error() when the 12-byte header is not there.
    static RiffChunkWalker form(const ByteSource& source, std::string_view formType = {});

    // The chunks in [begin, end) of source (end is cut to the source's size).
    RiffChunkWalker(const ByteSource& source, std::uint64_t begin, std::uint64_t end, int depth = 0);

    // The next chunk, or nothing at the end of the level or after an error.
    std::optional<RiffChunk> next();
    // The next chunk with this id on this level (others are stepped over).
    std::optional<RiffChunk> find(std::string_view fourcc);

    // The chunks inside a RIFF or LIST chunk (after its list type). TooDeep past kMaxDepth.
    RiffChunkWalker children(const RiffChunk& list) const;

    // The chunk's data, whole: ChunkCut when the chunk runs past its container, TooLarge when
    // its size is above maxBytes, ReadFailed on a read error. An error is kept in error() and
    // ends the walk.
    RiffError readData(const RiffChunk& chunk, std::size_t maxBytes, std::vector<std::uint8_t>& out);

    RiffError error() const { return fError; }
    // The errno of a ReadFailed error.
    int systemError() const { return fSystemError; }
    bool ok() const { return fError == RiffError::None; }
    const RiffChunk& formChunk() const { return fForm; }

private:
    void fail(RiffError error, int systemError = 0);

    const ByteSource* fSource;
    std::uint64_t fPosition;
    std::uint64_t fEnd;
    int fDepth;
    bool fDone = false;
    RiffError fError = RiffError::None;
    int fSystemError = 0;
    RiffChunk fForm; // the RIFF chunk itself, for walkers made by form()
};

} // namespace platform::riff
