/*
 * Writes a WAV file in place and brings its size fields up to date after each block of audio.
 * After open, writeHeader starts a new file or continueAfter takes over an existing one;
 * writeAudio then appends, rewindTo goes back to record over the end, and complete settles the
 * sizes before close. fWrittenSize is the current end of the audio, and fHighWaterSize remembers
 * how far it reached before a rewind, so that complete can account for the bytes between. Header
 * and audio go through writeAt at explicit offsets.
 */
#include "filters/WavDataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "filters/FileResult.h"
#include "platform/files/HandedFiles.h"
#include "platform/riff/LittleEndian.h"

namespace zavrec {

namespace {

using platform::riff::le::put32;

void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

WavDataFile::WavDataFile(std::int64_t largestFile)
    : fLargestFile(std::min(largestFile, kLargestFile))
{
}

WavDataFile::~WavDataFile()
{
    close();
}

media::HRESULT WavDataFile::open(const std::filesystem::path& path, bool existing)
{
    close();
    // The file the take made and holds under this name is the one written, whatever the name
    // denotes by now; any other name is opened as it is.
    int file = platform::files::handed::openGiven(path);
    // A file handed over is already open and may hold data, so a new recording empties it here;
    // O_TRUNC does the same for one opened by name.
    if (file >= 0 && !existing && ::ftruncate(file, 0) != 0) {
        const int error = errno;
        ::close(file);
        return resultFromFileError(error);
    }
    if (file < 0) {
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
        // O_NONBLOCK keeps it from hanging on a pipe.
        const int flags
            = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (existing ? 0 : O_CREAT | O_TRUNC);
        file = ::open(path.c_str(), flags, 0666);
    }
    if (file < 0)
        return resultFromFileError(errno);
    struct stat st { };
    const bool known = ::fstat(file, &st) == 0;
    // Only a reopening of the path last opened is compared. Device and inode together identify a
    // file, so another one put under the same name is told apart; close leaves these fields alone
    // for this check.
    const bool reopening = existing && fInode != 0 && path == fPath;
    const bool same
        = !reopening || (known && S_ISREG(st.st_mode) && st.st_dev == fDevice && st.st_ino == fInode);
    if (!known || !same) {
        ::close(file);
        return kResultFileReplaced;
    }
    fPath = path;
    fDevice = st.st_dev;
    fInode = st.st_ino;
    fFile = file;
    return media::S_OK;
}

void WavDataFile::close()
{
    if (fFile >= 0)
        ::close(fFile);
    fFile = -1;
}

media::HRESULT WavDataFile::writeHeader(std::span<const std::uint8_t> formatBlock)
{
    std::vector<std::uint8_t> header;
    header.reserve(static_cast<std::size_t>(kHeaderBeforeFormat + kHeaderAfterFormat) + formatBlock.size());
    putTag(header, "RIFF");
    put32(header, 0);
    putTag(header, "WAVE");
    putTag(header, "bext");
    put32(header, kBextSize);
    header.resize(header.size() + kBextSize, 0);
    putTag(header, "fmt ");
    put32(header, static_cast<std::uint32_t>(formatBlock.size()));
    header.insert(header.end(), formatBlock.begin(), formatBlock.end());
    putTag(header, "data");
    put32(header, 0);
    // Readable from the start: a RIFF chunk that ends with the (still empty) audio.
    platform::riff::le::set32(header, 4, static_cast<std::uint32_t>(header.size() - 8));
    const media::HRESULT hr = writeAt(0, header);
    if (media::failed(hr))
        return hr;
    // The header ends with the data chunk's tag and size, 4 bytes each, so the chunk begins 8
    // bytes before the end.
    fDataChunkPosition = static_cast<std::int64_t>(header.size()) - 8;
    fWrittenSize = 0;
    fHighWaterSize = 0;
    fHasHeader = true;
    return media::S_OK;
}

void WavDataFile::continueAfter(std::int64_t dataChunkPosition, std::uint32_t dataSize)
{
    fDataChunkPosition = dataChunkPosition;
    fWrittenSize = dataSize;
    fHighWaterSize = dataSize;
    fHasHeader = true;
}

std::uint32_t WavDataFile::room() const
{
    // With a limit of 1000, audio starting at 100 and 880 bytes written, 20 are left. The upper
    // bound below keeps the data size within 32 bits.
    const std::int64_t left = fLargestFile - (audioStart() + fWrittenSize);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, 0xFFFFFFFFLL - fWrittenSize));
}

