#include "component/KVoiceRecorder.h"

#include <utility>

#include "adpcm/AdpcmEncoder.h"
#include "adpcm/PcmEncoder.h"
#include "component/CaptureDeviceListSource.h"
#include "component/KDSRecordingGraph.h"
#include "component/RecorderLevels.h"
#include "platform/com/ComBstr.h"
#include "platform/com/ComVariant.h"
#include "platform/com/Guarded.h"
#include "wma/Wav2Wma.h"

// The recorder object itself: its making and ending, the state machine and the events, the
// connection point and the callbacks of its own objects. The interface's sections live beside
// it: KVoiceRecorderRecording.cpp, KVoiceRecorderPlayback.cpp (segments and players),
// KVoiceRecorderConversions.cpp, KVoiceRecorderTags.cpp and KVoiceRecorderAvi.cpp.

namespace zavrec {

using platform::com::callGuarded;
using platform::com::callGuardedVoid;
using platform::com::ComBstr;
using platform::com::ComVariant;

KVoiceRecorder::KVoiceRecorder()
    : KVoiceRecorder(Dependencies {})
{
}

KVoiceRecorder::KVoiceRecorder(Dependencies dependencies)
    : fDeviceSource(
        dependencies.devices ? std::move(dependencies.devices) : std::make_shared<CaptureDeviceListSource>())
{
    if (dependencies.makeGraph)
        fGraph = dependencies.makeGraph(*this);
    if (!fGraph)
        fGraph = std::make_unique<KDSRecordingGraph>(*this);
}

KVoiceRecorder::~KVoiceRecorder()
{
    // A running conversion is dropped (its target is not written) and its thread joined before
    // anything it reports to goes; the end a converter reports reads the graph's state.
    callGuardedVoid([&] { fWav2Wma.reset(); });
    callGuardedVoid([&] { fAdpcmEncoder.reset(); });
    callGuardedVoid([&] { fPcmEncoder.reset(); });
    // The graph goes first: its destructor asks its threads to end and joins them, and until
    // then they may still call the callbacks, which use the members below.
    callGuardedVoid([&] { fGraph->clear(); });
    callGuardedVoid([&] { fGraph.reset(); });
}

HRESULT KVoiceRecorder::finalConstruct()
{
    return callGuarded([&] {
        setState(rsIdle);
        return S_OK;
    });
}

void KVoiceRecorder::listDevicesOnce()
{
    std::call_once(fDevicesListed, [&] {
        std::vector<CaptureDevice> devices = fDeviceSource->captureDevices();
        std::lock_guard lock(fLock);
        fDevices = std::move(devices);
        fSelectedDevice = fDevices.empty() ? -1 : 0;
    });
}

// ---- state ----

TRecorderState KVoiceRecorder::currentState() const
{
    std::lock_guard lock(fLock);
    return fState;
}

std::int32_t KVoiceRecorder::currentMode() const
{
    std::lock_guard lock(fLock);
    return fMode;
}

HRESULT KVoiceRecorder::setState(TRecorderState newState, SwitchPolicy policy)
{
    std::unique_lock lock(fLock);
    if (newState == fState)
        return S_OK;
    fState = newState;
    if (fPendingMode < 0 || newState == rsStopping || policy == SwitchPolicy::Defer) {
        lock.unlock();
        return fireStateChanged(newState);
    }
    // The switch completes here: the stop it asked for is over, so the new graph is built in
    // place of the state event; prepareToRecord raises its own.
    const ComBstr target(fPendingTargetFile);
    const std::int32_t mode = fPendingMode;
    lock.unlock();
    prepareToRecord(target.get(), mode);
    return S_OK;
}

HRESULT KVoiceRecorder::fireStateChanged(TRecorderState newState)
{
    return fEvents.fire(_IAudioMixEvents::fireStateChanged, { ComVariant(std::int32_t(newState), VT_INT) });
}

HRESULT KVoiceRecorder::fireAudioError(HRESULT hr)
{
    return fEvents.fire(_IAudioMixEvents::fireAudioError, { ComVariant(std::int32_t(hr), VT_I4) });
}

HRESULT KVoiceRecorder::fireVolumeChanged(double value)
{
    return fEvents.fire(_IAudioMixEvents::fireVolumeChanged, { ComVariant(value) });
}

HRESULT KVoiceRecorder::firePlaybackCompleted()
{
    return fEvents.fire(_IAudioMixEvents::firePlaybackCompleted);
}

HRESULT KVoiceRecorder::fireClipPlaybackCompleted()
{
    return fEvents.fire(_IAudioMixEvents::fireClipPlaybackCompleted);
}

HRESULT KVoiceRecorder::clearGraphAndFail(HRESULT code)
{
    fGraph->clear();
    return code;
}

HRESULT KVoiceRecorder::test(std::int32_t)
{
    return E_NOTIMPL;
}

// ---- connection point container, error info ----

HRESULT KVoiceRecorder::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT KVoiceRecorder::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return platform::com::ConnectionPoint::find(riid, point, { &fEvents });
}

