#pragma once

#include "common/IFileInfo.h"
#include "common/RecorderEvents.h"
#include "platform/com/ComPtr.h"
#include "platform/com/IConnectionPoint.h"
#include "sounds/IPlayer.h"
#include "sounds/ISegmentedRecorder.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tellora {

class PrepareRecordLauncher;
class RecorderEventSink;
class RecordingOptions;

// The program's one door to the recorder component. It takes file handles and sound tracks
// where the component takes paths, checks every result and posts failures to the messenger
// window instead of raising (checkResult), carries the component's events to the main thread,
// offers the player, dubbing and segment views, and prepares recordings on a thread of its own.
//
// Created and used on the main thread (the sound manager owns the one client of the process).
// Every call into the component holds one lock, so the preparing thread and the main thread
// never call it at once; the lock is recursive because the component's events re-enter the
// client's handlers inside the call that raised them.
class TELLORA_SOUNDS_EXPORT TCoVoiceRecorder : public QObject, public IPlayer, public ISegmentedRecorder {
public:
    // Makes sure the messenger window exists, then creates and connects the component (the
    // first call, SetDubbFactor(1.0), connects). Throws EOleSysError when the component cannot
    // be created (not registered, library missing).
    explicit TCoVoiceRecorder(QObject* owner = nullptr);
    // Waits for a preparation still running, disconnects the events and releases the component.
    ~TCoVoiceRecorder() override;

    TCoVoiceRecorder(const TCoVoiceRecorder&) = delete;
    TCoVoiceRecorder& operator=(const TCoVoiceRecorder&) = delete;

    // The connected interface; connects on first use. Throws when that fails.
    IVoiceRecorder* DefaultInterface();
    bool LamePathSet() const { return fLamePathSet; }
    // The encoder library the component was last told of; empty when none.
    const QString& LamePath() const { return fLamePath; }

    IPlayer* asPlayer() { return this; }
    IDubbController* asDubbController() { return this; }
    ISegmentedRecorder* asSegmentedRecorder() { return this; }

    // S_OK and S_FALSE answer true. Anything else answers false and, when the messenger window
    // exists, is posted to it as WM_RECORDER_ERROR with the context (0 audio error, 2100
    // unreadable header). Never throws; callable from any thread.
    static bool checkResult(HRESULT hr, int context);

    // While one lives, the failures of this thread's calls are answered to the caller only and
    // not posted: for callers that tell the user themselves (an editing step shows the reason on
    // its page), so that one failure makes one report.
    class ReportedByCaller {
    public:
        ReportedByCaller();
        ~ReportedByCaller();
        ReportedByCaller(const ReportedByCaller&) = delete;
        ReportedByCaller& operator=(const ReportedByCaller&) = delete;
        // The component's words for the last failure held back on this thread since this one
        // was made (TFoMessenger::recorderErrorText, or the code itself); empty when none was.
        QString failureText() const;

    private:
        bool fOuter;
        HRESULT fOuterFailure;
    };

    // --- Handlers, kept in the messenger window: set only while it exists, empty without it.
    TAudioErrorEvent OnAudioError() const;
    void setOnAudioError(TAudioErrorEvent value);
    TVolumeLevelEvent OnVolumeLevel() const;
    void setOnVolumeLevel(TVolumeLevelEvent value);
    TStateChangedEvent OnStateChanged() const;
    void setOnStateChanged(TStateChangedEvent value);
    void setOnPlaybackCompletedHandler(TNotifyEvent value) override;
    TNotifyEvent getOnPlaybackCompletedHandler() const override;
    void setOnClipPlaybackCompletedHandler(TNotifyEvent value);
    TNotifyEvent getOnClipPlaybackCompletedHandler() const;

    // --- Recording
    // Starts the preparation on its own thread and returns at once (a preparation still running
    // is waited for first). The options are taken as they are now. continued: a continued take's
    // sound and the copy of it the take records on into, made first by the preparation
    // (PrepareRecordLauncher); none when from is empty.
    struct ContinuedCopy {
        QString from;
        QString into;
    };
    void prepareToRecord(const IFileInfoPtr& target, const RecordingOptions& recOptions, bool append,
        const ContinuedCopy& continued = {});
    // Waits until a preparation that runs has ended; its events and failures are posted by then,
    // and the component's state says whether it succeeded.
    void waitForPreparation();
    HRESULT pause();
    HRESULT resume();
    HRESULT stop();
    // Seconds.
    double getPosition();
    TRecorderState getState();
    // The new mode records into target (SoundMgr::recorderTargetOfTake).
    void switchRecorderMode(const IFileInfoPtr& target, TRecorderMode newMode);
    void setPreprocessorOptions(bool denoise, bool activeGainControl);
    // Not checked: a refused profile or device shows up later under the component's own codes.
    HRESULT SetProfile(const IFileInfoPtr& profile);
    HRESULT SetCaptureDevice(const QString& device);
    int getMaxAmplitude();
    void continueRecordingAt(std::int64_t pos, bool stopNow);

