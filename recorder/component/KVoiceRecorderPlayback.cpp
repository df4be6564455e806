// The playback section of the recorder's interface: the segment list the main player skips, the
// main player and the clip player.
#include "component/KVoiceRecorder.h"

#include "component/InterfaceArguments.h"
#include "platform/com/Guarded.h"

namespace zavrec {

using platform::com::callGuarded;
using namespace interface_arguments;

// The main player reads fSegments under this same fLock (see makePlayer), so the list may be
// cleared while a playback is running.
HRESULT KVoiceRecorder::clearSegments()
{
    std::lock_guard lock(fLock);
    fSegments.clear();
    return S_OK;
}

// Takes the lock inside the guard, so a failure while the list grows comes back as a result code
// and the lock is released on the way out.
HRESULT KVoiceRecorder::addSegment(std::int64_t start, std::int64_t stop)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fSegments.add(start, stop);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::getSegmentCount(std::int32_t* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard lock(fLock);
    *count = static_cast<std::int32_t>(fSegments.count());
    return S_OK;
}

// Both pointers are checked before the lock is taken, so a null one answers E_POINTER without
// touching the list or the other output.
HRESULT KVoiceRecorder::getSegment(std::int32_t pos, std::int64_t* start, std::int64_t* stop)
{
    if (!start || !stop)
        return E_POINTER;
    std::lock_guard lock(fLock);
    fSegments.get(pos, *start, *stop);
    return S_OK;
}

// ---- players ----

std::unique_ptr<dshow::OzPlayerEx> KVoiceRecorder::makePlayer(std::uint8_t identifier)
{
    auto player = std::make_unique<dshow::OzPlayerEx>(identifier, this);
    // Errors met while playing reach the client as fireAudioError, before the completion
    // that ends the playback.
    player->setErrorCallback(this);
    // Only the main player skips segments; the clip player plays its file straight through. The
    // player gets pointers and not a copy, so later edits by addSegment and clearSegments reach
    // it, and both members have to outlive it.
    if (identifier == dshow::OzPlayerEx::kMainPlayer)
        player->setSegments(&fSegments, &fLock);
    return player;
}

namespace {

// The player methods answer this when their player could not be made.
template <class Body> HRESULT withPlayer(const std::unique_ptr<dshow::OzPlayerEx>& player, Body&& body)
{
    // The body runs only when the player exists, and inside the guard, so argument conversions
    // such as pathOf in initPlayback are covered as well. The return type is spelled out because
    // the player's result and the constant need not have the same type.
    return callGuarded([&]() -> HRESULT { return player ? body(*player) : ZAVREC_E_NO_PLAYER; });
}

} // namespace

HRESULT KVoiceRecorder::initPlayback(BSTR audioFile, std::int32_t autoPlay)
{
    // Any nonzero autoPlay counts as true. The path is converted inside the body, so without a
    // player audioFile is not looked at.
    return withPlayer(
        fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.initPlayback(pathOf(audioFile), autoPlay != 0); });
}
HRESULT KVoiceRecorder::startPlayback(std::int64_t startPos)
{
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.startPlayback(startPos); });
}
HRESULT KVoiceRecorder::pausePlayback()
{
    return withPlayer(fMainPlayer, [](dshow::OzPlayerEx& p) { return p.pausePlayback(); });
}
HRESULT KVoiceRecorder::continuePlaying()
{
    return withPlayer(fMainPlayer, [](dshow::OzPlayerEx& p) { return p.continuePlaying(); });
}
HRESULT KVoiceRecorder::stopPlayback()
{
    return withPlayer(fMainPlayer, [](dshow::OzPlayerEx& p) { return p.stopPlayback(); });
}
// Differs from stopPlayback only when there is no main player: then there is nothing to stop and
// the answer is S_OK, where stopPlayback answers ZAVREC_E_NO_PLAYER.
HRESULT KVoiceRecorder::stopPlaybackAndReleaseFile()
{
    if (!fMainPlayer)
        return S_OK;
    return withPlayer(fMainPlayer, [](dshow::OzPlayerEx& p) { return p.stopPlayback(); });
}
HRESULT KVoiceRecorder::setPlaybackVolume(std::int32_t value)
{
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.setPlaybackVolume(value); });
}

HRESULT KVoiceRecorder::getPlaybackPosition(std::int64_t* pos)
{
    if (!pos)
        return E_POINTER;
    // The player writes straight into the caller's variable through the reference, which is why
    // the null check has to come first.
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.getPlaybackPosition(*pos); });
}

HRESULT KVoiceRecorder::setPlaybackPosition(std::int64_t pos)
{
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.setPlaybackPosition(pos); });
}
// The clip methods follow the main player's pattern on fClipPlayer, with its own file and volume.
// There is no pause, continue or position call for clips.
HRESULT KVoiceRecorder::clipInitPlayback(BSTR audioFile, std::int32_t autoPlay)
{
    return withPlayer(
        fClipPlayer, [&](dshow::OzPlayerEx& p) { return p.initPlayback(pathOf(audioFile), autoPlay != 0); });
}
HRESULT KVoiceRecorder::clipStartPlayback(std::int64_t startPos)
{
    return withPlayer(fClipPlayer, [&](dshow::OzPlayerEx& p) { return p.startPlayback(startPos); });
}
HRESULT KVoiceRecorder::clipStopPlayback()
{
    return withPlayer(fClipPlayer, [](dshow::OzPlayerEx& p) { return p.stopPlayback(); });
}
HRESULT KVoiceRecorder::clipSetPlaybackVolume(std::int32_t value)
{
    return withPlayer(fClipPlayer, [&](dshow::OzPlayerEx& p) { return p.setPlaybackVolume(value); });
}

} // namespace zavrec
