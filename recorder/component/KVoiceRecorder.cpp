#include "component/KVoiceRecorder.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "adpcm/AdpcmEncoder.h"
#include "adpcm/PcmEncoder.h"
#include "component/CaptureDeviceListSource.h"
#include "component/KDSRecordingGraph.h"
#include "component/RecorderLevels.h"
#include "mp3/KLameEncoder.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComBstr.h"
#include "platform/com/ComVariant.h"
#include "platform/com/Guarded.h"
#include "tags/Mp3TagEditor.h"
#include "tags/WmaTagEditor.h"
#include "wma/Wav2Wma.h"
#include "wma/Wma2Wav.h"
#include "wma/WmaCopier.h"
#include "wma/WmaResults.h"

namespace zavrec {

using platform::com::callGuarded;
using platform::com::ComBstr;
using platform::com::ComVariant;

namespace {

constexpr char kDefaultDevice[] = "DEFAULT";
constexpr char kNoDevice[] = "NONE";

std::u16string textOf(BSTR text)
{
    return std::u16string(platform::com::bstrView(text));
}

// A copy for an [out] BSTR*; throws std::bad_alloc, which the method's guard turns into a result.
BSTR allocCopy(const std::u16string& text)
{
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

// A path handed in as a BSTR; a null string is the empty path, which the callee refuses.
std::filesystem::path pathOf(BSTR text)
{
    return std::filesystem::path(platform::com::bstrToUtf8(text));
}

std::filesystem::path pathOf(const std::u16string& text)
{
    return std::filesystem::path(platform::com::utf16ToUtf8(text));
}

// The component's trace on standard output; nothing reads it but a person debugging.
void trace(const std::string& line)
{
    wma::trace(line);
}

std::string hex(ResultCode code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace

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
    // anything it reports to goes.
    try {
        fWav2Wma.reset();
    } catch (...) {
    }
    // The graph goes first: its destructor asks its threads to end and joins them, and until
    // then they may still call the callbacks, which use the members below.
    try {
        fGraph->clear();
    } catch (...) {
    }
    try {
        fGraph.reset();
    } catch (...) {
    }
}

HRESULT KVoiceRecorder::finalConstruct()
{
    return callGuarded([&] {
        setState(rsIdle);
        std::vector<CaptureDevice> devices = fDeviceSource->captureDevices();
        std::lock_guard lock(fLock);
        fDevices = std::move(devices);
        fSelectedDevice = fDevices.empty() ? -1 : 0;
        return S_OK;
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

// ---- recording ----

HRESULT KVoiceRecorder::prepareToRecord(BSTR targetFile, std::int32_t recorderMode)
{
    return callGuarded([&] {
        const std::u16string target = textOf(targetFile);
        {
            std::lock_guard lock(fLock);
            fMode = recorderMode;
            fPendingMode = -1;
            fPendingTargetFile.clear();
            fSegments.clear();
            if (recorderMode != rmWav)
                fAppend = false;
        }
        fGraph->releaseWriters(recorderMode);
        setState(rsInitializing);

        RecordingSetup setup;
        {
            std::lock_guard lock(fLock);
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
            fTargetFile = target;
        }
        const HRESULT paused = pause();
        if (FAILED(paused))
            return clearGraphAndFail(ZAVREC_E_PAUSE);
        return paused;
    });
}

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
        stop();
        return S_OK;
    });
}

// pause, resume and stop answer with the graph's result: a sink that fails its state event
// must not make a working recording look failed (nor a failed one look working).
HRESULT KVoiceRecorder::pause()
{
    return callGuarded([&] {
        if (fGraph->state() == RecordingGraphState::Paused)
            return S_OK;
        const HRESULT hr = fGraph->pause(currentMode());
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
        setState(rsRecording);
        return hr;
    });
}

HRESULT KVoiceRecorder::stop()
{
    return callGuarded([&] {
        const std::int32_t mode = currentMode();
        if (fGraph->state() == RecordingGraphState::Stopped) {
            fGraph->closeFiles(mode);
            return S_OK;
        }
        setState(rsStopping);
        const HRESULT hr = fGraph->stop();
        if (FAILED(hr))
            return hr;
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
        stop();
        const HRESULT hr = fGraph->clear();
        setState(rsIdle);
        return hr;
    });
}

HRESULT KVoiceRecorder::setWavFileOriginal(BSTR targetFile)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fWavFileOriginal = textOf(targetFile);
        return S_OK;
    });
}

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

