/*
 * Writes an AVI 1.0 file front to back while leaving its header for last. Opening creates a
 * uniquely named temporary file, and each stream then needs its format before it accepts data.
 * Chunks are written at absolute offsets behind a reserved header room, and every one also leaves
 * an entry in an in-memory index. The room size, the count of data bytes and that index together
 * fix every later offset and the final size. Committing writes the index behind the data, fills
 * the room with the headers and renames the file. A failed chunk write marks the object broken,
 * and commit then only cleans up.
 */
#include "platform/vfw/AviFile.h"

#include "platform/vfw/BitmapInfoHeader.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <system_error>
#include <unistd.h>

namespace platform::vfw {

namespace {

// Set unconditionally in the main header, because commit() writes an "idx1" chunk even when no
// data was written.
constexpr std::uint32_t AVIF_HASINDEX = 0x10;
// Room before "movi" at the start: two streams with a full 256-colour palette need about 1.4 KiB.
constexpr std::uint64_t kInitialHeaderRoom = 4096;
constexpr std::uint64_t kHeaderRoomStep = 2048;
constexpr std::uint64_t kMoviListHeader = 12; // "LIST", size, "movi"
constexpr std::uint64_t kIndexHeader = 8; // "idx1", size
// Four 32-bit fields: chunk id, flags, offset and size. It must match what commit() writes for
// each entry, since projectedSize() counts with it.
constexpr std::uint64_t kIndexEntrySize = 16;
// Payload sizes of "strh" and "avih", without the 8 bytes of chunk id and size. They must equal
// the sum of the fields headerBytes() puts out, or the sizes and the header room no longer agree.
constexpr std::size_t kStreamHeaderSize = 56;
constexpr std::size_t kMainHeaderSize = 56;

// RIFF chunks start at even offsets, so an odd payload takes one more byte: 5 becomes 6, while 6
// stays 6.
std::uint64_t padded(std::uint64_t n)
{
    return n + (n & 1);
}

// "00db", "01wb", ...: the stream number in two decimal digits and the kind of data.
std::uint32_t chunkIdFor(int stream, const char (&kind)[3])
{
    // Two digits hold stream numbers 0 to 99 only, which is why createStream() stops at 100
    // streams. Stream 12 with "wb" gives "12wb".
    const char text[5]
        = { static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10), kind[0], kind[1], 0 };
    return fourCC(text);
}

void putId(std::vector<std::uint8_t>& out, std::uint32_t id)
{
    le::put32(out, id);
}

// Returns an open descriptor and sets made, or returns -1 and leaves made alone. O_EXCL makes the
// call fail when the name is already taken, so an existing file is never opened. Only that case is
// retried under a new random name, up to 64 times; another error, such as a missing folder, ends
// the search at once.
int createExclusive(const std::filesystem::path& folder, const std::string& stem, std::filesystem::path& made)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        const auto candidate = folder / ("." + stem + ".part-" + suffix);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

std::int32_t AviFile::open(const std::filesystem::path& target, std::uint32_t mode,
    std::unique_ptr<AviFile>& file, std::uint64_t maxFileSize)
{
    // Drops whatever the caller's pointer held, including an uncommitted file and its temporary,
    // so that after a failure it is null.
    file.reset();
    if (mode != (OF_WRITE | OF_CREATE))
        return AVIERR_BADFLAGS;
    if (target.empty() || !target.has_filename())
        return AVIERR_FILEOPEN;
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec))
        return AVIERR_FILEOPEN;
    // The temporary must lie in the target's own folder, since rename() cannot move a file between
    // file systems. A bare name such as "clip.avi" has no parent path and uses the current folder.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::filesystem::path temp;
    const int fd = createExclusive(folder, target.filename().string(), temp);
    if (fd < 0)
        return AVIERR_FILEOPEN;
    file.reset(new AviFile(target, temp, fd, std::min(maxFileSize, kAvi10MaxFileSize)));
    return AVI_OK;
}

AviFile::AviFile(std::filesystem::path target, std::filesystem::path temp, int fd, std::uint64_t maxFileSize)
    : fTarget(std::move(target))
    , fTemp(std::move(temp))
    , fFd(fd)
    , fMaxFileSize(maxFileSize)
    , fHeaderRoom(kInitialHeaderRoom)
{
}

AviFile::~AviFile()
{
    discard();
}

// Shared by the destructor and the failure paths of commit(). Each resource is marked as gone once
// released, so repeated calls do nothing more, and after a successful commit there is nothing left
// to close or delete.
void AviFile::discard()
{
    if (fFd >= 0) {
        ::close(fFd);
        fFd = -1;
    }
    if (!fTemp.empty()) {
        ::unlink(fTemp.c_str());
        fTemp.clear();
    }
    fSpent = true;
}