HRESULT KVoiceRecorder::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_IVoiceRecorder ? S_OK : S_FALSE;
}

// ---- callbacks ----

void KVoiceRecorder::onVolumeChanged(double level)
{
    callGuardedVoid([&] {
        double value;
        {
            std::lock_guard lock(fLock);
            value = boostedLevel(level, fAudioBoost);
            if (value == fLastLevelSent)
                return;
            fLastLevelSent = value;
        }
        fireVolumeChanged(value);
    });
}

void KVoiceRecorder::onGraphCompleted(std::uint8_t graphId)
{
    callGuardedVoid([&] {
        if (graphId == 0)
            firePlaybackCompleted();
        else
            fireClipPlaybackCompleted();
    });
}

void KVoiceRecorder::onGraphError(HRESULT hr, const std::string&)
{
    callGuardedVoid([&] { fireAudioError(hr); });
}

// The converters (wav2wma, convert2adpcm, convert2pcm) end alike. A finished conversion brings
// the recorder back to rsIdle. One that fails on the way still ends: the client hears why, then
// sees the recorder idle, as after a finished one, so it does not wait for an end that never
// comes. Both run on the converter's event thread, which must not run a pending mode switch.

void KVoiceRecorder::conversionEnded()
{
    callGuardedVoid([&] { idleAfterConversion(); });
}

void KVoiceRecorder::conversionFailed(ResultCode result)
{
    callGuardedVoid([&] {
        fireAudioError(result);
        idleAfterConversion();
    });
}

// A client may go on once it has seen a conversion's file or its failure, before the converter's
// thread has told the end: the end then comes while the client prepares or records its next
// recording. The state is that recording's, as while an MP3 is made during one (wav2mp3): told
// idle, the recorder would read no position, and the client would take the recording for over.
void KVoiceRecorder::idleAfterConversion()
{
    std::uint64_t prepared = 0;
    {
        std::lock_guard lock(fLock);
        prepared = fPreparations;
    }
    if (fGraph->state() != RecordingGraphState::Stopped)
        return;
    {
        // A recording prepared since the look at the graph holds the state too.
        std::lock_guard lock(fLock);
        if (fPreparations != prepared || fState == rsIdle)
            return;
        fState = rsIdle;
    }
    fireStateChanged(rsIdle);
}

void KVoiceRecorder::onWav2WmaCompleted()
{
    conversionEnded();
}

void KVoiceRecorder::onWav2WmaError(ResultCode result, const std::string&)
{
    conversionFailed(result);
}

void KVoiceRecorder::onAdpcmEncodeCompleted()
{
    conversionEnded();
}

void KVoiceRecorder::onAdpcmEncodeError(ResultCode result, const std::string&)
{
    conversionFailed(result);
}

void KVoiceRecorder::onPcmEncodeCompleted()
{
    conversionEnded();
}

void KVoiceRecorder::onPcmEncodeError(ResultCode result, const std::string&)
{
    conversionFailed(result);
}

} // namespace zavrec
