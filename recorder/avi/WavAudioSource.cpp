/*
 * Finds the sample data of a WAV file, accepts it only as PCM or float with a consistent block
 * size, and hands it out front to back: open() sets the position and byte count that read() then
 * uses up.
 */
#include "avi/WavAudioSource.h"

#include "platform/riff/WavChunks.h"

namespace zavrec {

using platform::vfw::WaveFormatEx;

WavAudioSource::Status WavAudioSource::open(const std::filesystem::path& file)
{
    // Zeroed before any check, so after a failed open a read of one byte or more is refused.
    fDataBytes = 0;
    fRemaining = 0;
    if (fFile.open(file) != 0)
        return Status::CannotOpen;
    const auto found = platform::riff::findWavChunks(fFile);
    if (found.problem == platform::riff::WavChunks::Problem::CannotRead)
        return Status::CannotOpen;
    if (!found.ok())
        return Status::Malformed;
    const auto format = WaveFormatEx::read(found.format);
    if (!format)
        return Status::Malformed;

    const auto& f = *format;
    const bool knownSamples = f.wFormatTag == platform::vfw::WAVE_FORMAT_PCM
        || f.wFormatTag == platform::vfw::WAVE_FORMAT_IEEE_FLOAT;
    // An accepted block size is at least 1, so the modulo below cannot divide by zero.
    if (!knownSamples || f.nChannels == 0 || f.nSamplesPerSec < platform::riff::WavChunks::kMinSampleRate
        || f.nSamplesPerSec > platform::riff::WavChunks::kMaxSampleRate || f.wBitsPerSample == 0
        || f.nBlockAlign != f.nChannels * ((f.wBitsPerSample + 7) / 8))
        return Status::Unsupported;

    fFormat = f;
    fFormat.cbSize = 0;
    // 1003 bytes at 4 a block give 1000.
    fDataBytes = found.data.size - found.data.size % f.nBlockAlign;
    fRemaining = fDataBytes;
    fNextAt = found.data.dataOffset;
    return Status::Ok;
}

bool WavAudioSource::read(std::span<std::uint8_t> into)
{
    if (into.size() > fRemaining || fFile.readAt(fNextAt, into) != 0)
        return false;
    fNextAt += into.size();
    fRemaining -= into.size();
    return true;
}

} // namespace zavrec
