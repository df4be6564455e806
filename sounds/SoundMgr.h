#pragma once

#include "common/IFileInfo.h"
#include "common/RecorderEvents.h"
#include "sounds/Action.h"
#include "sounds/ActionType.h"
#include "sounds/ISoundTrack.h"
#include "sounds/ListenerList.h"
#include "sounds/SoundsExport.h"
#include "sounds/takes/TakeOutcome.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace tellora {

class IDubbController;
class IPlayer;
class RecordingOptions;
class RunningTake;
class SoundMgrState;
class SoundTrackFactory;
class TCoVoiceRecorder;

// The manager's listener lists.
using TStateChangedHandler = ListenerList<void(SoundMgrState* newState)>;
using TSoundModificationHandler = ListenerList<void(const ISoundTrackPtr& aSound, int eventType)>;
using TVolumeChangedHandler = ListenerList<void()>;
// Listeners answer true when they handled the error.
using TSoundErrorHandler = ListenerList<bool(ActionType action, const std::exception& cause)>;
using TMultiEventHandler = ListenerList<void(QObject* sender)>;

// Sound modification events.
enum SoundModificationType : int {
    smDeletedWhileIdle = -1,
    // The take that just ended holds nothing.
    smRecordingAborted = 3,
    // The recorder failed before the take held any samples; the sound was dropped.
    smRecorderError = 4,
};

// Whose take a record request starts. The user's takes are the windows' to pause and stop; a
// take a step makes for its own measure (the microphone test) is that step's alone, and no
// window's transport may act on it or start another while it runs.
enum class TakeOwner { User, Test };

// The file a new take is stored in. A take gets a name no file holds when it is whole, and never
// replaces a file it did not make; only a take the user agreed should replace the sound's file
// (recording a photo's comment again) is stored over it, and then only once it is complete.
enum class TakeFile { OwnName, ReplacesSoundsFile };

// The one object through which every recording, playback and conversion of a sound goes. It
// owns the recorder client and the recording options, made on first need, and keeps the current
// sound. Every request is handed to the current state (SoundMgrState), which does the work and
// changes the state; listeners learn of state changes, sound modifications, errors, the volume
// and the playback rate through the manager's lists.
//
// A take is never lost: a recorder error during a take ends it by its normal road (the
// component is stopped and the sound stays current), and a take whose conversion into its
// stored file fails is kept as a PCM .wav beside it.
//
// Everything here runs on the main thread, except that the header editors and the format
// manager also reach getRecorder from the editing workers once the client exists.
class TELLORA_SOUNDS_EXPORT SoundMgr {
public:
    // The process's manager, made on the first call (on the main thread).
    static SoundMgr& getInstance();
    // The manager when it exists; never makes it.
    static SoundMgr* getLiveInstance();
    // Whether nothing plays or records in this process: no manager, or its state is Idle.
    static bool isIdleNow();
    // The live manager's state; null without a manager.
    static SoundMgrState* liveState();
    // The end of the process: the instance is cleared first, then freed with the client.
    // Programs call it while their application object and the messenger window still exist.
    // Called while the manager's own code waits in a nested event loop (an error report's
    // message box, the pending messages of a take's start), it frees the manager once that code
    // has returned; until then the manager stays the live instance.
    static void freeInstance();

    ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    // --- Recorder access
    // The recorder client, made and set up on the first call: the recording options, the
    // client, its event handlers, monitoring on, the microphone boost, the WMA profile, the
    // capture device and the clip player's end. A failure on the way is reported as a recorder
    // error; null when the client could not be made (the next call tries again from the start),
    // else the client, whose remaining set-up is not repeated.
    TCoVoiceRecorder* getRecorder();
    // Makes the recorder first when the options do not exist yet; null when that failed.
    RecordingOptions* getRecordingOptions();
    // The client's main player, with its end reported to onPlaybackCompleted.
    IPlayer* getPlayer();
    // The client as dubbing control; null when no client could be made.
    IDubbController* DubbController();
    // Stores the capture device in the settings and, when the client exists, hands it over.
    void setAudioCaptureDevice(const QString& value);
    // True when the client knows the MP3 encoder library or the settings name one that exists
    // (then handed to the client); otherwise asks the user to install the encoder and answers
    // false.
    bool ensureLamePathIsSet();
    // The player lets go of the file it holds.
    void unblockFile();