    // --- IDubbController / ISegmentedRecorder
    void SetDubbSource(const IFileInfoPtr& dubbSrc) override;
    IFileInfoPtr GetDubbSource() override;
    void SetMonitor(bool value) override;
    bool GetMonitor() override;
    void SetDubbFactor(double pDubbFactor) override;
    double GetDubbFactor() override;
    void SetLoop(bool value) override;
    bool GetLoop() override;
    void dubbReset() override;
    void setAudioBoost(double value) override;
    void clearSegments() override;
    void addSegment(std::int64_t start, std::int64_t stop) override;
    int getSegmentCount() override;
    void getSegment(int pos, std::int64_t& start, std::int64_t& stop) override;

    // --- Conversions, source first; true when the component accepted the call.
    bool wma2wav(const IFileInfoPtr& wma, const IFileInfoPtr& wav);
    bool wav2wma(const IFileInfoPtr& wav, const IFileInfoPtr& wma);
    bool wma2mp3(const IFileInfoPtr& wma, const IFileInfoPtr& mp3);
    bool wav2mp3(const IFileInfoPtr& wav, const IFileInfoPtr& mp3);
    bool convert2adpcm(const IFileInfoPtr& src, const IFileInfoPtr& target);
    bool convert2pcm(const IFileInfoPtr& src, const IFileInfoPtr& target);
    // How many audio errors the component has raised since the client connected; a conversion
    // that fails on the component's thread raises one before it ends.
    // The counter stays readable after the client has gone.
    std::shared_ptr<const std::atomic<std::uint64_t>> audioErrorCount() const;
    // The MP3 encoder library; null forgets it, so that LamePathSet asks for it again.
    void SetLame(const IFileInfoPtr& lame);

    // --- Tags
    // A null skin identifier writes no skin address.
    void writeMp3Tags(const IFileInfoPtr& filepath, const QString& author, const QString& title,
        const QString& transcript, const QUuid& skinId);
    // Duration in seconds. False when the component failed (the failure is posted).
    bool readMp3Tags(const IFileInfoPtr& mp3File, QString& outAuthor, QString& outTitle,
        QString& outTranscript, QUuid& skinId, double& duration);
    // Duration in 100 ns. False when the header cannot be read: the failure is posted with
    // context 2100 and the outputs stay empty (no text, zero duration, null identifier, not
    // private), so that nothing a caller saves later replaces the file's real tags.
    bool readWmaTags(const IFileInfoPtr& filepath, QString& author, QString& title, QString& transcript,
        std::int64_t& pDuration, QUuid& aGuid, bool& IsPrivate);
    // The transcript is cut to its first 32700 characters, the most a WMA attribute takes here.
    void writeWmaTags(const IFileInfoPtr& filePath, const QString& author, const QString& title,
        const QString& transcript, const QUuid& aGuid, bool IsPrivate);

    // --- IPlayer: the main player
    bool initPlayback(const ISoundTrackPtr& sound, int volume, bool autoPlay) override;
    void startPlayback(std::int64_t startPos) override;
    void continuePlaying() override;
    void stopPlayback() override;
    void stopPlaybackAndReleaseFile() override;
    void pausePlayback() override;
    std::int64_t getPlaybackPosition() override;
    void setPlaybackPosition(std::int64_t value) override;
    void setPlaybackVolume(int value) override;
    bool canChangePlaybackRate() override { return false; }
    double getPlaybackRate() override { return 1.0; }
    void setPlaybackRate(double) override { }
    void unblockFile() override { }

    // --- The clip player
    void clipInitPlayback(const ISoundTrackPtr& sound, int volume, bool autoPlay);
    void clipStopPlayback();
    void clipSetPlaybackVolume(int value);

    // --- AVI
    void createAvi(const IFileInfoPtr& target, int frameLength);
    void addAviBitmap(std::uintptr_t bitmap, int frameLength);
    void addAviImage(const IFileInfoPtr& bitmap, int frameLength);
    void addAviAudio(const IFileInfoPtr& audioFile, int startPos);
    void closeAvi();

    // The prefix of the skin page address that MP3 files carry; the skin identifier follows it.
    static const QString& skinPagePrefix();
    // The level the automatic gain aims at, for every call that sets the preprocessor.
    static constexpr std::int32_t kAutoGainTargetLevel = 20000;

private:
    void connectComponent();
    void disconnectComponent();
    // Runs one call on the component under the component lock and answers its result.
    template <class Call> HRESULT call(Call&& body);
    // The same, with the result checked with context 0.
    template <class Call> HRESULT callChecked(Call&& body);

    platform::com::ComPtr<IVoiceRecorder> FIntf;
    platform::com::ComPtr<IConnectionPoint> fEventPoint;
    DWORD fEventCookie = 0;
    platform::com::ComPtr<RecorderEventSink> fEventSink;
    bool fLamePathSet = false;
    QString fLamePath;
    std::recursive_mutex fComponentLock;
    std::unique_ptr<PrepareRecordLauncher> fLauncher;
};

} // namespace tellora
