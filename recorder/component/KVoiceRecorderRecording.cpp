// The recording section of the recorder's interface: preparing, pausing, resuming and stopping a
// recording, its settings, the capture device, levels and positions.
#include "component/KVoiceRecorder.h"

#include "component/InterfaceArguments.h"
#include "component/RecorderLevels.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComBstr.h"
#include "platform/com/Guarded.h"

namespace zavrec {

using platform::com::callGuarded;
using namespace interface_arguments;
using platform::com::ComBstr;

namespace {

// These two names are matched before the device list in put_CaptureDevice, so a device that
// carried one of them as its friendly name could not be chosen by name.
constexpr char kDefaultDevice[] = "DEFAULT";
constexpr char kNoDevice[] = "NONE";

} // namespace

// Takes the recorder from any earlier recording to a paused graph, ready for resume. The settings
// are copied into a RecordingSetup under the lock and the graph is built from that copy with the
// lock released, so a setter called meanwhile changes the stored value but not the setup in use.
HRESULT KVoiceRecorder::prepareToRecord(BSTR targetFile, std::int32_t recorderMode)
{
    return callGuarded([&] {
        const std::u16string target = textOf(targetFile);
        {
            std::lock_guard lock(fLock);
            ++fPreparations;
            fMode = recorderMode;
            // A new preparation cancels a mode switch still waiting from switchRecorderMode; -1
            // means that none is pending.
            fPendingMode = -1;
            fPendingTargetFile.clear();
            fSegments.clear();
            // Appending exists for WAV only. Dropping the flag here keeps a setAppend meant for a
            // WAV file from surviving a recording in another mode.
            if (recorderMode != rmWav)
                fAppend = false;
        }
        fGraph->releaseWriters(recorderMode);
        setState(rsInitializing);

        // Called before the lock is taken, as in put_CaptureDevice and get_CaptureDevice; the
        // index check below needs the list to be filled.
        listDevicesOnce();
        RecordingSetup setup;
        {
            std::lock_guard lock(fLock);
            // With two devices, 0 and 1 pass and 2 fails. The -1 that put_CaptureDevice stores for
            // "NONE" fails as well, so recording without a device ends here, before the old graph
            // is cleared.
            if (fSelectedDevice < 0 || fSelectedDevice >= static_cast<std::int32_t>(fDevices.size()))
                return ZAVREC_E_NO_CAPTURE_DEVICE;
            setup.mode = recorderMode;
            setup.targetFile = target;
            setup.deviceMoniker = fDevices[fSelectedDevice].moniker;
            setup.profile = fProfile;
            setup.dubbSource = fDubbSource;
            setup.wavFileOriginal = fWavFileOriginal;
            setup.append = fAppend;
            setup.loop = fLoop;
            setup.monitor = fMonitor;
            setup.denoise = fDenoise;
            setup.autoGain = fAutoGain;
            setup.targetLevel = fTargetLevel;
            setup.dubbFactor = fDubbFactor;
            setup.audioBoost = fAudioBoost;
            setup.volumeEvent = &fVolumeEvent;
        }
        // The old filters go before the moniker is checked, so a device without a moniker still
        // leaves an empty graph. Clearing also waits until the last run has reported everything,
        // which build relies on.
        fGraph->clear();
        if (setup.deviceMoniker.empty())
            return ZAVREC_E_NO_DEVICE_MONIKER;
        const HRESULT built = fGraph->build(setup);
        if (FAILED(built)) {
            // Once the WAV writer has had the target, the append flag and the copy's name were
            // for that target: a later recording to another file must not inherit them.
            if (recorderMode == rmWav
                && (built == ZAVREC_E_SET_FILE_NAME || built == ZAVREC_E_CONNECT_FIRST
                    || built == ZAVREC_E_CONNECT_WRITER)) {
                std::lock_guard lock(fLock);
                fAppend = false;
                fWavFileOriginal.clear();
            }
            return clearGraphAndFail(built);
        }
        {
            std::lock_guard lock(fLock);
            // The WAV writer has taken these; they are for one recording only.
            if (recorderMode == rmWav) {
                fAppend = false;
                fWavFileOriginal.clear();
            }
            // Set only after a successful build, so get_targetFile keeps the previous name when a
            // preparation fails before this point.
            fTargetFile = target;
        }
        // Pausing the new graph also moves the state to rsPaused. The client gets ZAVREC_E_PAUSE
        // in place of the graph's own failure code, while a success code is passed on unchanged.
        const HRESULT paused = pause();
        if (FAILED(paused))
            return clearGraphAndFail(ZAVREC_E_PAUSE);
        return paused;
    });
}

// Stores the wanted mode and target, then stops the current recording. The pending values must be
// in place before stop runs, because stop sends state events while it works. Asking for the
// current mode does nothing, even with another target file.
HRESULT KVoiceRecorder::switchRecorderMode(BSTR targetFile, std::int32_t recorderMode)
{
    return callGuarded([&] {
        {
            std::lock_guard lock(fLock);
            if (recorderMode == fMode)
                return S_OK;
            fPendingMode = recorderMode;
            fPendingTargetFile = textOf(targetFile);
        }
        // Runs after the lock is released, since stop calls into the graph and waits there for
        // what the run still has to tell. Its result is not passed on: S_OK means that the request
        // was stored.
        stop();
        return S_OK;
    });
}

// pause, resume and stop answer with the graph's result: a sink that fails its state event
// must not make a working recording look failed (nor a failed one look working).
HRESULT KVoiceRecorder::pause()
{
    return callGuarded([&] {
        // Already paused is a success without a second state event, so the client can repeat the
        // call.
        if (fGraph->state() == RecordingGraphState::Paused)
            return S_OK;
        const HRESULT hr = fGraph->pause(currentMode());
        // FAILED is true only for negative codes. A success such as S_FALSE still moves the state
        // to rsPaused and reaches the caller unchanged.
        if (FAILED(hr))
            return hr;
        setState(rsPaused);
        return hr;
    });
}

HRESULT KVoiceRecorder::resume()
{
    return callGuarded([&] {
        if (fGraph->state() == RecordingGraphState::Running)
            return S_OK;
        const HRESULT hr = fGraph->run();
        if (FAILED(hr))
            return hr;
        // The state changes only after the graph has agreed to run, so a refused resume leaves the
        // client with the old state.
        setState(rsRecording);
        return hr;
    });
}

HRESULT KVoiceRecorder::stop()
{
    return callGuarded([&] {
        // Read once at the start, so that closing the files and choosing the final state use the
        // same mode even if it changes while the graph is stopping.
        const std::int32_t mode = currentMode();
        // The graph may have stopped itself on an error. Its files still need closing, but no
        // rsStopping or final state is sent from here.
        if (fGraph->state() == RecordingGraphState::Stopped) {
            fGraph->closeFiles(mode);
            return S_OK;
        }
        // Sent before the graph is stopped, because that call returns only when the run has told
        // everything; the client sees rsStopping during the wait.
        setState(rsStopping);
        const HRESULT hr = fGraph->stop();
        if (FAILED(hr))
            return hr;
        // A WAV recording ends in rsWavWritten, not rsIdle. getPosition therefore still asks the
        // graph after a WAV recording, while after the other modes it answers S_FALSE and 0.
        setState(mode == rmWav ? rsWavWritten : rsIdle);
        return hr;
    });
}

HRESULT KVoiceRecorder::getPosition(double* pdPosition)
{
    if (!pdPosition)
        return E_POINTER;
    *pdPosition = 0.0;
    return callGuarded([&] {
        if (currentState() == rsIdle)
            return S_FALSE;
        double position = 0.0;
        const HRESULT hr = fGraph->getPosition(currentMode(), position);
        *pdPosition = position;
        return hr;
    });
}

HRESULT KVoiceRecorder::getState(TRecorderState* pRecorderState)
{
    if (!pRecorderState)
        return E_POINTER;
    *pRecorderState = currentState();
    return S_OK;
}

HRESULT KVoiceRecorder::close()
{
    return callGuarded([&] {
        // The result of stop is ignored so that the graph is cleared in any case. The caller gets
        // the result of clear, and the state becomes rsIdle whichever code that is.
        stop();
        const HRESULT hr = fGraph->clear();
        setState(rsIdle);
        return hr;
    });
}

// Names the file for the unprocessed copy. prepareToRecord takes it into the setup, and once a WAV
// graph is built the name is cleared, so it must be set again for each WAV recording that wants a
// copy.
HRESULT KVoiceRecorder::setWavFileOriginal(BSTR targetFile)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fWavFileOriginal = textOf(targetFile);
        return S_OK;
    });
}

