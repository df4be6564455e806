// The fake component's players (the sound's and the clip's) and its AVI writer: each call is
// recorded and answered as a test set it.
#include "testing/fakes/FakeVoiceRecorder.h"

#include "platform/com/Bstr.h"

#include <string>

namespace testing_support {

using platform::com::bstrToUtf8;

// --- Players -----------------------------------------------------------------------------------

HRESULT FakeVoiceRecorder::initPlayback(BSTR audioFile, std::int32_t autoPlay)
{
    // Declared before enter() so that leave() runs only after the return value is worked out; a
    // call that enter() holds therefore still counts as in progress.
    CallScope scope(*this);
    // The name is the key that setResult, holdNextCall and callsOf match, so it must be spelled
    // exactly like the method. autoPlay is only logged, 1 as "1", and starts nothing here.
    return enter("initPlayback", { bstrToUtf8(audioFile), std::to_string(autoPlay) });
}

HRESULT FakeVoiceRecorder::startPlayback(std::int64_t startPos)
{
    CallScope scope(*this);
    const HRESULT hr = enter("startPlayback", { std::to_string(startPos) });
    // Taken after enter(), which may hold the thread for up to ten seconds and uses fLock itself;
    // a std::mutex can't be locked twice by one thread. Being declared after scope, the guard is
    // released before leave() runs.
    std::lock_guard guard(fLock);
    // Kept as given, with no range check, and no player method here advances it with time: after
    // startPlayback(1500), getPlaybackPosition gives 1500 until a new start or
    // setPlaybackPosition.
    fPlaybackPosition = startPos;
    return hr;
}

HRESULT FakeVoiceRecorder::pausePlayback()
{
    CallScope scope(*this);
    return enter("pausePlayback", {});
}

HRESULT FakeVoiceRecorder::continuePlaying()
{
    CallScope scope(*this);
    return enter("continuePlaying", {});
}

HRESULT FakeVoiceRecorder::stopPlayback()
{
    CallScope scope(*this);
    // The stored position stays as it was, and the end of playback is reported only when a test
    // calls raisePlaybackCompleted.
    return enter("stopPlayback", {});
}

HRESULT FakeVoiceRecorder::stopPlaybackAndReleaseFile()
{
    CallScope scope(*this);
    return enter("stopPlaybackAndReleaseFile", {});
}

HRESULT FakeVoiceRecorder::setPlaybackVolume(std::int32_t value)
{
    CallScope scope(*this);
    return enter("setPlaybackVolume", { std::to_string(value) });
}

HRESULT FakeVoiceRecorder::getPlaybackPosition(std::int64_t* pos)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getPlaybackPosition", {});
    std::lock_guard guard(fLock);
    *pos = fPlaybackPosition;
    return hr;
}

HRESULT FakeVoiceRecorder::setPlaybackPosition(std::int64_t pos)
{
    CallScope scope(*this);
    const HRESULT hr = enter("setPlaybackPosition", { std::to_string(pos) });
    std::lock_guard guard(fLock);
    fPlaybackPosition = pos;
    return hr;
}

HRESULT FakeVoiceRecorder::clipInitPlayback(BSTR audioFile, std::int32_t autoPlay)
{
    CallScope scope(*this);
    return enter("clipInitPlayback", { bstrToUtf8(audioFile), std::to_string(autoPlay) });
}

HRESULT FakeVoiceRecorder::clipStartPlayback(std::int64_t startPos)
{
    CallScope scope(*this);
    // The clip's start is only logged. fPlaybackPosition belongs to the main player, so starting a
    // clip at 200 leaves a main position of 1500 alone.
    return enter("clipStartPlayback", { std::to_string(startPos) });
}

HRESULT FakeVoiceRecorder::clipStopPlayback()
{
    CallScope scope(*this);
    return enter("clipStopPlayback", {});
}

HRESULT FakeVoiceRecorder::clipSetPlaybackVolume(std::int32_t value)
{
    CallScope scope(*this);
    return enter("clipSetPlaybackVolume", { std::to_string(value) });
}

// --- AVI and the rest --------------------------------------------------------------------------

HRESULT FakeVoiceRecorder::createAvi(BSTR target, std::int32_t frameLength)
{
    CallScope scope(*this);
    return enter("createAvi", { bstrToUtf8(target), std::to_string(frameLength) });
}

HRESULT FakeVoiceRecorder::addAviBitmap(std::uintptr_t bitmap, std::int32_t duration)
{
    CallScope scope(*this);
    // The handle is logged as a decimal number (0x10 as "16") and not used as a bitmap, so a test
    // can pass any value.
    return enter("addAviBitmap", { std::to_string(bitmap), std::to_string(duration) });
}

HRESULT FakeVoiceRecorder::addAviImage(BSTR bmpFile, std::int32_t duration)
{
    CallScope scope(*this);
    return enter("addAviImage", { bstrToUtf8(bmpFile), std::to_string(duration) });
}

HRESULT FakeVoiceRecorder::addAviAudio(BSTR filepath, std::int32_t startPos)
{
    CallScope scope(*this);
    return enter("addAviAudio", { bstrToUtf8(filepath), std::to_string(startPos) });
}

HRESULT FakeVoiceRecorder::closeAvi()
{
    CallScope scope(*this);
    return enter("closeAvi", {});
}

HRESULT FakeVoiceRecorder::test(std::int32_t value)
{
    CallScope scope(*this);
    // Unlike the other calls here, which fall back to S_OK, this one answers E_NOTIMPL until
    // setResult scripts "test".
    return enter("test", { std::to_string(value) }, E_NOTIMPL);
}

} // namespace testing_support
