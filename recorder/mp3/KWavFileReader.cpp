#include "mp3/KWavFileReader.h"

#include <algorithm>

#include "platform/com/ErrnoResult.h"
#include "platform/riff/LittleEndian.h"
#include "platform/riff/WavChunks.h"

namespace zavrec {

namespace {

using platform::com::FileAccess;
using platform::com::resultFromErrno;

constexpr std::uint64_t kRiffHeader = 12;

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
    if (const int error = fFile.open(path); error != 0)
        return resultFromErrno(error, FileAccess::Read);
    const ResultCode result = parse();
    if (result != 0)
        close();
    return result;
}

ResultCode KWavFileReader::parse()
{
    using Problem = platform::riff::WavChunks::Problem;
    const auto found = platform::riff::findWavChunks(fFile);
    switch (found.problem) {
    case Problem::None:
        break;
    case Problem::CannotRead:
        return resultFromErrno(found.systemError, FileAccess::Read);
    case Problem::NotWave: {
        if (fFile.size() < kRiffHeader)
            return WAV_E_NO_HEADER;
        // The format is looked for before the header is checked: a file of another RIFF form
        // with a format chunk is "not RIFF WAVE", anything else has no chunk we know.
        platform::riff::RiffChunkWalker chunks(fFile, kRiffHeader, fFile.size());
        const auto format = chunks.find("fmt ");
        return format && !format->cut() && format->size >= platform::riff::WavChunks::kMinFormatSize
            ? WAV_E_NOT_RIFF_WAVE
            : WAV_E_CHUNK_NOT_FOUND;
    }
    case Problem::BadFormat:
    case Problem::NoData:
        return WAV_E_CHUNK_NOT_FOUND;
    }
    namespace le = platform::riff::le;
    fFormatChunkSize = static_cast<std::uint32_t>(found.format.size());
    fFormat.formatTag = le::get16(found.format, 0);
    fFormat.channels = le::get16(found.format, 2);
    fFormat.sampleRate = le::get32(found.format, 4);
    fFormat.byteRate = le::get32(found.format, 8);
    fFormat.blockAlign = le::get16(found.format, 12);
    fFormat.bitsPerSample = le::get16(found.format, 14);
    if (fFormat.formatTag != 1)
        return WAV_E_NOT_PCM;
    if (fFormat.bitsPerSample != 8 && fFormat.bitsPerSample != 16)
        return WAV_E_SAMPLE_SIZE;

    fDataChunkPosition = static_cast<std::int64_t>(found.data.headerOffset);
    fDataSize = found.data.declaredSize;
    fReadPosition = static_cast<std::int64_t>(found.data.dataOffset);
    // A truncated file holds less than its header says; hand out only what is there.
    fRemaining = static_cast<std::int64_t>(found.data.size);
    return 0;
}

std::int64_t KWavFileReader::readSamples(void* buffer, std::int64_t maxSamples)
{
    if (!isOpen())
        return -1;
    const std::int64_t bytesPerSample = fFormat.bitsPerSample / 8;
    const std::int64_t count = std::min(maxSamples, fRemaining / bytesPerSample);
    if (count <= 0)
        return count;
    const std::int64_t wanted = count * bytesPerSample;
    // fRemaining never exceeds the file, so a short read here is a failure, not the end.
    if (fFile.readAt(static_cast<std::uint64_t>(fReadPosition),
            { static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(wanted) })
        != 0)
        return -1;
    fReadPosition += wanted;
    fRemaining -= wanted;
    return count;
}

void KWavFileReader::close()
{
    fFile.close();
}

} // namespace zavrec
