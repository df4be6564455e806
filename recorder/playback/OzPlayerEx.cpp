#include "playback/OzPlayerEx.h"

#include "platform/com/Trace.h"
#include "zavrec/ZavRecErrors.h"

#include <cstdio>

#include "platform/media/BasicAudio.h"
#include "platform/media/InputPin.h"

namespace zavrec::dshow {

using namespace media;

OzPlayerEx::OzPlayerEx(std::uint8_t identifier, IGraphCompletedEvent* completed)
    : fIdentifier(identifier)
    , fCompleted(completed)
{
    // The end of the file is not the end of playback while cuts remain: OnComplete decides.
    setKeepRunning(true);
}

OzPlayerEx::~OzPlayerEx()
{
    stopEventThread();
}

void OzPlayerEx::setSegments(const KSegmentList* segments, std::mutex* guard)
{
    std::lock_guard lock(fPlayLock);
    fSegments = segments;
    fSegmentsGuard = guard;
    fSegmentIndex = -1;
}

void OzPlayerEx::setErrorCallback(IGraphErrorCallback* callback)
{
    fErrorCallback = callback;
}

void OzPlayerEx::setRendererFactory(AudioRendererFactory factory)
{
    std::lock_guard lock(fPlayLock);
    fRendererFactory = std::move(factory);
}

std::filesystem::path OzPlayerEx::fileName() const
{
    std::lock_guard lock(fPlayLock);
    return fFileName;
}

OzPlayerEx::Range OzPlayerEx::lookUp(REFERENCE_TIME position) const
{
    Range range;
    range.start = std::max<REFERENCE_TIME>(0, position);
    if (!fSegments)
        return range;
    std::unique_lock<std::mutex> guard;
    if (fSegmentsGuard)
        guard = std::unique_lock(*fSegmentsGuard);
    const auto count = static_cast<std::int32_t>(fSegments->count());
    for (std::int32_t k = 0; k < count; ++k) {
        std::int64_t start = 0;
        std::int64_t stop = 0;
        fSegments->get(k, start, stop);
        if (start > stop || stop <= range.start)
            continue; // a reversed cut is refused; one that ended before the position is past
        if (start > range.start) {
            range.nextCut = k;
            range.stop = start;
            return range;
        }
        range.start = stop; // inside the cut: play on after it (cuts may follow one another)
    }
    return range;
}

std::optional<REFERENCE_TIME> OzPlayerEx::cutStop(std::int32_t index) const
{
    if (!fSegments || index < 0)
        return std::nullopt;
    std::unique_lock<std::mutex> guard;
    if (fSegmentsGuard)
        guard = std::unique_lock(*fSegmentsGuard);
    if (static_cast<std::uint32_t>(index) >= fSegments->count())
        return std::nullopt;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    fSegments->get(index, start, stop);
    return stop;
}

HRESULT OzPlayerEx::position(const Range& range)
{
    REFERENCE_TIME start = range.start;
    // Without a cut ahead the graph plays to the end of the file, also after an earlier range
    // that stopped at a cut.
    REFERENCE_TIME stop = -1;
    if (range.stop)
        stop = *range.stop;
    else if (graph().getDuration(stop) != S_OK)
        stop = -1;
    if (stop >= 0 && stop < start)
        return E_INVALIDARG;
    const HRESULT hr = stop >= 0
        ? setPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning)
        : setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    if (succeeded(hr))
        fSegmentIndex = range.nextCut;
    return hr;
}

HRESULT OzPlayerEx::initPlayback(const std::filesystem::path& file, bool autoPlay)
{
    std::lock_guard lock(fPlayLock);
    fFileName = file;
    FilterState state = FilterState::Stopped;
    HRESULT hr = getState(std::chrono::milliseconds(0), state);
    if (failed(hr))
        return hr;
    if (state != FilterState::Stopped)
        return S_FALSE;
    clear();
    graph().events().clear();
    fSegmentIndex = -1;
    fCompletionOwed = false;
    hr = renderFile(graph(), file, fRendererFactory);
    if (failed(hr)) {
        clear();
        // FFmpeg reads every file the player opens: without it the component's own code says
        // so, and the client has the sentence for it.
        return hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) ? ZAVREC_E_FFMPEG_LOAD : hr;
    }
    if (fVolume != kNoVolume) {
        BasicAudio* audio = basicAudio();
        if (!audio)
            return E_NOTIMPL;
        hr = audio->putVolume(fVolume);
        if (failed(hr))
            return hr;
    }
    return autoPlay ? startPlayback(0) : S_OK;
}

