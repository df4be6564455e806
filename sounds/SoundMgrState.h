#pragma once

#include "sounds/ActionType.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <cstdint>

namespace tellora {

class SoundMgr;

// What the sound manager does in one of its states. The manager hands every request and every
// recorder event to its current state, which does the work, talks to the recorder client and
// changes the manager's state. Each concrete state exists once while the manager exists
// (createStates and freeStates); windows ask the state what it is (isIdle, isInTake, ...) and
// read the transport buttons from getEnabled and getSelected.
//
// Button bits of getEnabled and getSelected.
enum SoundMgrButton : int {
    sbRecord = 0x1,
    sbPlay = 0x2,
    sbStop = 0x4,
    sbPause = 0x8,
    sbDelete = 0x10,
    sbPrevious = 0x20,
    sbNext = 0x40,
    sbSeek = 0x80,
    sbLevelMeter = 0x100,
    sbPlayingMark = 0x200,
    sbRecordResume = 0x400,
    sbPlayResume = 0x800,
};

class TELLORA_SOUNDS_EXPORT SoundMgrState {
public:
    virtual ~SoundMgrState() = default;
    SoundMgrState(const SoundMgrState&) = delete;
    SoundMgrState& operator=(const SoundMgrState&) = delete;

    // Makes the nine states for this manager, in the order Idle, InitializingRecord,
    // PausingPlay, PausingRecord, Playing, Recording, StoppingPlay, Stoppingrecord,
    // RecorderPlayback.
    static void createStates(SoundMgr& manager);
    static void freeStates();

    virtual void activated(SoundMgrState* previous);
    virtual void setPosition(double seconds);
    virtual double getPosition();
    virtual void setPlaybackRate(double rate);
    // Another sound than the one playing waits until Idle: queued, then the manager stops.
    virtual void play(const ISoundTrackPtr& sound, std::int64_t from);
    void playCurrent();
    virtual void stop();
    void recordCurrent();
    // A record request outside Idle is ignored.
    virtual void doRecord(const ISoundTrackPtr& sound, bool append);
    // Pause and resume.
    virtual void pause();
    // The current sound waits until Idle; another sound is deleted at once.
    virtual void deleteSound(const ISoundTrackPtr& sound);
    virtual void setSound(const ISoundTrackPtr& sound);
    virtual void volumeLevel(double level);
    virtual int getSelected() const;
    virtual int getEnabled() const = 0;
    virtual bool isRecordOver() const;
    virtual bool hasRecordingStarted() const;

    // What the state is, as the windows ask it; each answer comes from the state itself.
    // Nothing plays and nothing records: Idle.
    virtual bool isIdle() const { return false; }
    // A take is under way, whatever it does now: InitializingRecord, Recording, PausingRecord,
    // Stoppingrecord and RecorderPlayback.
    virtual bool isInTake() const { return false; }
    // The take runs and its length is not known yet: InitializingRecord, Recording and
    // Stoppingrecord (not while it is paused or reviewed).
    virtual bool isTakeRunning() const { return false; }
    // A sound is played, or its playback is paused: Playing, PausingPlay and RecorderPlayback.
    virtual bool isPlayback() const { return false; }
    // The position moves on by itself: Recording, Playing and RecorderPlayback.
    virtual bool isPositionMoving() const { return false; }
    // Makes Idle the manager's state at once.
    void forceStop();
    virtual void OnRecordingEvent(TRecorderState trigger);
    virtual QString getLocalizedName() const = 0;
    // The recorder component failed while this state was current; the error has been reported.
    // A take is ended by its normal road and keeps its sound; elsewhere the manager drops its
    // sound and goes to Idle.
    virtual void recorderFailed();
    // The class name, for the log.
    virtual const char* className() const = 0;

protected:
    SoundMgrState() = default;

    static SoundMgr& manager();
    // The queue of deferred requests: the action is kept and the manager stops.
    static void queueAction(ActionType action, const ISoundTrackPtr& sound, int value);
    static bool wavMode();
    static std::int64_t secondsToHundredNs(double seconds);
    static double hundredNsToSeconds(std::int64_t units);
};

} // namespace tellora
