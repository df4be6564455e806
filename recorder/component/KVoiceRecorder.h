#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adpcm/IAdpcmEncodeCompletedCallback.h"
#include "adpcm/IPcmEncodeCompletedCallback.h"
#include "avi/AviWriterSlot.h"
#include "component/CaptureDeviceSource.h"
#include "component/RecorderVolumeEvent.h"
#include "component/RecordingGraph.h"
#include "graph/IGraphCompletedEvent.h"
#include "graph/IGraphErrorCallback.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/IConnectionPointContainer.h"
#include "platform/com/ISupportErrorInfo.h"
#include "playback/OzPlayerEx.h"
#include "segments/KSegmentList.h"
#include "wma/IWav2WmaCompletedCallback.h"
#include "zavrec/VoiceRecorder.h"

namespace zavrec {

class Wav2Wma;
namespace dshow {
class AdpcmEncoder;
class PcmEncoder;
}

// The component's one creatable object, CoVoiceRecorder. It owns the recorder state machine and
// the settings, raises the events, and hands the graph work to its RecordingGraph. Conversions,
// tags, segment copies and AVI videos are forwarded to the classes of wma/, mp3/, tags/ and avi/;
// the recorder adds the argument checks, the state changes and the events around them.
//
// Locking: one mutex guards the state, the pending mode switch and the settings. It is never
// held while an event is raised or the graph is called, because sinks call back into the
// recorder from inside events and the graph's threads call the callbacks below at any time.
class KVoiceRecorder final
    : public platform::com::ComObject<IVoiceRecorder, IConnectionPointContainer, ISupportErrorInfo>,
      public IGraphCompletedEvent,
      public IGraphErrorCallback,
      public IWav2WmaCompletedCallback,
      public IAdpcmEncodeCompletedCallback,
      public IPcmEncodeCompletedCallback {
public:
    struct Dependencies {
        // none: the machine's capture-device list, the one the programs show
        std::shared_ptr<ICaptureDeviceSource> devices;
        // none: the component's own recording graph
        std::function<std::unique_ptr<RecordingGraph>(IGraphErrorCallback&)> makeGraph;
    };

    KVoiceRecorder();
    explicit KVoiceRecorder(Dependencies dependencies);
    ~KVoiceRecorder() override;

    // Runs once the object holds its first reference: state rsIdle. The device list is read,
    // and its first device selected, when a device is first asked for or recorded from
    // (listDevicesOnce): listing connects to the sound server, which a recorder that only reads
    // tags, plays or converts never needs.
    HRESULT finalConstruct();

    // IVoiceRecorder
    HRESULT prepareToRecord(BSTR targetFile, std::int32_t recorderMode) override;
    HRESULT switchRecorderMode(BSTR targetFile, std::int32_t recorderMode) override;
    HRESULT pause() override;
    HRESULT resume() override;
    HRESULT stop() override;
    HRESULT getPosition(double* pdPosition) override;
    HRESULT getState(TRecorderState* pRecorderState) override;
    HRESULT close() override;
    HRESULT setWavFileOriginal(BSTR targetFile) override;
    HRESULT setPreprocessorOptions(
        std::int32_t denoise, std::int32_t activeGainControl, std::int32_t targetLevel) override;
    HRESULT setAppend(std::int32_t bValue) override;
    HRESULT put_DubbSource(BSTR value) override;
    HRESULT get_DubbSource(BSTR* strDubbSrc) override;
    HRESULT put_Profile(BSTR value) override;
    HRESULT get_Profile(BSTR* strProfile) override;
    HRESULT get_targetFile(BSTR* strTargetFile) override;
    HRESULT put_Monitor(std::int32_t value) override;
    HRESULT get_Monitor(std::int32_t* bVal) override;
    HRESULT put_CaptureDevice(BSTR value) override;
    HRESULT get_CaptureDevice(BSTR* strDevice) override;
    HRESULT put_DubbFactor(double value) override;
    HRESULT get_DubbFactor(double* pDubbFactor) override;
    HRESULT put_Loop(std::int32_t value) override;
    HRESULT get_Loop(std::int32_t* pValue) override;
    HRESULT setAudioBoost(double value) override;
    HRESULT getVolume(double* pdVolume) override;
    HRESULT getMaxAmplitude(std::int32_t* pAmplitude) override;
    HRESULT continueRecordingAt(std::int64_t pos, std::int32_t bStopNow) override;
    HRESULT appendWavFileAt(BSTR source, std::int64_t pos) override;
    HRESULT wma2wav(BSTR wma, BSTR wav) override;
    HRESULT wav2wma(BSTR wav, BSTR wma) override;
    HRESULT wma2mp3(BSTR wma, BSTR mp3) override;
    HRESULT wav2mp3(BSTR wma, BSTR mp3) override;
    HRESULT convert2adpcm(BSTR src, BSTR target) override;
    HRESULT convert2pcm(BSTR src, BSTR target) override;
    HRESULT get_Lame(BSTR* pValue) override;
    HRESULT put_Lame(BSTR value) override;
    HRESULT writeMp3Tags(BSTR filepath, BSTR author, BSTR title, BSTR transcript, BSTR skinUrl) override;
    HRESULT readMp3Tags(BSTR mp3File, BSTR* outAuthor, BSTR* outTitle, BSTR* outTranscript, BSTR* outSkinUrl,
        std::uint64_t* pDuration) override;
    HRESULT clearSegments() override;
    HRESULT addSegment(std::int64_t start, std::int64_t stop) override;
    HRESULT getSegmentCount(std::int32_t* count) override;
    HRESULT getSegment(std::int32_t pos, std::int64_t* start, std::int64_t* stop) override;
    HRESULT initPlayback(BSTR audioFile, std::int32_t autoPlay) override;
    HRESULT startPlayback(std::int64_t startPos) override;
    HRESULT pausePlayback() override;
    HRESULT continuePlaying() override;
    HRESULT stopPlayback() override;
    HRESULT stopPlaybackAndReleaseFile() override;
    HRESULT setPlaybackVolume(std::int32_t value) override;
    HRESULT getPlaybackPosition(std::int64_t* pos) override;
    HRESULT setPlaybackPosition(std::int64_t pos) override;
    HRESULT clipInitPlayback(BSTR audioFile, std::int32_t autoPlay) override;
    HRESULT clipStartPlayback(std::int64_t startPos) override;
    HRESULT clipStopPlayback() override;
    HRESULT clipSetPlaybackVolume(std::int32_t value) override;
    HRESULT readWmaTags(BSTR audioFile, BSTR* author, BSTR* title, BSTR* transcript, std::uint64_t* pDuration,
        GUID* pGuid, std::int32_t* pPrivate) override;
    HRESULT writeWmaTags(BSTR audioFile, BSTR author, BSTR title, BSTR transcript, GUID aGuid,
        std::int32_t IsPrivate) override;
    HRESULT wmaSplitMerge(BSTR srcFile, BSTR targetFile) override;
    HRESULT createAvi(BSTR target, std::int32_t frameLength) override;
    HRESULT addAviBitmap(std::uintptr_t bitmap, std::int32_t duration) override;
    HRESULT addAviImage(BSTR bmpFile, std::int32_t duration) override;
    HRESULT addAviAudio(BSTR filepath, std::int32_t startPos) override;
    HRESULT closeAvi() override;
    HRESULT test(std::int32_t value) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // ISupportErrorInfo: the component sets no error objects, but says so only for IVoiceRecorder.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // Callbacks of the component's own objects, on their threads.
    void onVolumeChanged(double level); // the level meter
    void onGraphCompleted(std::uint8_t graphId) override; // the players: 0 main, else clip
    void onGraphError(HRESULT hr, const std::string& description) override; // the recording graph
    void onWav2WmaCompleted() override; // the converters
    void onWav2WmaError(ResultCode result, const std::string& description) override;
    void onAdpcmEncodeCompleted() override;
    void onAdpcmEncodeError(ResultCode result, const std::string& description) override;
    void onPcmEncodeCompleted() override;
    void onPcmEncodeError(ResultCode result, const std::string& description) override;

private:
    // Where a state change may complete a pending mode switch. A converter's event thread must
    // not: the switch would build a recording graph on a thread its converter joins.
    enum class SwitchPolicy { RunHere, Defer };

    HRESULT setState(TRecorderState newState, SwitchPolicy policy = SwitchPolicy::RunHere);
    HRESULT fireStateChanged(TRecorderState newState);
    HRESULT fireAudioError(HRESULT hr);
    HRESULT fireVolumeChanged(double value);
    HRESULT firePlaybackCompleted();
    HRESULT fireClipPlaybackCompleted();

    TRecorderState currentState() const;
    std::int32_t currentMode() const;
    HRESULT clearGraphAndFail(HRESULT code);
    // The end of a conversion, as every converter reports it.
    void conversionEnded();
    // A conversion's end brings the recorder back to rsIdle, unless a recording has been prepared
    // since: the state is that recording's.
    void idleAfterConversion();
    // Reads the device list and selects its first device, the first time only; called before
    // fLock is taken by whatever uses the list.
    void listDevicesOnce();
    void conversionFailed(ResultCode result);
    std::u16string lamePath() const;

    platform::com::ConnectionPoint fEvents { *this, DIID__IAudioMixEvents };

    mutable std::mutex fLock;

    std::int32_t fPendingMode = -1; // -1: no switch pending
    std::u16string fPendingTargetFile;
    // How many recordings prepareToRecord has begun to prepare.
    std::uint64_t fPreparations = 0;

    // The level meters report here; each graph built is handed it.
    RecorderVolumeEvent fVolumeEvent { [this](double level) { onVolumeChanged(level); } };
    std::unique_ptr<RecordingGraph> fGraph;

    std::shared_ptr<ICaptureDeviceSource> fDeviceSource;
    std::once_flag fDevicesListed;
    std::vector<CaptureDevice> fDevices;
    std::int32_t fSelectedDevice = -1;
    bool fUseDefaultDevice = true;

    // Before the first prepareToRecord the mode-dependent methods act as for WAV recording,
    // the mode the client starts with.
    std::int32_t fMode = rmWav;
    TRecorderState fState = rsIdle;
    double fLastLevelSent = -1.0;

    std::u16string fProfile;
    std::u16string fTargetFile;
    std::u16string fWavFileOriginal;
    std::u16string fDubbSource;
    std::u16string fLame;
    bool fLoop = false;
    bool fMonitor = false;
    bool fDenoise = false;
    bool fAutoGain = false;
    std::int32_t fTargetLevel = 20000;
    bool fAppend = false;
    double fDubbFactor = 0.0;
    double fAudioBoost = 1.0;

    KSegmentList fSegments;

    // The clip player and the main player, which skips the cuts of fSegments (read under
    // fLock). After the list, so they go before it; their event threads report to this object.
    std::unique_ptr<dshow::OzPlayerEx> makePlayer(std::uint8_t identifier);
    std::unique_ptr<dshow::OzPlayerEx> fClipPlayer = makePlayer(dshow::OzPlayerEx::kClipPlayer);
    std::unique_ptr<dshow::OzPlayerEx> fMainPlayer = makePlayer(dshow::OzPlayerEx::kMainPlayer);

    // Its own lock: adding a WAV file's audio takes a while, and the state must stay readable.
    std::mutex fAviLock;
    AviWriterSlot fAvi;

    // Made on the first wav2wma and kept. Last, so that it goes first: its destructor joins the
    // conversion thread, which reports to the members above until then.
    std::unique_ptr<Wav2Wma> fWav2Wma;
    // convert2adpcm and convert2pcm, made on first use and kept; after everything they report
    // to, so that they go first and join their event threads.
    std::unique_ptr<dshow::AdpcmEncoder> fAdpcmEncoder;
    std::unique_ptr<dshow::PcmEncoder> fPcmEncoder;
};

} // namespace zavrec
