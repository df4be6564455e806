#include "platform/media/ffmpeg/AudioFileSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmfError.h"

namespace media {

using platform::wmf::PcmReader;
using platform::wmf::WmfError;
namespace ff = platform::wmf::ff;

namespace {

// The length of the file's sound in frames at `rate`, as its container tells it, or 0 when it
// does not. Opened with the same limits as the reader, which has already accepted the file.
std::int64_t containerLength(const std::filesystem::path& file, std::uint32_t rate)
{
    ff::Options options;
    options.set("format_whitelist", "wav,asf,mp3");
    options.set("protocol_whitelist", "file");
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return 0;
    const std::string url = "file:" + file.string();
    if (avformat_open_input(&raw, url.c_str(), nullptr, options.address()) < 0)
        return 0;
    ff::Input in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0)
        return 0;
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    double seconds = 0;
    if (index >= 0) {
        const AVStream* stream = in->streams[index];
        if (stream->duration > 0 && stream->time_base.den > 0)
            seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    if (seconds <= 0 && in->duration > 0)
        seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
    return seconds > 0 ? std::llround(seconds * rate) : 0;
}

} // namespace

AudioFileSource::AudioFileSource() = default;

AudioFileSource::~AudioFileSource()
{
    // The worker thread reads through the reader: it ends before the members go.
    onInactive();
}

HRESULT AudioFileSource::load(const std::filesystem::path& file)
{
    if (output().isConnected())
        return VFW_E_WRONG_STATE;
    try {
        auto reader = std::make_unique<PcmReader>(file);
        const platform::wmf::PcmFormat format = reader->format();
        std::int64_t frames = 0;
        if (const auto declared = reader->declaredLength())
            frames = *declared; // our own WMA files say exactly
        else
            frames = containerLength(file, format.sampleRate);
        // A file whose packets do not decode is refused here, as the conversions refuse it,
        // not once it plays; so is one whose container promises sound that its packets do not
        // give (noise where the packets should be reads as no packet at all). The probe reads
        // the first block; the stream starts on a fresh reader.
        std::int16_t first[1];
        if (reader->readSamples(first, 1) > 0)
            reader = std::make_unique<PcmReader>(file);
        else if (frames > 0)
            throw WmfError(
                WmfError::Kind::DecodeFailed, "the packets of " + file.string() + " give no sound");

        std::lock_guard lock(fMutex);
        fFile = file;
        fReader = std::move(reader);
        fRate = format.sampleRate;
        fChannels = format.channels;
        fType = MediaType::pcm(fRate, fChannels, 16);
        fFrame = 0;
        fFirstAfterSeek = true;
        fDuration = timeOfFrame(frames);
        return S_OK;
    } catch (const WmfError& e) {
        return resultOf(e);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

std::filesystem::path AudioFileSource::fileName() const
{
    std::lock_guard lock(fMutex);
    return fFile;
}

std::optional<MediaType> AudioFileSource::outputType() const
{
    std::lock_guard lock(fMutex);
    return fType;
}

std::vector<MediaType> AudioFileSource::offeredTypes() const
{
    std::lock_guard lock(fMutex);
    if (!fType)
        return {};
    return { *fType };
}

REFERENCE_TIME AudioFileSource::streamDuration() const
{
    std::lock_guard lock(fMutex);
    return fDuration;
}

std::int64_t AudioFileSource::frameAt(REFERENCE_TIME time) const
{
    if (fRate == 0 || time <= 0)
        return 0;
    return static_cast<std::int64_t>(static_cast<__int128>(time) * fRate / UNITS);
}

REFERENCE_TIME AudioFileSource::timeOfFrame(std::int64_t frame) const
{
    if (fRate == 0)
        return 0;
    return static_cast<REFERENCE_TIME>(static_cast<__int128>(frame) * UNITS / fRate);
}

void AudioFileSource::skipTo(std::int64_t target)
{
    std::vector<std::int16_t> scratch(std::size_t(8192) * fChannels);
    while (fFrame < target) {
        const std::int64_t frames = std::min<std::int64_t>(target - fFrame, 8192);
        const std::size_t got
            = fReader->readSamples(scratch.data(), static_cast<std::size_t>(frames) * fChannels);
        if (got == 0)
            return; // the start lies past the end: the stream ends at once
        fFrame += static_cast<std::int64_t>(got / fChannels);
    }
}

HRESULT AudioFileSource::onSeek(REFERENCE_TIME start)
{
    std::lock_guard lock(fMutex);
    if (fFile.empty())
        return E_UNEXPECTED;
    try {
        const std::int64_t target = frameAt(start);
        if (!fReader || target < fFrame) {
            // The reader only goes forward: a start behind it reads the file anew.
            fReader.reset();
            fReader = std::make_unique<PcmReader>(fFile);
            fFrame = 0;
        }
        skipTo(target);
        fFirstAfterSeek = true;
        return S_OK;
    } catch (const WmfError& e) {
        fReader.reset();
        return resultOf(e);
    } catch (const std::bad_alloc&) {
        fReader.reset();
        return E_OUTOFMEMORY;
    }
}

HRESULT AudioFileSource::fillBuffer(MediaSample& sample, std::stop_token)
{
    const REFERENCE_TIME base = segmentStart();
    const REFERENCE_TIME stopTime = segmentStop();
    std::lock_guard lock(fMutex);
    if (!fReader)
        return E_UNEXPECTED;
    // A stop at the container's length means "to the end": the decoder's count is what holds,
    // and an MP3 may give a few samples more than its header promised.
    std::int64_t stopFrame = std::numeric_limits<std::int64_t>::max();
    if (stopTime >= 0 && stopTime < fDuration)
        stopFrame = frameAt(stopTime);
    const std::size_t blockAlign = std::size_t(2) * fChannels;
    const std::int64_t room = static_cast<std::int64_t>(sample.capacity() / blockAlign);
    const std::int64_t want = std::min(room, stopFrame - fFrame);
    if (want <= 0)
        return S_FALSE;
    try {
        auto* out = reinterpret_cast<std::int16_t*>(sample.buffer().data());
        const std::size_t got = fReader->readSamples(out, static_cast<std::size_t>(want) * fChannels);
        const std::int64_t frames = static_cast<std::int64_t>(got / fChannels);
        if (frames == 0)
            return S_FALSE;
        sample.setActualLength(static_cast<std::size_t>(frames) * blockAlign);
        const REFERENCE_TIME startTime = timeOfFrame(fFrame) - base;
        const REFERENCE_TIME endTime = timeOfFrame(fFrame + frames) - base;
        sample.setTime(std::max<REFERENCE_TIME>(0, startTime), std::max<REFERENCE_TIME>(0, endTime));
        sample.setSyncPoint(true);
        sample.setDiscontinuity(fFirstAfterSeek);
        fFirstAfterSeek = false;
        fFrame += frames;
        return S_OK;
    } catch (const WmfError& e) {
        return resultOf(e);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace media