// Stores the options for the next prepareToRecord and passes them to the present graph. Mode and
// boost are read under the same lock, so the graph gets a matching set; the call itself is made
// after the lock is released.
HRESULT KVoiceRecorder::setPreprocessorOptions(
    std::int32_t denoise, std::int32_t activeGainControl, std::int32_t targetLevel)
{
    return callGuarded([&] {
        std::int32_t mode;
        double boost;
        {
            std::lock_guard lock(fLock);
            fDenoise = denoise != 0;
            fAutoGain = activeGainControl != 0;
            fTargetLevel = targetLevel;
            mode = fMode;
            boost = fAudioBoost;
        }
        fGraph->setPreprocessorOptions(mode, denoise != 0, activeGainControl != 0, targetLevel, boost);
        return S_OK;
    });
}

// Takes effect at the next prepareToRecord, not on a running recording, and holds for one WAV
// recording only.
HRESULT KVoiceRecorder::setAppend(std::int32_t bValue)
{
    std::lock_guard lock(fLock);
    fAppend = bValue != 0;
    return S_OK;
}

// The path is stored in every state, so the next prepareToRecord uses it even when the present
// graph cannot take it.
HRESULT KVoiceRecorder::put_DubbSource(BSTR value)
{
    return callGuarded([&] {
        const std::u16string path = textOf(value);
        TRecorderState state;
        {
            std::lock_guard lock(fLock);
            fDubbSource = path;
            state = fState;
        }
        switch (state) {
        case rsIdle:
            return S_OK;
        // Between pauses the graph can change its background file at once. In the remaining
        // states, such as rsRecording, S_FALSE tells the client that the new path has to wait for
        // the next preparation.
        case rsPaused:
        case rsStopping:
            return fGraph->setDubbSource(path);
        default:
            return S_FALSE;
        }
    });
}

