#pragma once

#include "common/IFileInfo.h"
#include "sounds/ActionType.h"
#include "sounds/ISoundTrack.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <exception>
#include <memory>

class QObject;

namespace tellora {

class IDubbController;
class IPlayer;
class RecordingOptions;
class TCoVoiceRecorder;

// The one object through which every recording, playback and conversion of a sound goes. It
// owns the recorder client and the recording options, made on first need, and keeps the current
// sound. This holds the manager's singleton, its recorder access and its conversions; requests
// are served by the manager's states, which build on it.
//
// Everything here runs on the main thread, except that the header editors and the format
// manager also reach getRecorder from the editing workers once the client exists.
class SoundMgr {
public:
    // The process's manager, made on the first call (on the main thread).
    static SoundMgr& getInstance();
    // The manager when it exists; never makes it.
    static SoundMgr* getLiveInstance();
    // The end of the process: the instance is cleared first, then freed with the client.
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
    // answers mp3 as given and does nothing; without an encoder mp3 as given as well.
    IFileInfoPtr convertToMp3Experimental(const IFileInfoPtr& aFile, const IFileInfoPtr& mp3);
    // A WMA or MP3 file into wav, or a new ".wav" file in "Tellora\Email"; other files answer
    // wav as given. succeeded, when given, tells whether the component wrote the file.
    IFileInfoPtr convertWmaOrMp3ToWav(const IFileInfoPtr& aFile, const IFileInfoPtr& wav, bool* succeeded = nullptr);

    // --- The current sound
    ISoundTrackPtr Sound() const { return fSound; }
    void setSound(const ISoundTrackPtr& value) { fSound = value; }
    // Playback volume, 0 loudest down to -10000.
    int getVolume();

    // --- Recorder events, on the main thread
    // A failure of the component: the current sound is dropped, a missing MP3 encoder is
    // forgotten in the settings (and new sounds go to WMA), and the error is reported.
    void onAudioError(QObject* sender, const std::exception& ex);
    void onRecorderStateChanged(QObject* sender, TRecorderState newState);
    void onRecorderVolumeLevel(QObject* sender, double level);
    void onPlaybackCompleted(QObject* sender);
    void fireEasyPlaybackFinished(QObject* sender);
    // Shows an error of an action: MurmexExceptions at their own level, others as errors.
    void OnSoundError(ActionType action, const std::exception& ex);

private:
    SoundMgr();
    void setUpRecorder();

    // The volume that marks "not set"; it reads as the default.
    static constexpr int kUnsetVolume = 1;
    static constexpr int kDefaultVolume = -800;

    double fPlaybackRate = 1.0;
    std::int64_t fLastRecorderPlaybackPosition = -1;
    int fVolume = kUnsetVolume;
    ISoundTrackPtr fSound;
    bool fEasyPlaybackBusy = false;
    // The options are made with the client and go after it.
    std::unique_ptr<RecordingOptions> fRecordingOptions;
    std::unique_ptr<TCoVoiceRecorder> fRecorder;
    IPlayer* fPlayer = nullptr; // a view of fRecorder
};

} // namespace tellora