HRESULT KVoiceRecorder::setAppend(std::int32_t bValue)
{
    std::lock_guard lock(fLock);
    fAppend = bValue != 0;
    return S_OK;
}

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
        case rsPaused:
        case rsStopping:
            return fGraph->setDubbSource(path);
        default:
            return S_FALSE;
        }
    });
}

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

HRESULT KVoiceRecorder::put_CaptureDevice(BSTR value)
{
    return callGuarded([&] {
        const std::string name = platform::com::bstrToUtf8(value);
        std::lock_guard lock(fLock);
        if (name == kDefaultDevice) {
            if (fDevices.empty())
                return S_FALSE;
            fUseDefaultDevice = true;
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
        {
            std::lock_guard lock(fLock);
            if (fUseDefaultDevice)
                name = kDefaultDevice;
            else if (fSelectedDevice >= 0)
                name = fDevices[fSelectedDevice].friendlyName;
        }
        *strDevice = platform::com::bstrFromUtf8(name);
        return S_OK;
    });
}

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
        if (hr == S_FALSE)
            return hr;
        *pdVolume = volume * 10000.0;
        return hr;
    });
}

HRESULT KVoiceRecorder::getMaxAmplitude(std::int32_t* pAmplitude)
{
    if (!pAmplitude)
        return E_POINTER;
    return callGuarded([&] {
        *pAmplitude = amplitudeFromPeak(fGraph->peakAmplitude());
        return S_OK;
    });
}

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

// ---- conversions ----

std::u16string KVoiceRecorder::lamePath() const
{
    std::lock_guard lock(fLock);
    return fLame;
}

HRESULT KVoiceRecorder::wma2wav(BSTR wma, BSTR wav)
{
    return callGuarded([&] {
        const ResultCode result = zavrec::wma2wav(pathOf(wma), pathOf(wav));
        if (result != 0)
            trace("wma2wav: " + platform::com::bstrToUtf8(wma) + " failed with " + hex(result));
        return result;
    });
}

// Answers whether the conversion started; its end comes as rsIdle from the converter's thread,
// a failure on the way as fireAudioError and then rsIdle.
HRESULT KVoiceRecorder::wav2wma(BSTR wav, BSTR wma)
{
    return callGuarded([&] {
        const std::filesystem::path source = pathOf(wav);
        const std::filesystem::path target = pathOf(wma);
        Wav2Wma* converter = nullptr;
        std::filesystem::path profile;
        {
            std::lock_guard lock(fLock);
            if (!fWav2Wma)
                fWav2Wma = std::make_unique<Wav2Wma>(this);
            converter = fWav2Wma.get();
            profile = pathOf(fProfile);
        }
        // Outside the lock: the conversion may end, and report, before convert returns.
        return converter->convert(source, target, profile);
    });
}

HRESULT KVoiceRecorder::wma2mp3(BSTR wma, BSTR mp3)
{
    return callGuarded([&] {
        KLameEncoder encoder(pathOf(lamePath()));
        const ResultCode result = encoder.wma2mp3(pathOf(wma), pathOf(mp3),
            [](const std::filesystem::path& source, const std::filesystem::path& target) {
                // A tag that cannot be carried over does not undo a finished MP3.
                const tags::TagResult copied = tags::Mp3TagEditor::copyWmaTagsToMp3(source, target);
                if (!tags::tagSucceeded(copied))
                    trace(
                        "wma2mp3: the tags of " + source.string() + " were not copied (" + hex(copied) + ")");
            });
        if (result != 0)
            trace("wma2mp3: " + encoder.errorText());
        return result;
    });
}

// While a recording graph is built (cued or running), the state belongs to that recording: an
// MP3 made meanwhile must not tell the client the recording is over. After a WAV recording
// (rsWavWritten) the graph is stopped, and the finished MP3 brings the recorder back to rsIdle.
HRESULT KVoiceRecorder::wav2mp3(BSTR wma, BSTR mp3)
{
    return callGuarded([&] {
        KLameEncoder encoder(pathOf(lamePath()));
        const bool recording = fGraph->state() != RecordingGraphState::Stopped;
        const ResultCode result
            = encoder.wav2mp3(pathOf(wma), pathOf(mp3), recording, [this]() -> ResultCode {
                  // The MP3 is written: a sink that fails its state event must not make it look failed.
                  setState(rsIdle);
                  return S_OK;
              });
        if (result != 0)
            trace("wav2mp3: " + encoder.errorText());
        return result;
    });
}