// The client receives a newly allocated string and has to free it; the same holds for the profile
// and target file getters.
HRESULT KVoiceRecorder::get_DubbSource(BSTR* strDubbSrc)
{
    if (!strDubbSrc)
        return E_POINTER;
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        *strDubbSrc = allocCopy(fDubbSource);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::put_Profile(BSTR value)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fProfile = textOf(value);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::get_Profile(BSTR* strProfile)
{
    if (!strProfile)
        return E_POINTER;
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        *strProfile = allocCopy(fProfile);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::get_targetFile(BSTR* strTargetFile)
{
    if (!strTargetFile)
        return E_POINTER;
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        *strTargetFile = allocCopy(fTargetFile);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::put_Monitor(std::int32_t value)
{
    return callGuarded([&] {
        {
            std::lock_guard lock(fLock);
            fMonitor = value != 0;
        }
        // The setting is already stored, so a failure reported by the present graph does not keep
        // the next preparation from using it.
        return fGraph->setMonitor(value != 0);
    });
}

HRESULT KVoiceRecorder::get_Monitor(std::int32_t* bVal)
{
    if (!bVal)
        return E_POINTER;
    std::lock_guard lock(fLock);
    *bVal = fMonitor ? 1 : 0;
    return S_OK;
}

// Chooses the device for the next prepareToRecord; a graph already built keeps its own. Names are
// compared exactly, as UTF-8, and with duplicates the first one in the list wins. An unknown name
// answers S_FALSE and leaves the selection as it was.
HRESULT KVoiceRecorder::put_CaptureDevice(BSTR value)
{
    return callGuarded([&] {
        const std::string name = platform::com::bstrToUtf8(value);
        listDevicesOnce();
        std::lock_guard lock(fLock);
        if (name == kDefaultDevice) {
            if (fDevices.empty())
                return S_FALSE;
            fUseDefaultDevice = true;
            // The default is the first device in the list. The flag is kept beside the index so
            // that get_CaptureDevice can answer "DEFAULT" and not that device's own name.
            fSelectedDevice = 0;
            return S_OK;
        }
        if (name == kNoDevice) {
            fUseDefaultDevice = false;
            fSelectedDevice = -1;
            return S_OK;
        }
        for (std::size_t i = 0; i < fDevices.size(); ++i) {
            if (fDevices[i].friendlyName == name) {
                fUseDefaultDevice = false;
                fSelectedDevice = static_cast<std::int32_t>(i);
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

HRESULT KVoiceRecorder::get_CaptureDevice(BSTR* strDevice)
{
    if (!strDevice)
        return E_POINTER;
    return callGuarded([&] {
        std::string name = kNoDevice;
        listDevicesOnce();
        {
            std::lock_guard lock(fLock);
            // Tested before the index, because the default also selects index 0. With neither a
            // default nor an index of 0 or above, the name stays "NONE".
            if (fUseDefaultDevice)
                name = kDefaultDevice;
            else if (fSelectedDevice >= 0)
                name = fDevices[fSelectedDevice].friendlyName;
        }
        *strDevice = platform::com::bstrFromUtf8(name);
        return S_OK;
    });
}

// Has its own try block in place of callGuarded, so that an exception from the graph becomes
// ZAVREC_E_MIXER_FACTOR. The factor stays stored either way and goes into the next setup.
HRESULT KVoiceRecorder::put_DubbFactor(double value)
{
    {
        std::lock_guard lock(fLock);
        fDubbFactor = value;
    }
    try {
        return fGraph->setDubbFactor(value);
    } catch (...) {
        return ZAVREC_E_MIXER_FACTOR;
    }
}

HRESULT KVoiceRecorder::get_DubbFactor(double* pDubbFactor)
{
    if (!pDubbFactor)
        return E_POINTER;
    std::lock_guard lock(fLock);
    *pDubbFactor = fDubbFactor;
    return S_OK;
}

HRESULT KVoiceRecorder::put_Loop(std::int32_t value)
{
    return callGuarded([&] {
        {
            std::lock_guard lock(fLock);
            fLoop = value != 0;
        }
        fGraph->setLoop(value != 0);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::get_Loop(std::int32_t* pValue)
{
    if (!pValue)
        return E_POINTER;
    std::lock_guard lock(fLock);
    *pValue = fLoop ? 1 : 0;
    return S_OK;
}

HRESULT KVoiceRecorder::setAudioBoost(double value)
{
    std::int32_t mode;
    {
        std::lock_guard lock(fLock);
        fAudioBoost = value;
        mode = fMode;
    }
    // RecordingGraph::setAudioBoost returns nothing and reports a refusal by throwing, so this is
    // where it becomes a code for the client.
    try {
        fGraph->setAudioBoost(mode, value);
        return S_OK;
    } catch (...) {
        return ZAVREC_E_AUDIO_BOOST;
    }
}

HRESULT KVoiceRecorder::getVolume(double* pdVolume)
{
    if (!pdVolume)
        return E_POINTER;
    *pdVolume = 0.0;
    return callGuarded([&] {
        double volume = 0.0;
        const HRESULT hr = fGraph->getVolume(volume);
        // Without a level meter the graph answers S_FALSE and the output keeps the 0 set above.
        // Otherwise the value is scaled by 10000, so a volume of 0.25 is reported as 2500.
        if (hr == S_FALSE)
            return hr;
        *pdVolume = volume * 10000.0;
        return hr;
    });
}

// Reports the peak as a 16-bit sample value: 1234.9 gives 1234, and 32768 is limited to 32767. The
// peak is kept for the whole process, not for this recorder alone.
HRESULT KVoiceRecorder::getMaxAmplitude(std::int32_t* pAmplitude)
{
    if (!pAmplitude)
        return E_POINTER;
    return callGuarded([&] {
        *pAmplitude = amplitudeFromPeak(fGraph->peakAmplitude());
        return S_OK;
    });
}

// The graph call returns nothing, so S_OK says only that the request was handed over. The same
// holds for appendWavFileAt.
HRESULT KVoiceRecorder::continueRecordingAt(std::int64_t pos, std::int32_t bStopNow)
{
    return callGuarded([&] {
        fGraph->continueRecordingAt(currentMode(), pos, bStopNow != 0);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::appendWavFileAt(BSTR source, std::int64_t pos)
{
    return callGuarded([&] {
        fGraph->appendWavFileAt(currentMode(), textOf(source), pos);
        return S_OK;
    });
}

} // namespace zavrec