    // --- Conversions: synchronous, with the hourglass; a file is answered even when the
    // component failed (its failures reach onAudioError as recorder errors).
    // Into mp3, or a new ".zav.mp3" file in "Tellora\Email"; aFile null or already ".mp3"
    // answers mp3 as given and does nothing; without an encoder mp3 as given as well. succeeded,
    // when given, tells whether the component wrote the MP3 (false when nothing was converted).
    IFileInfoPtr convertToMp3Experimental(
        const IFileInfoPtr& aFile, const IFileInfoPtr& mp3, bool* succeeded = nullptr);
    // A WMA or MP3 file into wav, or a new ".wav" file in "Tellora\Email"; other files answer
    // wav as given. succeeded, when given, tells whether the component wrote the file.
    IFileInfoPtr convertWmaOrMp3ToWav(
        const IFileInfoPtr& aFile, const IFileInfoPtr& wav, bool* succeeded = nullptr);

    // --- The current sound and the state
    ISoundTrackPtr Sound() const { return fSound; }
    // Through the state: in Idle at once (with a state notification), while playing once the
    // playback has stopped.
    void setSound(const ISoundTrackPtr& value);
    SoundMgrState* State() const { return fState; }
    SoundMgrState* PreviousState() const { return fPreviousState; }
    // Logs, keeps the old state as PreviousState, activates the new one, then tells the state
    // listeners the state current after activation.
    void setState(SoundMgrState* value);
    bool RecordingAborted() const { return fRecordingAborted; }
    SoundTrackFactory* getTrackFactory() const;
    // Null: the default factory.
    void setTrackFactory(SoundTrackFactory* value) { fTrackFactory = value; }

    // --- Requests, handed to the current state
    void play();
    void play(const ISoundTrackPtr& sound);
    void doRecord();
    // The owner holds for the take this request starts, until the manager leaves it; a request
    // outside Idle starts none and leaves the running take's owner as it is.
    void doRecord(const ISoundTrackPtr& sound, bool append, TakeOwner owner = TakeOwner::User,
        TakeFile file = TakeFile::OwnName);
    // A take runs that is not the user's: the windows lock their transport.
    bool testTakeRunning() const;
    void stop();
    // Stop as the user asks for it (a window's Stop button or key): as stop(), and a take that
    // ends holding nothing (stopped while it waited paused, say) is told, since no file comes of
    // it. A take ended for a window's close or the program's end is not told.
    void userStop();
    // Pause or resume, whichever applies.
    void pause();
    void deleteSound();
    // Nothing without a current sound; a failure forces Idle, drops the current sound and is
    // reported.
    void deleteSound(const ISoundTrackPtr& aSound);
    // Seconds; -1 where the state has no position.
    double getPosition();
    void setPosition(double seconds);
    double PlaybackRate() const { return fPlaybackRate; }
    void setPlaybackRate(double rate);
    // Runs a deferred request. Throws Exception for an unknown action.
    void executeAction(ActionType action, const ISoundTrackPtr& sound, int value);
    // Called by the Idle state unless appending: WMA modes record into a file of the take's place
    // stored as the sound's .wma file, the WAV mode into a new working WAV of the take's place
    // (RunningTake), also when the mode changes before the take begins.
    void adjustAudioFileNameBeforeRecording(const ISoundTrackPtr& sound, TRecorderMode recMode);
    // The files of the take that runs; null outside a take.
    RunningTake* runningTake() const { return fRunningTake.get(); }
    // The file the component records the take on sound into in mode: the working WAV in WAV
    // mode, else a file of the take's record that goes to the stored file at the end.
    IFileInfoPtr recorderTargetOfTake(const ISoundTrackPtr& sound, TRecorderMode mode);