// Both answer whether the conversion started; its end comes as rsIdle from the converter
// graph's event thread, a failure on the way as fireAudioError and then rsIdle.
HRESULT KVoiceRecorder::convert2adpcm(BSTR src, BSTR target)
{
    return callGuarded([&] {
        dshow::AdpcmEncoder* encoder = nullptr;
        {
            std::lock_guard lock(fLock);
            if (!fAdpcmEncoder)
                fAdpcmEncoder = std::make_unique<dshow::AdpcmEncoder>(this);
            encoder = fAdpcmEncoder.get();
        }
        // Outside the lock: the conversion may end, and report, before encode returns.
        return encoder->encode(pathOf(src), pathOf(target));
    });
}

HRESULT KVoiceRecorder::convert2pcm(BSTR src, BSTR target)
{
    return callGuarded([&] {
        dshow::PcmEncoder* encoder = nullptr;
        {
            std::lock_guard lock(fLock);
            if (!fPcmEncoder)
                fPcmEncoder = std::make_unique<dshow::PcmEncoder>(this);
            encoder = fPcmEncoder.get();
        }
        return encoder->encode(pathOf(src), pathOf(target));
    });
}

HRESULT KVoiceRecorder::get_Lame(BSTR* pValue)
{
    if (!pValue)
        return E_POINTER;
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        *pValue = allocCopy(fLame);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::put_Lame(BSTR value)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fLame = textOf(value);
        return S_OK;
    });
}

// ---- tags ----

HRESULT KVoiceRecorder::writeMp3Tags(BSTR filepath, BSTR author, BSTR title, BSTR transcript, BSTR skinUrl)
{
    return callGuarded([&] {
        return tags::Mp3TagEditor::writeMp3Tags(
            pathOf(filepath), textOf(author), textOf(title), textOf(transcript), textOf(skinUrl));
    });
}

HRESULT KVoiceRecorder::readMp3Tags(BSTR mp3File, BSTR* outAuthor, BSTR* outTitle, BSTR* outTranscript,
    BSTR* outSkinUrl, std::uint64_t* pDuration)
{
    if (!outAuthor || !outTitle || !outTranscript || !outSkinUrl || !pDuration)
        return E_POINTER;
    *outAuthor = *outTitle = *outTranscript = *outSkinUrl = nullptr;
    *pDuration = 0;
    return callGuarded([&] {
        tags::Mp3TagValues values;
        const tags::TagResult result = tags::Mp3TagEditor::readMp3Tags(pathOf(mp3File), values);
        // All copies are made before any is handed out, so a failed allocation leaks none.
        ComBstr author(values.author), title(values.title), transcript(values.transcript),
            skinUrl(values.skinUrl);
        *outAuthor = author.detach();
        *outTitle = title.detach();
        *outTranscript = transcript.detach();
        *outSkinUrl = skinUrl.detach();
        *pDuration = values.duration;
        return result;
    });
}

HRESULT KVoiceRecorder::readWmaTags(BSTR audioFile, BSTR* author, BSTR* title, BSTR* transcript,
    std::uint64_t* pDuration, GUID* pGuid, std::int32_t* pPrivate)
{
    if (!author || !title || !transcript || !pDuration || !pGuid || !pPrivate)
        return E_POINTER;
    *author = *title = *transcript = nullptr;
    *pDuration = 0;
    *pGuid = GUID {};
    *pPrivate = 0;
    return callGuarded([&] {
        tags::WmaTagValues values;
        const tags::TagResult result = tags::WmaTagEditor::readWmaTags(pathOf(audioFile), values);
        ComBstr authorText(values.author), titleText(values.title), transcriptText(values.transcript);
        *author = authorText.detach();
        *title = titleText.detach();
        *transcript = transcriptText.detach();
        *pDuration = values.duration;
        *pGuid = values.skinId;
        *pPrivate = values.isPrivate ? 1 : 0;
        return result;
    });
}

HRESULT KVoiceRecorder::writeWmaTags(
    BSTR audioFile, BSTR author, BSTR title, BSTR transcript, GUID aGuid, std::int32_t IsPrivate)
{
    return callGuarded([&] {
        return tags::WmaTagEditor::writeWmaTags(
            pathOf(audioFile), textOf(author), textOf(title), textOf(transcript), aGuid, IsPrivate);
    });
}

