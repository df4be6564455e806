/*
 * Feeds a WAV file's audio to the graph as timed samples. load() opens the file and sets fType,
 * which the other methods take as the sign that a file is loaded. onSeek() moves fNext, the byte
 * offset from which fillBuffer() reads and which it advances. fMutex guards this state.
 */
#include "platform/media/acm/WavParserSource.h"

#include "platform/media/ReferenceTime.h"

namespace media::acm {

WavParserSource::WavParserSource() = default;

WavParserSource::~WavParserSource()
{
    // The worker thread reads through the parser: it ends before the members go.
    stop();
}

HRESULT WavParserSource::load(const std::filesystem::path& file)
{
    // A connection was agreed on the current file's type, so the file cannot change under it.
    if (output().isConnected())
        return VFW_E_WRONG_STATE;
    std::lock_guard lock(fMutex);
    fType.reset();
    fNext = 0;
    const HRESULT hr = fParser.open(file);
    if (failed(hr))
        return hr;
    fType = MediaType::audio(fParser.format());
    return S_OK;
}

std::optional<MediaType> WavParserSource::outputType() const
{
    std::lock_guard lock(fMutex);
    return fType;
}

std::vector<MediaType> WavParserSource::offeredTypes() const
{
    std::lock_guard lock(fMutex);
    if (!fType)
        return {};
    return { *fType };
}

REFERENCE_TIME WavParserSource::timeOfByte(std::uint64_t offset) const
{
    // Called with fMutex held. At 44100 Hz and a blockAlign of 4, byte 176400 is frame 44100, so
    // the result is UNITS, one second.
    const WaveFormat& f = fParser.format();
    // PCM times are sample-exact; for block codecs the byte rate is what the file tells.
    if (f.formatTag == WAVE_FORMAT_PCM)
        return static_cast<REFERENCE_TIME>(offset / f.blockAlign * UNITS / f.samplesPerSec);
    return static_cast<REFERENCE_TIME>(offset * UNITS / f.avgBytesPerSec);
}

REFERENCE_TIME WavParserSource::streamDuration() const
{
    std::lock_guard lock(fMutex);
    if (!fType)
        return 0;
    return timeOfByte(fParser.dataSize());
}

HRESULT WavParserSource::onSeek(REFERENCE_TIME start)
{
    std::lock_guard lock(fMutex);
    if (!fType)
        return VFW_E_WRONG_STATE;
    const WaveFormat& f = fParser.format();
    const long double bytes
        = static_cast<long double>(std::max<REFERENCE_TIME>(start, 0)) * f.avgBytesPerSec / UNITS;
    std::uint64_t offset = static_cast<std::uint64_t>(bytes);
    // Rounds down to the start of a block, where a decoder can begin.
    offset -= offset % f.blockAlign;
    fNext = std::min(offset, fParser.dataSize());
    fFirstAfterSeek = true;
    return S_OK;
}

HRESULT WavParserSource::fillBuffer(MediaSample& sample, std::stop_token)
{
    std::lock_guard lock(fMutex);
    if (!fType)
        return VFW_E_WRONG_STATE;
    const std::uint16_t align = fParser.format().blockAlign;
    // Samples carry whole blocks when one fits: 4096 bytes of room with blocks of 1000 give 4000.
    std::size_t room = sample.capacity() - sample.capacity() % align;
    if (room == 0)
        room = sample.capacity();
    std::size_t got = 0;
    const HRESULT hr = fParser.read(fNext, sample.buffer().first(room), got);
    if (failed(hr))
        return hr;
    if (got == 0)
        return S_FALSE;
    sample.setActualLength(got);
    // The end is worked out from the next offset, so it equals the next sample's start and
    // rounding leaves no gap.
    sample.setTime(timeOfByte(fNext), timeOfByte(fNext + got));
    sample.setSyncPoint(true);
    sample.setDiscontinuity(fFirstAfterSeek);
    fFirstAfterSeek = false;
    fNext += got;
    return S_OK;
}

} // namespace media::acm