HRESULT OzPlayerEx::startPlayback(REFERENCE_TIME start)
{
    std::lock_guard lock(fPlayLock);
    const HRESULT hr = position(lookUp(start));
    if (failed(hr))
        return hr;
    return run();
}

HRESULT OzPlayerEx::pausePlayback()
{
    return pause();
}

HRESULT OzPlayerEx::continuePlaying()
{
    return isRunning() ? S_OK : run();
}

HRESULT OzPlayerEx::stopPlayback()
{
    std::lock_guard lock(fPlayLock);
    fSegmentIndex = -1;
    fCompletionOwed = false;
    const HRESULT hr = clear();
    // Notices of the playback just stopped are stale now.
    graph().events().clear();
    return hr;
}

HRESULT OzPlayerEx::setPlaybackVolume(long volume)
{
    std::lock_guard lock(fPlayLock);
    fVolume = volume;
    BasicAudio* audio = basicAudio();
    if (!audio)
        return S_OK; // no renderer yet: the volume waits for the next file
    return audio->putVolume(volume);
}

HRESULT OzPlayerEx::getPlaybackPosition(REFERENCE_TIME& position)
{
    return getCurrentPosition(position);
}

HRESULT OzPlayerEx::setPlaybackPosition(REFERENCE_TIME position)
{
    std::lock_guard lock(fPlayLock);
    return this->position(lookUp(position));
}

BasicAudio* OzPlayerEx::basicAudio()
{
    for (const auto& filter : graph().filters())
        if (BasicAudio* audio = filter->basicAudio())
            return audio;
    return nullptr;
}

bool OzPlayerEx::renderersAtEnd()
{
    bool any = false;
    for (const auto& filter : graph().filters()) {
        if (!filter->isRenderer())
            continue;
        for (std::size_t n = 0; InputPin* pin = filter->inputPin(n); ++n) {
            if (!pin->isConnected())
                continue;
            if (!pin->hasEndOfStream())
                return false;
            any = true;
        }
    }
    return any;
}

void OzPlayerEx::OnComplete()
{
    std::optional<HRESULT> error;
    {
        std::lock_guard lock(fPlayLock);
        if (fCompletionOwed) {
            // The playback was ended by an error, which was reported and the file released.
            fCompletionOwed = false;
        } else {
            if (!renderersAtEnd())
                return; // stopped, reloaded or moved since the notice was posted
            if (const auto next = cutStop(fSegmentIndex)) {
                platform::com::trace("continue to play at "
                    + std::to_string(static_cast<int>(static_cast<std::uint32_t>(*next))) + ": ");
                const HRESULT hr = startPlayback(*next);
                if (succeeded(hr))
                    return;
                error = hr;
            }
            fSegmentIndex = -1;
            clear();
        }
    }
    if (error)
        if (IGraphErrorCallback* callback = fErrorCallback.load())
            callback->onGraphError(*error, describeResult(*error));
    if (fCompleted)
        fCompleted->onGraphCompleted(fIdentifier);
}

void OzPlayerEx::OnDsError(HRESULT hr, const std::string& description)
{
    {
        std::lock_guard lock(fPlayLock);
        if (graph().filters().empty())
            return; // the playback was stopped meanwhile
        fSegmentIndex = -1;
        clear();
        fCompletionOwed = true;
    }
    if (IGraphErrorCallback* callback = fErrorCallback.load())
        callback->onGraphError(hr, description);
    // The completion follows the error through the queue, so the client hears of the error
    // first and may start the next playback from inside the completion.
    graph().events().post({ EC_COMPLETE, hr, 0 });
}

void OzPlayerEx::OnInternalError(HRESULT hr, const std::string& description)
{
    endPlayback(hr, description);
}

void OzPlayerEx::endPlayback(std::optional<HRESULT> error, const std::string& description)
{
    {
        std::lock_guard lock(fPlayLock);
        fSegmentIndex = -1;
        clear();
    }
    if (error)
        if (IGraphErrorCallback* callback = fErrorCallback.load())
            callback->onGraphError(*error, description);
    if (fCompleted)
        fCompleted->onGraphCompleted(fIdentifier);
}

} // namespace zavrec::dshow
