#include "platform/media/filedevice/FileCaptureDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/media/ReferenceClock.h"

namespace media {

FileCaptureDevice::FileCaptureDevice(std::filesystem::path file)
    : fFile(std::move(file))
{
    fLoadResult = fData.load(fFile);
}

FileCaptureDevice::~FileCaptureDevice()
{
    // The streaming thread reads the file's samples and waits on the run state: it ends
    // before they go.
    stop();
}

std::optional<std::filesystem::path> FileCaptureDevice::configuredFile()
{
    const char* value = std::getenv(kEnvironmentVariable);
    if (!value || !*value)
        return std::nullopt;
    return std::filesystem::path(value);
}

std::string FileCaptureDevice::friendlyNameFor(const std::filesystem::path& file)
{
    return "Test File Device (" + file.filename().string() + ")";
}

std::vector<MediaType> FileCaptureDevice::offeredTypes() const
{
    if (failed(fLoadResult))
        return {};
    const WaveFormat& f = fData.format();
    // Rebuilt from its numbers, so a file whose fmt chunk carries a size field still matches
    // the plain PCM type a graph asks for.
    return { MediaType::pcm(f.samplesPerSec, f.channels, f.bitsPerSample) };
}

HRESULT FileCaptureDevice::onActive()
{
    if (failed(fLoadResult))
        return fLoadResult;
    fNextFrame = 0;
    return SourceFilter::onActive();
}

HRESULT FileCaptureDevice::pause()
{
    const HRESULT hr = SourceFilter::pause();
    {
        std::lock_guard lock(fRunMutex);
        fRunCancel.request_stop();
    }
    fRunChanged.notify_all();
    return hr;
}

HRESULT FileCaptureDevice::run(REFERENCE_TIME streamStart)
{
    const HRESULT hr = SourceFilter::run(streamStart);
    {
        std::lock_guard lock(fRunMutex);
        fRunCancel = std::stop_source();
    }
    fRunChanged.notify_all();
    return hr;
}

bool FileCaptureDevice::waitForStreamTime(REFERENCE_TIME when, std::stop_token stop)
{
    for (;;) {
        std::stop_token runToken;
        REFERENCE_TIME start = 0;
        {
            std::unique_lock lock(fRunMutex);
            if (!fRunChanged.wait(lock, stop, [this] { return state() == FilterState::Running; }))
                return false;
            runToken = fRunCancel.get_token();
            start = streamStart();
        }
        ReferenceClock* clock = syncSource();
        if (!clock)
            return true;
        // A pause moves the stream start when it resumes, so the wait ends with the run it
        // began in and is taken up again with the new start.
        std::stop_source either;
        std::stop_callback onStop(stop, [&] { either.request_stop(); });
        std::stop_callback onPause(runToken, [&] { either.request_stop(); });
        if (clock->waitUntil(start + when, either.get_token()) && !runToken.stop_requested())
            return true;
        if (stop.stop_requested())
            return false;
    }
}

HRESULT FileCaptureDevice::fillBuffer(MediaSample& sample, std::stop_token stop)
{
    const WaveFormat& format = fData.format();
    const std::size_t frameBytes = format.blockAlign;
    const std::uint64_t frames = sample.capacity() / frameBytes;
    if (frames == 0)
        return VFW_E_BUFFER_OVERFLOW;
    const std::uint64_t first = fNextFrame;
    const std::uint64_t end = first + frames;
    const REFERENCE_TIME start = static_cast<REFERENCE_TIME>(first * UNITS / format.samplesPerSec);
    const REFERENCE_TIME stopTime = static_cast<REFERENCE_TIME>(end * UNITS / format.samplesPerSec);
    if (!waitForStreamTime(stopTime, stop))
        return S_FALSE; // ignored: the thread is stopping

    const std::uint64_t fileFrames = fData.frameCount();
    const std::uint64_t fromFile = first < fileFrames ? std::min(frames, fileFrames - first) : 0;
    std::uint8_t* out = sample.buffer().data();
    if (fromFile > 0)
        std::memcpy(out, fData.samples().data() + first * frameBytes, fromFile * frameBytes);
    // Silence of 8-bit PCM is the middle value, of wider PCM zero.
    const int silence = format.bitsPerSample == 8 ? 0x80 : 0;
    std::memset(out + fromFile * frameBytes, silence, (frames - fromFile) * frameBytes);

    sample.setActualLength(frames * frameBytes);
    sample.setTime(start, stopTime);
    sample.setSyncPoint(true);
    sample.setDiscontinuity(first == 0);
    fNextFrame = end;
    return S_OK;
}

} // namespace media