// Must count exactly the bytes headerBytes() produces before the JUNK chunk. With one stream and a
// 40-byte format that is 88 + 84 + 40 = 212.
std::uint64_t AviFile::headerSize(const std::vector<Stream>& streams) const
{
    std::uint64_t size = 12 + 12 + 8 + kMainHeaderSize; // RIFF "AVI ", LIST "hdrl", avih
    for (const auto& s : streams)
        size += 12 + 8 + kStreamHeaderSize + 8 + padded(s.format.size()); // LIST "strl", strh, strf
    return size;
}

// The header must fill its room exactly or leave space for a JUNK chunk header.
std::int32_t AviFile::makeRoomFor(const std::vector<Stream>& streams)
{
    const auto needed = headerSize(streams);
    // A gap of 1 to 7 bytes could not hold a JUNK header, so with a room of 4096 a header of 4096
    // or 4088 bytes fits but one of 4090 does not.
    const auto fitsIn = [needed](std::uint64_t room) { return needed == room || needed + 8 <= room; };
    if (fitsIn(fHeaderRoom))
        return AVI_OK;
    // Chunks already stand at offsets counted from the current room, so it cannot grow any more.
    // Streams and formats that still fit are accepted even now.
    if (dataStarted())
        return AVIERR_BUFFERTOOSMALL;
    // Rounds up to a whole step with the JUNK header included: 4090 needed gives 4098, which
    // becomes 6144.
    fHeaderRoom = (needed + 8 + kHeaderRoomStep - 1) / kHeaderRoomStep * kHeaderRoomStep;
    return AVI_OK;
}

std::int32_t AviFile::createStream(const AviStreamInfo& info, int& stream)
{
    if (fSpent)
        return AVIERR_BADHANDLE;
    if (info.fccType != fourCC("vids") && info.fccType != fourCC("auds"))
        return AVIERR_UNSUPPORTED;
    if (fStreams.size() >= 100)
        return AVIERR_UNSUPPORTED;
    // headerBytes() divides by dwRate, and a zero dwScale would give samples no duration.
    if (info.dwScale == 0 || info.dwRate == 0)
        return AVIERR_BADPARAM;
    // Works on a copy, so that a refusal by makeRoomFor() leaves the existing streams and their
    // numbers unchanged. setFormat() does the same.
    auto streams = fStreams;
    Stream s;
    s.info = info;
    streams.push_back(s);
    if (const auto hr = makeRoomFor(streams); aviFailed(hr))
        return hr;
    fStreams = std::move(streams);
    stream = static_cast<int>(fStreams.size() - 1);
    return AVI_OK;
}

std::int32_t AviFile::setFormat(int stream, std::span<const std::uint8_t> format)
{
    if (fSpent)
        return AVIERR_BADHANDLE;
    if (stream < 0 || static_cast<std::size_t>(stream) >= fStreams.size() || format.empty())
        return AVIERR_BADPARAM;
    if (fStreams[stream].formatSet || format.size() > 0xFFFF)
        return AVIERR_UNSUPPORTED;
    auto streams = fStreams;
    auto& s = streams[stream];
    s.format.assign(format.begin(), format.end());
    s.formatSet = true;
    if (s.info.fccType == fourCC("auds")) {
        s.chunkId = chunkIdFor(stream, "wb");
    } else {
        // A header that cannot be read counts as compressed and gets "dc", just like any
        // compression other than BI_RGB.
        const auto header = BitmapInfoHeader::read(format);
        const bool uncompressed = header && header->biCompression == BI_RGB;
        s.chunkId = chunkIdFor(stream, uncompressed ? "db" : "dc");
    }
    if (const auto hr = makeRoomFor(streams); aviFailed(hr))
        return hr;
    fStreams = std::move(streams);
    return AVI_OK;
}

// An empty file with the initial room comes to 4096 + 12 + 8 = 4116 bytes. Each write raises this
// by exactly chunkCost() of its data: 5 bytes add 14 to the data and 16 to the index, 30 in all.
std::uint64_t AviFile::projectedSize() const
{
    return fHeaderRoom + kMoviListHeader + fMoviBytes + kIndexHeader + kIndexEntrySize * fIndex.size();
}

bool AviFile::fits(std::uint64_t cost) const
{
    const auto size = projectedSize();
    // The subtraction comes after the size check and so cannot wrap, whereas adding a huge cost to
    // size could.
    return size <= fMaxFileSize && cost <= fMaxFileSize - size;
}

std::int64_t AviFile::streamLength(int stream) const
{
    if (stream < 0 || static_cast<std::size_t>(stream) >= fStreams.size())
        return -1;
    return fStreams[stream].length;
}

