#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Guid.h"
#include "zavrec/VoiceRecorder.h"

namespace testing_support {

// One call the fake component received: the method's name as IVoiceRecorder spells it
// (put_DubbFactor, readWmaTags, ...), its input arguments as text (strings as they came,
// numbers in decimal, GUIDs in braces) and the thread that made it.
struct FakeCall {
    std::string method;
    std::vector<std::string> args;
    std::thread::id thread;
};

// Scripting and inspection of FakeVoiceRecorder. Tests that create the fake through the registry
// reach it by QueryInterface for this interface on the component they were given; every method
// is virtual so that the calls run in the fake server library's own code.
class IFakeVoiceRecorder : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{5D0C7E61-2B4A-4F0E-9A7C-3E1F6B8D2A90}");

    // --- Results and answers
    // Every later call of `method` answers hr (S_OK, or the method's usual answer, until set).
    // A failed call changes nothing in the fake.
    virtual void setResult(const std::string& method, HRESULT hr) = 0;
    // What getPosition answers while not idle, in milliseconds.
    virtual void setPositionMs(double milliseconds) = 0;
    virtual void setMaxAmplitude(std::int32_t amplitude) = 0;
    // The answers of readMp3Tags / readWmaTags for files whose tags were never written through
    // the fake; written tags are kept per path and read back.
    virtual void setMp3Tags(const std::u16string& author, const std::u16string& title,
        const std::u16string& transcript, const std::u16string& skinUrl, std::uint64_t duration)
        = 0;
    virtual void setWmaTags(const std::u16string& author, const std::u16string& title,
        const std::u16string& transcript, std::uint64_t duration, const GUID& skinId, bool isPrivate)
        = 0;
    // The length of the take stop writes (a 440 Hz tone, 22050 Hz mono 16-bit): the working WAV
    // in WAV mode, the target file (in the same form) in the WMA modes.
    virtual void setTakeSeconds(double seconds) = 0;
    // In WMA mode, stop writes the take as the component's WMA writer does: a real WMA file made at
    // prepare as a working file beside the target, handed over as it is made
    // (platform/files/HandedFiles.h), written through that open file and given the target's name
    // once finished. Off: the target file is written by its name, as PCM.
    virtual void setWritesWma(bool asTheWriter) = 0;

    // --- What happened
    virtual std::vector<FakeCall> calls() const = 0;
    // Only the calls of one method, in order.
    virtual std::vector<FakeCall> callsOf(const std::string& method) const = 0;
    virtual void clearCalls() = 0;
    // The most threads that were inside the fake's IVoiceRecorder methods at the same time
    // (a call that re-enters from an event handler on the same thread counts once).
    virtual int maxConcurrentThreads() const = 0;
    virtual int callsInProgress() const = 0;
    virtual std::size_t sinkCount() const = 0;
    virtual TRecorderState state() const = 0;

    // --- Events, raised where the real component raises them
    // On the recording graph's event thread.
    virtual void raiseAudioError(HRESULT hr) = 0;
    // On the level meter's thread.
    virtual void raiseVolumeChanged(double level) = 0;
    // On the main or the clip player's event thread.
    virtual void raisePlaybackCompleted(bool clip) = 0;
    // Waits until every event raised so far has reached the sinks; false on timeout.
    virtual bool waitForEvents(std::chrono::milliseconds timeout) = 0;

    // --- Holding a call
    // The next call of `method` waits inside the fake (counted as in progress) until
    // releaseHeld, or gives up after ten seconds.
    virtual void holdNextCall(const std::string& method) = 0;
    virtual bool waitUntilHeld(std::chrono::milliseconds timeout) = 0;
    virtual void releaseHeld() = 0;
    // Conversions that run on the converter's thread (wav2wma, convert2adpcm, convert2pcm) fail
    // there from now on as the component's do: the audio error hr, then rsIdle, and the target
    // stays as it was. S_OK lets them succeed again.
    virtual void setConversionFailure(HRESULT hr) = 0;
    // The next conversion that fails on the converter's thread stops there once it has raised its
    // error, before its end (rsIdle), until releaseConversionEnd, or for ten seconds at most: the
    // end of a failed conversion told late.
    virtual void holdConversionEnd() = 0;
    virtual bool waitUntilConversionEndHeld(std::chrono::milliseconds timeout) = 0;
    virtual void releaseConversionEnd() = 0;

protected:
    ~IFakeVoiceRecorder() = default;
};

} // namespace testing_support
