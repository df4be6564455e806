#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "testing/fakes/IFakeVoiceRecorder.h"
#include "zavrec/VoiceRecorder.h"

namespace platform::files {
class InProgressFile;
}

namespace testing_support {

// A stand-in for the recorder component: every IVoiceRecorder method is logged and answers a
// scripted result, states change and are raised as the component raises them (on the calling
// thread), errors, levels and the ends of playback and conversions come from threads of the
// fake's own, and stop in WAV mode writes the take (and its unprocessed copy) as a WAV file.
// Conversions copy the source's bytes into the target; tags written are kept per file and read
// back.
//
// Tests register it in place of the real component (the fake_zavrec_server library under the
// component's CLSID) or create it directly with makeComObject.
class FakeVoiceRecorder final
    : public platform::com::ComObject<IVoiceRecorder, IConnectionPointContainer, IFakeVoiceRecorder> {
public:
    FakeVoiceRecorder();
    ~FakeVoiceRecorder() override;

    // --- IVoiceRecorder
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

    // --- IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // --- IFakeVoiceRecorder
    void setResult(const std::string& method, HRESULT hr) override;
    void setPositionMs(double milliseconds) override;
    void setMaxAmplitude(std::int32_t amplitude) override;
    void setMp3Tags(const std::u16string& author, const std::u16string& title,
        const std::u16string& transcript, const std::u16string& skinUrl, std::uint64_t duration) override;
    void setWmaTags(const std::u16string& author, const std::u16string& title,
        const std::u16string& transcript, std::uint64_t duration, const GUID& skinId,
        bool isPrivate) override;
    void setTakeSeconds(double seconds) override;
    void setWritesWma(bool asTheWriter) override;
    std::vector<FakeCall> calls() const override;
    std::vector<FakeCall> callsOf(const std::string& method) const override;
    void clearCalls() override;
    int maxConcurrentThreads() const override;
    int callsInProgress() const override;
    std::size_t sinkCount() const override;
    TRecorderState state() const override;
    void raiseAudioError(HRESULT hr) override;
    void raiseVolumeChanged(double level) override;
    void raisePlaybackCompleted(bool clip) override;
    bool waitForEvents(std::chrono::milliseconds timeout) override;
    void holdNextCall(const std::string& method) override;
    bool waitUntilHeld(std::chrono::milliseconds timeout) override;
    void releaseHeld() override;
    void setConversionFailure(HRESULT hr) override;
    void holdConversionEnd() override;
    bool waitUntilConversionEndHeld(std::chrono::milliseconds timeout) override;
    void releaseConversionEnd() override;

    class EventThread;

private:
    struct Mp3Tags {
        std::u16string author, title, transcript, skinUrl;
        std::uint64_t duration = 0;
    };
    struct WmaTags {
        std::u16string author, title, transcript;
        std::uint64_t duration = 0;
        GUID skinId {};
        bool isPrivate = false;
    };
    // Ends a call of the component's (leave()) on every way out of it.
    class CallScope {
    public:
        explicit CallScope(FakeVoiceRecorder& owner)
            : fOwner(owner)
        {
        }
        ~CallScope() { fOwner.leave(); }

    private:
        FakeVoiceRecorder& fOwner;
    };

    // Logs the call, waits when it is held, and answers the scripted result (fallback when none
    // is scripted).
    HRESULT enter(const std::string& method, std::vector<std::string> args, HRESULT fallback = S_OK);
    void leave();
    // Changes the state and raises fireStateChanged on the calling thread, as SetState does.
    void setState(TRecorderState newState);
    void prepare(const std::u16string& target, std::int32_t mode);
    void writeTake();
    // The take as a WMA written through the writer's working file, then named as target.
    static void writeWmaInto(
        platform::files::InProgressFile& file, const std::filesystem::path& target, double seconds);
    // Copies source to target; false when the source cannot be read.
    // The key a file's tags are kept under: the file itself where it exists, else its name.
    static std::u16string tagKey(const std::u16string& path);
    static bool copyBytes(const std::u16string& source, const std::u16string& target);
    // Runs a conversion on the converter's thread: copies source to target and reports rsIdle,
    // or fails as scripted by setConversionFailure.
    void convertLater(const std::u16string& source, const std::u16string& target);
    // On the converter's thread, between a failure's error and its end: waits there while
    // holdConversionEnd asks for it.
    void waitWhileConversionEndHeld();
    // Holds the calling thread (guard holds fLock) with held set, until release clears it or ten
    // seconds pass.
    void holdHere(std::unique_lock<std::mutex>& guard, bool& held);
    // Waits until a thread is held on held; false on timeout.
    bool waitUntilSet(const bool& held, std::chrono::milliseconds timeout);
    void release(bool& held);

    platform::com::ConnectionPoint fEvents { *this, DIID__IAudioMixEvents };

    mutable std::mutex fLock;
    std::condition_variable fHoldChanged;
    std::vector<FakeCall> fCalls;
    std::map<std::string, HRESULT> fResults;
    std::map<std::thread::id, int> fDepthByThread;
    int fMaxConcurrentThreads = 0;
    int fInProgress = 0;
    std::string fHoldMethod;
    bool fHeld = false;
    bool fHoldConversionEnd = false;
    bool fConversionEndHeld = false;

    TRecorderState fState = rsIdle;
    std::int32_t fMode = rmWav;
    std::u16string fTarget, fOriginal, fDubbSource, fProfile, fCaptureDevice = u"DEFAULT", fLame;
    bool fAppend = false;
    HRESULT fConversionFailure = S_OK;
    std::int32_t fMonitor = 0, fLoop = 0, fMaxAmplitude = 0;
    // The target as the writer opened it at prepare; -1 when none.
    int fTargetFd = -1;
    // setWritesWma, and the WMA writer's working file beside the target while a take runs.
    bool fWritesWma = false;
    std::unique_ptr<platform::files::InProgressFile> fWriterFile;
    double fDubbFactor = 0.0, fAudioBoost = 1.0, fPositionMs = 0.0, fTakeSeconds = 1.0;
    std::int64_t fPlaybackPosition = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> fSegments;
    Mp3Tags fDefaultMp3Tags;
    WmaTags fDefaultWmaTags;
    std::map<std::u16string, Mp3Tags> fMp3Tags; // by tagKey
    std::map<std::u16string, WmaTags> fWmaTags; // by tagKey

    // The component's own threads: the recording graph's events, the level meter, the two
    // players and the converters.
    std::unique_ptr<EventThread> fGraphThread, fLevelThread, fPlayerThread, fClipThread, fConverterThread;
};

} // namespace testing_support
