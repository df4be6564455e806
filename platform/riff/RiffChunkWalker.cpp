/*
 * Steps a position through a ByteSource one chunk header at a time and clips each size to the
 * bytes its container holds. form() checks the 12-byte header and returns a walker placed after
 * it; next() reads a chunk and moves on, find() loops over next(), and children() starts a
 * separate walker one level deeper. fail() records the error and ends the walk. A walker keeps a
 * pointer to its source, so the source must outlive it and its children.
 */
#include "platform/riff/RiffChunkWalker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/riff/LittleEndian.h"

namespace platform::riff {

namespace {

constexpr std::uint64_t kChunkHeader = 8;

FourCC fourccAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    FourCC id {};
    std::memcpy(id.data(), bytes.data() + at, 4);
    return id;
}

} // namespace

int MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // The offset is tested first so that the subtraction cannot wrap. With 10 bytes, 4 wanted at
    // offset 8 are refused because only 2 remain.
    if (offset > fBytes.size() || out.size() > fBytes.size() - offset)
        return EIO;
    std::copy_n(fBytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return 0;
}

FileSource::~FileSource()
{
    close();
}

// The moved-from object is left at -1, so its destructor does not close the descriptor that now
// belongs here.
FileSource::FileSource(FileSource&& other) noexcept
    : fFile(std::exchange(other.fFile, -1))
    , fSize(std::exchange(other.fSize, 0))
{
}

FileSource& FileSource::operator=(FileSource&& other) noexcept
{
    if (this != &other) {
        close();
        fFile = std::exchange(other.fFile, -1);
        fSize = std::exchange(other.fSize, 0);
    }
    return *this;
}

int FileSource::open(const std::filesystem::path& file)
{
    close();
    if (file.empty())
        return ENOENT;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat info { };
    // The descriptor is examined, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile. errno is saved before ::close can overwrite it.
    const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(info.st_mode)) {
        // A folder answers as on Windows; a device or FIFO is not a file we read.
        const int error = statError != 0 ? statError : S_ISDIR(info.st_mode) ? EISDIR : EACCES;
        ::close(fd);
        return error;
    }
    fFile = fd;
    fSize = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

void FileSource::close()
{
    if (fFile >= 0)
        ::close(fFile);
    fFile = -1;
    fSize = 0;
}

