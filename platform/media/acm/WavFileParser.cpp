#include "platform/media/acm/WavFileParser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/media/acm/AcmResult.h"

namespace media::acm {

namespace {

// A format block larger than this is not a wave format; nothing we read needs more.
constexpr std::uint32_t kMaxFormatBlock = 4096;

std::uint32_t u32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

bool isId(const std::uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

bool holdsTogether(const WaveFormat& f)
{
    if (f.channels == 0 || f.samplesPerSec == 0 || f.blockAlign == 0 || f.avgBytesPerSec == 0)
        return false;
    return f.formatTag != WAVE_FORMAT_PCM || f.isConsistentPcm();
}

} // namespace

WavFileParser::~WavFileParser()
{
    close();
}

void WavFileParser::close()
{
    if (fFile >= 0)
        ::close(fFile);
    fFile = -1;
    fDataOffset = 0;
    fDataSize = 0;
}

HRESULT WavFileParser::open(const std::filesystem::path& file)
{
    close();
    // Not blocking: a FIFO under a .wav name must not hang the caller here.
    fFile = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fFile < 0)
        return resultFromErrno(errno);
    struct stat info { };
    if (::fstat(fFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close();
        return resultFromErrno(error == 0 ? EACCES : error);
    }
    const HRESULT hr = walk(static_cast<std::uint64_t>(info.st_size));
    if (failed(hr))
        close();
    return hr;
}

bool WavFileParser::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n
            = ::pread(fFile, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

HRESULT WavFileParser::walk(std::uint64_t fileSize)
{
    std::uint8_t header[12];
    if (fileSize < sizeof header || !readAt(0, header))
        return kInvalidFileFormat;
    if (!isId(header, "RIFF") || !isId(header + 8, "WAVE"))
        return kInvalidFileFormat;
    // The RIFF size bounds the chunks, but never beyond what the file holds.
    const std::uint64_t end = std::min<std::uint64_t>(fileSize, 8 + std::uint64_t(u32At(header + 4)));

    std::optional<WaveFormat> format;
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        std::uint8_t chunk[8];
        if (!readAt(pos, chunk))
            return resultFromErrno(EIO);
        const std::uint64_t size = u32At(chunk + 4);
        const std::uint64_t body = pos + 8;
        if (isId(chunk, "fmt ") && !format) {
            if (size < 16 || size > kMaxFormatBlock || body + size > end)
                return kInvalidFileFormat;
            std::vector<std::uint8_t> bytes(size);
            if (!readAt(body, bytes))
                return resultFromErrno(EIO);
            format = WaveFormat::fromBytes(bytes);
            if (!format || !holdsTogether(*format))
                return kInvalidFileFormat;
        } else if (isId(chunk, "data")) {
            if (!format)
                return kInvalidFileFormat;
            std::uint64_t held = std::min(size, end - body);
            if (format->formatTag == WAVE_FORMAT_PCM)
                held -= held % format->blockAlign;
            fFormat = *format;
            fDataOffset = body;
            fDataSize = held;
            return S_OK;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte.
        pos = body + size + (size & 1);
    }
    return kInvalidFileFormat;
}

HRESULT WavFileParser::read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const
{
    got = 0;
    if (fFile < 0)
        return E_UNEXPECTED;
    if (offset >= fDataSize)
        return S_OK;
    const std::size_t wanted
        = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), fDataSize - offset));
    while (got < wanted) {
        const ssize_t n
            = ::pread(fFile, out.data() + got, wanted - got, static_cast<off_t>(fDataOffset + offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return resultFromErrno(errno);
        if (n == 0)
            break; // the file became shorter since it was opened
        got += static_cast<std::size_t>(n);
    }
    return S_OK;
}

} // namespace media::acm