// A failed copy is reported through the result only: the component runs without a screen
// and inside other programs, where a message box would block the caller's thread. The recorder's
// segment list is not handed over: the copy keeps the whole file.
HRESULT KVoiceRecorder::wmaSplitMerge(BSTR srcFile, BSTR targetFile)
{
    return callGuarded([&] {
        WmaCopier copier;
        const ResultCode result = copier.copy(pathOf(srcFile), pathOf(targetFile));
        if (result != 0)
            trace("wmaSplitMerge: " + platform::com::bstrToUtf8(srcFile) + " was not copied (" + hex(result)
                + ")");
        return result;
    });
}

// ---- segments ----

HRESULT KVoiceRecorder::clearSegments()
{
    std::lock_guard lock(fLock);
    fSegments.clear();
    return S_OK;
}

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
    if (identifier == dshow::OzPlayerEx::kMainPlayer)
        player->setSegments(&fSegments, &fLock);
    return player;
}

namespace {

// The player methods answer this when their player could not be made.
template <class Body> HRESULT withPlayer(const std::unique_ptr<dshow::OzPlayerEx>& player, Body&& body)
{
    return callGuarded([&]() -> HRESULT { return player ? body(*player) : ZAVREC_E_NO_PLAYER; });
}

} // namespace

HRESULT KVoiceRecorder::initPlayback(BSTR audioFile, std::int32_t autoPlay)
{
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
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.getPlaybackPosition(*pos); });
}

HRESULT KVoiceRecorder::setPlaybackPosition(std::int64_t pos)
{
    return withPlayer(fMainPlayer, [&](dshow::OzPlayerEx& p) { return p.setPlaybackPosition(pos); });
}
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

// ---- AVI ----

HRESULT KVoiceRecorder::createAvi(BSTR target, std::int32_t frameLength)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.createAvi(pathOf(target), frameLength);
    });
}

HRESULT KVoiceRecorder::addAviBitmap(std::uintptr_t bitmap, std::int32_t duration)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviBitmap(bitmap, duration);
    });
}

HRESULT KVoiceRecorder::addAviImage(BSTR bmpFile, std::int32_t duration)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviImage(pathOf(bmpFile), duration);
    });
}

HRESULT KVoiceRecorder::addAviAudio(BSTR filepath, std::int32_t startPos)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviAudio(pathOf(filepath), startPos);
    });
}

// Answers the writer's result: an AVI spoilt on the way is removed here and reported, never
// passed off as a finished video.
HRESULT KVoiceRecorder::closeAvi()
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.closeAvi();
    });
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
    try {
        double value;
        {
            std::lock_guard lock(fLock);
            value = boostedLevel(level, fAudioBoost);
            if (value == fLastLevelSent)
                return;
            fLastLevelSent = value;
        }
        fireVolumeChanged(value);
    } catch (...) {
    }
}

void KVoiceRecorder::onGraphCompleted(std::uint8_t graphId)
{
    try {
        if (graphId == 0)
            firePlaybackCompleted();
        else
            fireClipPlaybackCompleted();
    } catch (...) {
    }
}

void KVoiceRecorder::onGraphError(HRESULT hr, const std::string&)
{
    try {
        fireAudioError(hr);
    } catch (...) {
    }
}

void KVoiceRecorder::onWav2WmaCompleted()
{
    try {
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

// A conversion that fails on the way still ends: the client hears why, then sees the recorder
// idle, as after a finished one, so it does not wait for an end that never comes.
void KVoiceRecorder::onWav2WmaError(ResultCode result, const std::string&)
{
    try {
        fireAudioError(result);
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

void KVoiceRecorder::onAdpcmEncodeCompleted()
{
    try {
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

void KVoiceRecorder::onPcmEncodeCompleted()
{
    try {
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

// As for wav2wma: the client hears why, then sees the recorder idle, so it does not wait for an
// end that never comes.
void KVoiceRecorder::onAdpcmEncodeError(ResultCode result, const std::string&)
{
    try {
        fireAudioError(result);
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

void KVoiceRecorder::onPcmEncodeError(ResultCode result, const std::string&)
{
    try {
        fireAudioError(result);
        setState(rsIdle, SwitchPolicy::Defer);
    } catch (...) {
    }
}

} // namespace zavrec
