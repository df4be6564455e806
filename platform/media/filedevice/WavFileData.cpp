/*
 * Reads a WAV file in steps, each ending the load at its first failure: open, find the chunks,
 * check the format, read the samples. The members are emptied at the start and filled only after
 * the last read, so a failed load leaves no samples and a frame count of 0.
 */
#include "platform/media/filedevice/WavFileData.h"

#include "platform/com/ErrnoResult.h"
#include "platform/media/filedevice/FileDeviceResult.h"
#include "platform/riff/WavChunks.h"

namespace media {

HRESULT WavFileData::load(const std::filesystem::path& file)
{
    using platform::com::FileAccess;
    using platform::com::resultFromErrno;
    fFormat = {};
    fSamples.clear();
    platform::riff::FileSource source;
    if (const int error = source.open(file); error != 0)
        return resultFromErrno(error, FileAccess::Read);
    const auto found = platform::riff::findWavChunks(source);
    if (found.problem == platform::riff::WavChunks::Problem::CannotRead)
        return resultFromErrno(found.systemError, FileAccess::Read);
    if (!found.ok())
        return VFW_E_INVALID_FILE_FORMAT;
    const auto format = WaveFormat::fromBytes(found.format);
    if (!format)
        return VFW_E_INVALID_FILE_FORMAT;
    if (!format->isConsistentPcm())
        return VFW_E_UNSUPPORTED_AUDIO;
    // Cuts the size to whole frames: 1003 bytes at 4 per frame leave 1003 - 3 = 1000.
    const std::uint64_t dataSize = found.data.size - found.data.size % format->blockAlign;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(dataSize));
    if (const int error = source.readAt(found.data.dataOffset, samples); error != 0)
        return resultFromErrno(error, FileAccess::Read);
    fFormat = *format;
    fSamples = std::move(samples);
    return S_OK;
}

} // namespace media
