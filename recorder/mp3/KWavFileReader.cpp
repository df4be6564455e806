#include "mp3/KWavFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mp3/SystemResult.h"

namespace zavrec {

namespace {

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::int64_t kChunkHeader = 8;
constexpr std::uint32_t kPcmRecordSize = 16;

} // namespace

KWavFileReader::~KWavFileReader()
{
    close();
}

ResultCode KWavFileReader::open(const std::filesystem::path& path)
{
    if (isOpen())
        return 0;
    if (path.empty())
        return WAV_E_NO_PATH;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return resultFromErrno(errno);
    fFile = file;
    struct stat st { };
    if (::fstat(fFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close();
        return resultFromErrno(error);
    }
    fFileSize = st.st_size;
    const ResultCode result = parse();
    if (result != 0)
        close();
    return result;
}

ResultCode KWavFileReader::parse()
{
    if (!readAt(0, fRiffHeader, sizeof fRiffHeader))
        return WAV_E_NO_HEADER;
    fPosition = sizeof fRiffHeader;

    std::uint32_t size = 0;
    if (const ResultCode r = findChunk("fmt ", size); r != 0)
        return r;
    // A format chunk shorter than the PCM record would make us read the next chunk as format.
    if (size < kPcmRecordSize)
        return WAV_E_CHUNK_NOT_FOUND;
    std::uint8_t record[kPcmRecordSize];
    if (!readAt(fPosition, record, sizeof record))
        return WAV_E_CHUNK_NOT_FOUND;
    fFormatChunkSize = size;
    fFormat.formatTag = u16(record);
    fFormat.channels = u16(record + 2);
    fFormat.sampleRate = u32(record + 4);
    fFormat.byteRate = u32(record + 8);
    fFormat.blockAlign = u16(record + 12);
    fFormat.bitsPerSample = u16(record + 14);
    fPosition += size + (size & 1);

    if (std::memcmp(fRiffHeader, "RIFF", 4) != 0 || std::memcmp(fRiffHeader + 8, "WAVE", 4) != 0)
        return WAV_E_NOT_RIFF_WAVE;
    if (fFormat.formatTag != 1)
        return WAV_E_NOT_PCM;
    if (fFormat.bitsPerSample != 8 && fFormat.bitsPerSample != 16)
        return WAV_E_SAMPLE_SIZE;

    if (const ResultCode r = findChunk("data", size); r != 0)
        return r;
    fDataChunkPosition = fPosition - kChunkHeader;
    fDataSize = size;
    fReadPosition = fPosition;
    // A truncated file holds less than its header says; hand out only what is there.
    fRemaining = std::min<std::int64_t>(size, fFileSize - fPosition);
    return 0;
}

ResultCode KWavFileReader::findChunk(const char* id, std::uint32_t& size)
{
    for (;;) {
        std::uint8_t header[kChunkHeader];
        if (!readAt(fPosition, header, sizeof header))
            return WAV_E_CHUNK_NOT_FOUND;
        size = u32(header + 4);
        fPosition += kChunkHeader;
        if (std::memcmp(header, id, 4) == 0)
            return 0;
        // Sizes are unsigned 32-bit and offsets 64-bit, so chunks of 2 GiB and more are skipped
        // correctly; RIFF pads odd-sized chunks to an even length.
        fPosition += static_cast<std::int64_t>(size) + (size & 1);
        if (fPosition >= fFileSize)
            return WAV_E_CHUNK_NOT_FOUND;
    }
}

bool KWavFileReader::readAt(std::int64_t offset, void* buffer, std::size_t size)
{
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > fFileSize)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fFile, out + done, size - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t KWavFileReader::readSamples(void* buffer, std::int64_t maxSamples)
{
    if (!isOpen())
        return -1;
    const std::int64_t bytesPerSample = fFormat.bitsPerSample / 8;
    const std::int64_t count = std::min(maxSamples, fRemaining / bytesPerSample);
    if (count <= 0)
        return count;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int64_t wanted = count * bytesPerSample;
    // fRemaining never exceeds the file, so a short read here is a failure, not the end.
    if (!readAt(fReadPosition, out, static_cast<std::size_t>(wanted)))
        return -1;
    fReadPosition += wanted;
    fRemaining -= wanted;
    return count;
}

void KWavFileReader::close()
{
    if (fFile >= 0)
        ::close(fFile);
    fFile = -1;
}

} // namespace zavrec