int FileSource::readSome(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const
{
    got = 0;
    if (fFile < 0)
        return EBADF;
    // pread may return fewer bytes than asked: if 12 are wanted and 5 arrive, the next call asks
    // for 7 at offset + 5. It leaves the descriptor's own file position alone.
    while (got < out.size()) {
        const ssize_t n
            = ::pread(fFile, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // The end of the file is no error here; `got` stays short, and readAt turns that into EIO.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t got = 0;
    if (const int error = readSome(offset, out, got); error != 0)
        return error;
    return got == out.size() ? 0 : EIO;
}

RiffChunkWalker RiffChunkWalker::form(const ByteSource& source, std::string_view formType)
{
    RiffChunkWalker walker(source, 12, source.size());
    std::array<std::uint8_t, 12> header {};
    if (source.size() < header.size()) {
        walker.fail(RiffError::NotRiff);
        return walker;
    }
    if (const int error = source.readAt(0, header); error != 0) {
        walker.fail(RiffError::ReadFailed, error);
        return walker;
    }
    walker.fForm.id = fourccAt(header, 0);
    walker.fForm.listType = fourccAt(header, 8);
    walker.fForm.declaredSize = le::get32(header, 4);
    walker.fForm.dataOffset = kChunkHeader;
    // This size only describes the form to callers of formChunk(); the walk itself ends at
    // source.size(). The subtraction cannot wrap, since at least 12 bytes are there.
    walker.fForm.size = std::min<std::uint64_t>(walker.fForm.declaredSize, source.size() - kChunkHeader);
    if (!walker.fForm.is("RIFF") || (!formType.empty() && !walker.fForm.hasListType(formType)))
        walker.fail(RiffError::NotRiff);
    return walker;
}

RiffChunkWalker::RiffChunkWalker(const ByteSource& source, std::uint64_t begin, std::uint64_t end, int depth)
    : fSource(&source)
    , fPosition(begin)
    , fEnd(std::min(end, source.size()))
    , fDepth(depth)
{
    // A walker at depth 16 still works; one at 17 is built already failed, so its next() returns
    // nothing.
    if (depth > kMaxDepth)
        fail(RiffError::TooDeep);
}

void RiffChunkWalker::fail(RiffError error, int systemError)
{
    fError = error;
    fSystemError = systemError;
    fDone = true;
}

std::optional<RiffChunk> RiffChunkWalker::next()
{
    // The order matters: with the position past the end, the unsigned subtraction would wrap to a
    // huge value.
    if (fDone || fPosition > fEnd || fEnd - fPosition < kChunkHeader) {
        fDone = true;
        return std::nullopt;
    }
    std::array<std::uint8_t, 8> header {};
    if (const int error = fSource->readAt(fPosition, header); error != 0) {
        fail(RiffError::ReadFailed, error);
        return std::nullopt;
    }
    RiffChunk chunk;
    chunk.id = fourccAt(header, 0);
    chunk.declaredSize = le::get32(header, 4);
    chunk.headerOffset = fPosition;
    chunk.dataOffset = fPosition + kChunkHeader;
    // 64-bit offsets: a size near 4 GiB cannot wrap round to an earlier chunk, it only runs past
    // the end of the container and is cut there.
    const std::uint64_t room = fEnd - chunk.dataOffset;
    chunk.size = std::min<std::uint64_t>(chunk.declaredSize, room);
    // A list with under 4 bytes of data has no room for a type and keeps the spaces.
    if (chunk.isList() && chunk.size >= 4) {
        std::array<std::uint8_t, 4> type {};
        if (const int error = fSource->readAt(chunk.dataOffset, type); error != 0) {
            fail(RiffError::ReadFailed, error);
            return std::nullopt;
        }
        chunk.listType = fourccAt(type, 0);
    }
    // A whole chunk is stepped over with its pad byte: 3 bytes of data at offset 20 put the next
    // header at 24. The min covers a last pad byte that is missing.
    if (chunk.cut())
        fDone = true; // nothing after a chunk that runs past the end can be found
    else
        fPosition = std::min(fEnd, chunk.dataOffset + chunk.size + (chunk.size & 1));
    return chunk;
}

std::optional<RiffChunk> RiffChunkWalker::find(std::string_view fourcc)
{
    while (auto chunk = next())
        if (chunk->is(fourcc))
            return chunk;
    return std::nullopt;
}

RiffChunkWalker RiffChunkWalker::children(const RiffChunk& list) const
{
    // An 18-byte list with data at 20 gives the range 24 to 38. A list shorter than its type gives
    // an empty range.
    const std::uint64_t begin = list.dataOffset + std::min<std::uint64_t>(list.size, 4);
    return RiffChunkWalker(*fSource, begin, list.dataOffset + list.size, fDepth + 1);
}

RiffError RiffChunkWalker::readData(
    const RiffChunk& chunk, std::size_t maxBytes, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (chunk.cut()) {
        fail(RiffError::ChunkCut);
        return fError;
    }
    // The limit is checked before the resize, so a size from the file cannot cause a larger
    // allocation.
    if (chunk.size > maxBytes) {
        fail(RiffError::TooLarge);
        return fError;
    }
    out.resize(static_cast<std::size_t>(chunk.size));
    if (const int error = fSource->readAt(chunk.dataOffset, out); error != 0) {
        out.clear();
        fail(RiffError::ReadFailed, error);
    }
    return fError;
}

} // namespace platform::riff