    // --- Volume: 0 loudest down to -10000.
    int getVolume();
    // Clamped; a change is handed to the player, stored in the settings and announced.
    void setVolume(int value);

    // --- Preview playback through the clip player, outside the states
    void easyPlayback(const ISoundTrackPtr& sound, bool autoStart);
    void stopEasyPlayback();
    bool EasyPlaybackBusy() const { return fEasyPlaybackBusy; }
    TNotifyEvent OnEasyPlaybackFinished() const { return fOnEasyPlaybackFinished; }
    void setOnEasyPlaybackFinished(TNotifyEvent value) { fOnEasyPlaybackFinished = std::move(value); }
    // Recording levels, for the host window's level meter.
    TVolumeLevelEvent OnVolumeLevel() const { return fOnVolumeLevel; }
    void setOnVolumeLevel(TVolumeLevelEvent value) { fOnVolumeLevel = std::move(value); }

    // --- Listeners
    TStateChangedHandler& StateChangedHandler() { return fStateChangedHandler; }
    TSoundModificationHandler& SoundModificationHandler() { return fSoundModificationHandler; }
    TSoundErrorHandler& SoundErrorHandler() { return fSoundErrorHandler; }
    TVolumeChangedHandler& VolumeChangedHandler() { return fVolumeChangedHandler; }
    TMultiEventHandler& PlaybackRateChangedHandler() { return fPlaybackRateChangedHandler; }
    void OnSoundModified(const ISoundTrackPtr& aSound, int eventType);
    void notifyStateChanged(SoundMgrState* state);
    void notifyVolumeChanged();
    void notifyPlaybackRateChanged();

    // --- Recorder events, on the main thread
    // A failure of the component: a missing MP3 encoder is forgotten in the settings (and new
    // sounds go to WMA), the error is reported, then the current state ends what it was doing
    // (a take by its normal road, keeping its sound; elsewhere the sound is dropped and the
    // manager goes to Idle). A full disk under a take that has begun recording is not reported
    // then: the take ends first, and the user reads when and why it stopped and where it is.
    void onAudioError(QObject* sender, const std::exception& ex);
    void onRecorderStateChanged(QObject* sender, TRecorderState newState);
    void onRecorderVolumeLevel(QObject* sender, double level);
    void onPlaybackCompleted(QObject* sender);
    void fireEasyPlaybackFinished(QObject* sender);
    // Offers an error of an action to the error listeners; when none handled it, shows it:
    // MurmexExceptions at their own level, others as errors.
    void OnSoundError(ActionType action, const std::exception& ex);

private:
    friend class SoundMgrState;
    friend class SoundMgrIdle;
    friend class SoundMgrRecordingPhase;
    friend class SoundMgrInitializingRecord;
    friend class SoundMgrPausingRecord;
    friend class SoundMgrRecording;
    friend class SoundMgrStoppingrecord;
    friend class SoundMgrRecorderPlayback;
    friend class SoundMgrPlayingPhase;
    friend class SoundMgrPlaying;
    friend class SoundMgrPausingPlay;
    friend class SoundMgrStoppingPlay;

    // Held for the length of a handler that may wait in a nested event loop.
    class InUse {
    public:
        explicit InUse(SoundMgr& manager);
        ~InUse();
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

    private:
        SoundMgr& fManager;
    };