media::HRESULT WavDataFile::writeAudio(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return media::S_OK;
    if (bytes.size() > room())
        return kResultFileTooLarge;
    const std::int64_t start = audioStart() + fWrittenSize;
    const auto grown = static_cast<std::uint32_t>(fWrittenSize + bytes.size());
    media::HRESULT hr = writeAt(start, bytes);
    if (media::succeeded(hr))
        hr = writeCurrentSizes(grown);
    if (media::failed(hr)) {
        // Part of the bytes may have landed past the old end of the file; cut them off so the
        // file ends with whole audio. Bytes over old audio (after a rewind) only replaced zeros.
        if (fWrittenSize >= fHighWaterSize && ::ftruncate(fFile, start) != 0) {
            // Nothing better to do: the sizes written at completion still exclude them.
        }
        writeCurrentSizes(fWrittenSize);
        return hr;
    }
    fWrittenSize = grown;
    return media::S_OK;
}

media::HRESULT WavDataFile::writeCurrentSizes(std::uint32_t audioBytes)
{
    // Written after the audio they describe, so they never claim bytes that are not there yet.
    const std::int64_t riffSize = std::min<std::int64_t>(audioStart() + audioBytes - 8, 0xFFFFFFFF);
    const media::HRESULT hr = writeU32At(4, static_cast<std::uint32_t>(riffSize));
    return media::failed(hr) ? hr : writeU32At(fDataChunkPosition + 4, audioBytes);
}

// With 1000 bytes written, a rewind to 400 zeroes bytes 400 to 999 and sets the high-water size to
// 1000; a second one to 300 before any new audio keeps that 1000 through the max. A position at or
// past the end changes nothing.
media::HRESULT WavDataFile::rewindTo(std::uint32_t bytePosition)
{
    if (bytePosition >= fWrittenSize)
        return media::S_OK;
    fHighWaterSize = std::max(fWrittenSize, fHighWaterSize);
    fWrittenSize = bytePosition;
    static const std::vector<std::uint8_t> zeros(64 * 1024, 0);
    std::int64_t offset = audioStart() + bytePosition;
    const std::int64_t end = audioStart() + fHighWaterSize;
    while (offset < end) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - offset, zeros.size()));
        const media::HRESULT hr = writeAt(offset, { zeros.data(), n });
        if (media::failed(hr))
            return hr;
        offset += static_cast<std::int64_t>(n);
    }
    return writeCurrentSizes(fWrittenSize);
}

media::HRESULT WavDataFile::complete()
{
    if (!isOpen())
        return media::S_OK;
    struct stat st { };
    if (::fstat(fFile, &st) != 0)
        return resultFromFileError(errno);
    // Taken from the real file length, so it also covers a tail left by a rewind and chunks that
    // follow the audio.
    const auto riffSize
        = static_cast<std::uint32_t>(std::clamp<std::int64_t>(st.st_size - 8, 0, 0xFFFFFFFFLL));
    media::HRESULT hr = writeU32At(4, riffSize);
    if (media::failed(hr))
        return hr;
    // After a rewind to 400 of 1000 bytes with nothing new recorded, the data chunk holds 400 and
    // a JUNK chunk of 600 - 8 = 592 bytes covers the rest, which readers skip. The sum is made in
    // 64 bits because it could wrap near 4 GiB.
    if (static_cast<std::uint64_t>(fWrittenSize) + 8 < fHighWaterSize) {
        hr = writeU32At(fDataChunkPosition + 4, fWrittenSize);
        if (media::succeeded(hr)) {
            std::vector<std::uint8_t> junk;
            putTag(junk, "JUNK");
            put32(junk, fHighWaterSize - fWrittenSize - 8);
            hr = writeAt(audioStart() + fWrittenSize, junk);
        }
        return hr;
    }
    // A gap of 8 bytes or less leaves no space for a chunk with content, so the data size takes it
    // in: 994 of 1000 gives 1000, and the audio ends with six zero bytes.
    return writeU32At(fDataChunkPosition + 4, std::max(fWrittenSize, fHighWaterSize));
}

media::HRESULT WavDataFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!isOpen())
        return media::E_UNEXPECTED;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(
            fFile, bytes.data() + done, bytes.size() - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return resultFromFileError(errno);
        // Retrying a write that takes nothing could loop forever, so it counts as a full disk; a
        // short write just continues after the bytes taken.
        if (n == 0)
            return kResultDiskFull;
        done += static_cast<std::size_t>(n);
    }
    return media::S_OK;
}

media::HRESULT WavDataFile::writeU32At(std::int64_t offset, std::uint32_t value)
{
    std::uint8_t bytes[4];
    platform::riff::le::set32(bytes, 0, value);
    return writeAt(offset, bytes);
}

} // namespace zavrec