// pwrite() may store only part of the bytes or be interrupted by a signal, so the loop goes on
// from where it stopped. Empty input succeeds without a call.
bool AviFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const auto n = ::pwrite(fFd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::int32_t AviFile::write(int stream, std::int64_t start, std::int32_t samples,
    std::span<const std::uint8_t> data, std::uint32_t flags)
{
    if (fSpent)
        return AVIERR_BADHANDLE;
    if (fBroken)
        return AVIERR_FILEWRITE;
    if (stream < 0 || static_cast<std::size_t>(stream) >= fStreams.size() || samples < 0)
        return AVIERR_BADPARAM;
    if ((flags & ~AVIIF_KEYFRAME) != 0)
        return AVIERR_BADFLAGS;
    auto& s = fStreams[stream];
    if (start != -1 && start != s.length)
        return AVIERR_BADPARAM;
    if (!s.formatSet)
        return AVIERR_BADFORMAT;
    // The size limit keeps the 32-bit offsets and sizes below from being cut off. The sample count
    // is summed in 64 bits, so it cannot wrap before it is compared.
    if (data.size() > std::numeric_limits<std::uint32_t>::max() || !fits(chunkCost(data.size()))
        || s.length + samples > std::numeric_limits<std::int32_t>::max())
        return AVIERR_BADSIZE;

    const std::uint64_t chunkAt = fHeaderRoom + kMoviListHeader + fMoviBytes;
    std::vector<std::uint8_t> head;
    putId(head, s.chunkId);
    le::put32(head, static_cast<std::uint32_t>(data.size()));
    const std::uint8_t pad[1] = { 0 };
    if (!writeAt(chunkAt, head) || !writeAt(chunkAt + 8, data)
        || ((data.size() & 1) && !writeAt(chunkAt + 8 + data.size(), pad))) {
        // Part of the chunk may be on disk. The index and counters are updated only after a
        // complete write, so they never describe this chunk.
        fBroken = true;
        return AVIERR_FILEWRITE;
    }
    // Offsets count from the "movi" identifier, which is itself 4 bytes long, so the first chunk
    // has offset 4.
    fIndex.push_back({ s.chunkId, flags, static_cast<std::uint32_t>(4 + fMoviBytes),
        static_cast<std::uint32_t>(data.size()) });
    fMoviBytes += 8 + padded(data.size());
    s.length += samples;
    s.bytes += data.size();
    s.largestChunk = std::max(s.largestChunk, static_cast<std::uint32_t>(data.size()));
    return AVI_OK;
}

std::vector<std::uint8_t> AviFile::headerBytes() const
{
    // The first video stream supplies the frame time, frame count and picture size of the main
    // header; without one these are 0.
    const Stream* video = nullptr;
    for (const auto& s : fStreams)
        if (!video && s.info.fccType == fourCC("vids"))
            video = &s;

    std::uint32_t largest = 0;
    double longestSeconds = 0;
    for (const auto& s : fStreams) {
        largest = std::max({ largest, s.largestChunk, s.info.dwSuggestedBufferSize });
        longestSeconds
            = std::max(longestSeconds, static_cast<double>(s.length) * s.info.dwScale / s.info.dwRate);
    }

    std::vector<std::uint8_t> out;
    putId(out, fourCC("RIFF"));
    le::put32(out, 0); // patched by commit() once the whole size is known
    putId(out, fourCC("AVI "));
    putId(out, fourCC("LIST"));
    const auto hdrlSizeAt = out.size();
    le::put32(out, 0);
    putId(out, fourCC("hdrl"));

    putId(out, fourCC("avih"));
    le::put32(out, kMainHeaderSize);
    // Microseconds per frame, with the fraction cut off: scale 1 and rate 25 give 40000.
    le::put32(
        out, video ? static_cast<std::uint32_t>(1000000.0 * video->info.dwScale / video->info.dwRate) : 0);
    le::put32(out, longestSeconds > 0 ? static_cast<std::uint32_t>(fMoviBytes / longestSeconds) : 0);
    le::put32(out, 0); // padding granularity
    le::put32(out, AVIF_HASINDEX);
    le::put32(out, video ? static_cast<std::uint32_t>(video->length) : 0);
    le::put32(out, 0); // initial frames
    le::put32(out, static_cast<std::uint32_t>(fStreams.size()));
    le::put32(out, largest);
    le::put32(
        out, video ? static_cast<std::uint32_t>(video->info.rcFrame.right - video->info.rcFrame.left) : 0);
    le::put32(
        out, video ? static_cast<std::uint32_t>(video->info.rcFrame.bottom - video->info.rcFrame.top) : 0);
    for (int i = 0; i < 4; ++i)
        le::put32(out, 0);

    for (const auto& s : fStreams) {
        putId(out, fourCC("LIST"));
        le::put32(out, static_cast<std::uint32_t>(4 + 8 + kStreamHeaderSize + 8 + padded(s.format.size())));
        putId(out, fourCC("strl"));
        putId(out, fourCC("strh"));
        le::put32(out, kStreamHeaderSize);
        putId(out, s.info.fccType);
        putId(out, s.info.fccHandler);
        le::put32(out, s.info.dwFlags);
        le::put16(out, s.info.wPriority);
        le::put16(out, s.info.wLanguage);
        le::put32(out, s.info.dwInitialFrames);
        le::put32(out, s.info.dwScale);
        le::put32(out, s.info.dwRate);
        le::put32(out, s.info.dwStart);
        le::put32(out, static_cast<std::uint32_t>(s.length));
        le::put32(out, std::max(s.info.dwSuggestedBufferSize, s.largestChunk));
        le::put32(out, s.info.dwQuality);
        le::put32(out, s.info.dwSampleSize);
        le::put16(out, static_cast<std::uint16_t>(s.info.rcFrame.left));
        le::put16(out, static_cast<std::uint16_t>(s.info.rcFrame.top));
        le::put16(out, static_cast<std::uint16_t>(s.info.rcFrame.right));
        le::put16(out, static_cast<std::uint16_t>(s.info.rcFrame.bottom));
        putId(out, fourCC("strf"));
        // The size field leaves out the pad byte, while the enclosing "strl" size above includes
        // it.
        le::put32(out, static_cast<std::uint32_t>(s.format.size()));
        out.insert(out.end(), s.format.begin(), s.format.end());
        if (s.format.size() & 1)
            out.push_back(0);
    }
    // Taken before the JUNK chunk is added, which therefore lies outside the "hdrl" list. The size
    // excludes the list's own id and size field.
    const auto hdrlSize = static_cast<std::uint32_t>(out.size() - hdrlSizeAt - 4);
    for (int i = 0; i < 4; ++i)
        out[hdrlSizeAt + i] = static_cast<std::uint8_t>(hdrlSize >> (8 * i));

    // Fill the room up to "movi" with a JUNK chunk (makeRoomFor keeps at least its header free).
    if (out.size() < fHeaderRoom) {
        const auto junk = fHeaderRoom - out.size() - 8;
        putId(out, fourCC("JUNK"));
        le::put32(out, static_cast<std::uint32_t>(junk));
        out.resize(fHeaderRoom, 0);
    }
    // These 12 bytes follow the room directly, so the header ends exactly where write() placed the
    // first chunk.
    putId(out, fourCC("LIST"));
    le::put32(out, static_cast<std::uint32_t>(4 + fMoviBytes));
    putId(out, fourCC("movi"));
    return out;
}

std::int32_t AviFile::commit()
{
    if (fSpent)
        return AVIERR_BADHANDLE;
    if (fBroken) {
        discard();
        return AVIERR_FILEWRITE;
    }
    std::vector<std::uint8_t> index;
    putId(index, fourCC("idx1"));
    le::put32(index, static_cast<std::uint32_t>(kIndexEntrySize * fIndex.size()));
    for (const auto& e : fIndex) {
        putId(index, e.chunkId);
        le::put32(index, e.flags);
        le::put32(index, e.offset);
        le::put32(index, e.size);
    }
    auto header = headerBytes();
    const auto fileSize = projectedSize();
    // The RIFF size does not count its own 8-byte header, so a file of 4116 bytes stores 4108,
    // lowest byte first.
    const auto riffSize = static_cast<std::uint32_t>(fileSize - 8);
    for (int i = 0; i < 4; ++i)
        header[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));

    // The data is flushed before the rename, so the target's name is not given to contents the
    // system has yet to store.
    const bool written = writeAt(fHeaderRoom + kMoviListHeader + fMoviBytes, index) && writeAt(0, header)
        && ::ftruncate(fFd, static_cast<off_t>(fileSize)) == 0 && ::fdatasync(fFd) == 0;
    const int fd = fFd;
    // Cleared before closing, so that discard() cannot close the same descriptor number a second
    // time if a later step fails.
    fFd = -1;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(fTemp.c_str(), fTarget.c_str()) != 0) {
        discard();
        return AVIERR_FILEWRITE;
    }
    // The temporary name no longer exists after the rename; clearing it keeps the destructor from
    // trying to delete it.
    fTemp.clear();
    fSpent = true;
    return AVI_OK;
}

} // namespace platform::vfw