    SoundMgr();
    void setUpRecorder();
    // Hands the settings' microphone to the client before its first take. Choosing it reads the
    // component's device list, which connects to the sound server: a program that only shows,
    // reads or plays its messages never needs that.
    void chooseCaptureDeviceOnce();
    // A failure's words: the message with the cause a MurmexException carries.
    static QString failureWords(const std::exception& ex);
    // A new take knows nothing yet of how the last one ended.
    void forgetLastTakesEnd();
    // The disk the running take is written to is full: how far the take came and which disk it
    // was are kept for the words the user reads once the take has ended (TakeOutcome).
    void noteFullDisk();
    // The recorder's files failed in another way (what, in words): kept as noteFullDisk keeps a
    // full disk.
    void noteFileFailure(const QString& what);
    // Runs the last deferred request, dropping the others (on entering Idle).
    void runPendingAction();

    // The volume that marks "not set"; it reads as the default.
    static constexpr int kUnsetVolume = 1;
    static constexpr int kDefaultVolume = -800;

    double fPlaybackRate = 1.0;
    bool fRecordingAborted = false;
    // The user's Stop asked for the end of the running take: an empty take is told at its end.
    bool fTellEmptyTake = false;
    std::int64_t fLastRecorderPlaybackPosition = -1;
    int fVolume = kUnsetVolume;
    SoundMgrState* fState = nullptr;
    SoundMgrState* fPreviousState = nullptr;
    ISoundTrackPtr fSound;
    std::vector<std::unique_ptr<Action>> fPendingActions;
    bool fRecordingStarted = false;
    TakeOwner fTakeOwner = TakeOwner::User;
    // What the take that starts now may do with an existing file of its name.
    TakeFile fTakeFile = TakeFile::OwnName;
    // The take's conversion into its stored file has been asked for, and whether an error has
    // been reported since the take began (so that its end reports no second one).
    bool fTakeConversionAsked = false;
    bool fTakeErrorReported = false;
    // The take's end failed on the way into its stored file (its conversion, or the component
    // while it finished the file): the stored file is not trusted to hold the take.
    bool fTakeStoreFailed = false;
    // Why it failed, in the words of the failure; told with the rescue.
    QString fTakeStoreFailure;
    // The take could not be put where the user keeps sounds: it waits in its record for the next
    // start, and the sound's file (an older one, or none) is left alone.
    bool fTakeLeftForNextStart = false;
    // The file the component records the running take into (the last one handed to it).
    IFileInfoPtr fTakeTarget;
    // The running take ended because the disk its file lies on filled up: how far it had come,
    // and the folder the user knows that disk by.
    std::optional<TakeOutcome::FullDisk> fTakeFullDisk;
    // The running take ended because the recorder's files failed in another way: how far it had
    // come, and what happened, in words.
    std::optional<TakeOutcome::Failed> fTakeFailed;
    // The take that ended last failed on its way into its stored file: errors the component
    // still tells of it belong to it, until the next request.
    bool fLateTakeErrors = false;
    // The running take's reservation, record and working files (made when a take starts).
    std::unique_ptr<RunningTake> fRunningTake;
    SoundTrackFactory* fTrackFactory = nullptr;
    bool fEasyPlaybackBusy = false;
    TNotifyEvent fOnEasyPlaybackFinished;
    TStateChangedHandler fStateChangedHandler;
    TSoundErrorHandler fSoundErrorHandler;
    TSoundModificationHandler fSoundModificationHandler;
    TVolumeChangedHandler fVolumeChangedHandler;
    TVolumeLevelEvent fOnVolumeLevel;
    TMultiEventHandler fPlaybackRateChangedHandler;
    // The options are made with the client and go after it.
    std::unique_ptr<RecordingOptions> fRecordingOptions;
    std::unique_ptr<TCoVoiceRecorder> fRecorder;
    bool fCaptureDeviceChosen = false; // handed to fRecorder
    IPlayer* fPlayer = nullptr; // a view of fRecorder
    // Handlers of the manager now running (InUse), and whether freeInstance waits for them.
    int fInUse = 0;
    bool fFreeWhenUnused = false;
};

} // namespace tellora
