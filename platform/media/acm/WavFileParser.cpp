/*
 * Finds the format and audio range of a WAV file once, on opening, and then serves reads as
 * offsets into that range. walk() sets the members only after its checks have passed, so a failed
 * open() leaves a size of 0. The caller brings the offset for each read, as no position is kept
 * here.
 */
#include "platform/media/acm/WavFileParser.h"

#include "platform/com/ErrnoResult.h"
#include "platform/media/acm/AcmResult.h"
#include "platform/riff/WavChunks.h"

namespace media::acm {

namespace {

using platform::com::FileAccess;
using platform::com::resultFromErrno;

// WavParserSource divides by the block size, sample rate and byte rate, so none may be 0.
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
    fFile.close();
    fDataOffset = 0;
    fDataSize = 0;
}

HRESULT WavFileParser::open(const std::filesystem::path& file)
{
    close();
    if (const int error = fFile.open(file); error != 0)
        return resultFromErrno(error, FileAccess::Read);
    const HRESULT hr = walk();
    if (failed(hr))
        close();
    return hr;
}

HRESULT WavFileParser::walk()
{
    const auto found = platform::riff::findWavChunks(fFile);
    if (found.problem == platform::riff::WavChunks::Problem::CannotRead)
        return resultFromErrno(found.systemError, FileAccess::Read);
    if (!found.ok())
        return kInvalidFileFormat;
    const auto format = WaveFormat::fromBytes(found.format);
    if (!format || !holdsTogether(*format))
        return kInvalidFileFormat;
    // A last PCM block cut short is left out: 1003 bytes with a blockAlign of 4 become 1000.
    std::uint64_t held = found.data.size;
    if (format->formatTag == WAVE_FORMAT_PCM)
        held -= held % format->blockAlign;
    fFormat = *format;
    fDataOffset = found.data.dataOffset;
    fDataSize = held;
    return S_OK;
}

HRESULT WavFileParser::read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const
{
    got = 0;
    if (!fFile.isOpen())
        return E_UNEXPECTED;
    // The end of the audio is a success with `got` at 0. Returning here also keeps the subtraction
    // below from wrapping.
    if (offset >= fDataSize)
        return S_OK;
    const std::size_t wanted
        = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), fDataSize - offset));
    // A short read means the file became shorter since it was opened: the audio ends there.
    if (const int error = fFile.readSome(fDataOffset + offset, out.first(wanted), got); error != 0)
        return resultFromErrno(error, FileAccess::Read);
    return S_OK;
}

} // namespace media::acm
