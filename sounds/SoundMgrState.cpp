/*
 * Owns the single instance of each concrete state and gives the base class's default reactions to
 * requests, which mostly do nothing. createStates has to run before any instance() or manager()
 * call is of use, because both read file-level globals that stay null until then. From there
 * SoundMgr hands a request to its current state, and a state without an override lands here. Play,
 * and delete of the current sound, are put in the manager's pending list and followed by a stop;
 * forceStop and recorderFailed instead switch to Idle directly.
 */
#include "sounds/SoundMgrState.h"

#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <cmath>
#include <memory>

namespace tellora {

namespace {

SoundMgr* gManager = nullptr;

// One instance of each concrete state while the manager lives.
struct States {
    std::unique_ptr<SoundMgrIdle> idle;
    std::unique_ptr<SoundMgrInitializingRecord> initializingRecord;
    std::unique_ptr<SoundMgrPausingPlay> pausingPlay;
    std::unique_ptr<SoundMgrPausingRecord> pausingRecord;
    std::unique_ptr<SoundMgrPlaying> playing;
    std::unique_ptr<SoundMgrRecording> recording;
    std::unique_ptr<SoundMgrStoppingPlay> stoppingPlay;
    std::unique_ptr<SoundMgrStoppingrecord> stoppingrecord;
    std::unique_ptr<SoundMgrRecorderPlayback> recorderPlayback;
};
States gStates;

} // namespace

// The recording states' constructors are private with this class as friend, so make_unique could
// not call them. A second call destroys the earlier states, and a state pointer kept from before
// would dangle.
void SoundMgrState::createStates(SoundMgr& manager)
{
    gManager = &manager;
    gStates.idle.reset(new SoundMgrIdle());
    gStates.initializingRecord.reset(new SoundMgrInitializingRecord());
    gStates.pausingPlay.reset(new SoundMgrPausingPlay());
    gStates.pausingRecord.reset(new SoundMgrPausingRecord());
    gStates.playing.reset(new SoundMgrPlaying());
    gStates.recording.reset(new SoundMgrRecording());
    gStates.stoppingPlay.reset(new SoundMgrStoppingPlay());
    gStates.stoppingrecord.reset(new SoundMgrStoppingrecord());
    gStates.recorderPlayback.reset(new SoundMgrRecorderPlayback());
}

// Afterwards each instance() returns null and manager() must not be called, as it dereferences
// gManager unchecked.
void SoundMgrState::freeStates()
{
    gStates = States {};
    gManager = nullptr;
}

SoundMgrIdle* SoundMgrIdle::instance()
{
    return gStates.idle.get();
}
SoundMgrInitializingRecord* SoundMgrInitializingRecord::instance()
{
    return gStates.initializingRecord.get();
}
SoundMgrPausingPlay* SoundMgrPausingPlay::instance()
{
    return gStates.pausingPlay.get();
}
SoundMgrPausingRecord* SoundMgrPausingRecord::instance()
{
    return gStates.pausingRecord.get();
}
SoundMgrPlaying* SoundMgrPlaying::instance()
{
    return gStates.playing.get();
}
SoundMgrRecording* SoundMgrRecording::instance()
{
    return gStates.recording.get();
}
SoundMgrStoppingPlay* SoundMgrStoppingPlay::instance()
{
    return gStates.stoppingPlay.get();
}
SoundMgrStoppingrecord* SoundMgrStoppingrecord::instance()
{
    return gStates.stoppingrecord.get();
}
SoundMgrRecorderPlayback* SoundMgrRecorderPlayback::instance()
{
    return gStates.recorderPlayback.get();
}

SoundMgr& SoundMgrState::manager()
{
    return *gManager;
}

// The action is stored before stop(), so it is already there if the stop changes state at once.
// runPendingAction runs just the newest entry and clears the list: a play queued before a delete
// is dropped.
void SoundMgrState::queueAction(ActionType action, const ISoundTrackPtr& sound, int value)
{
    manager().fPendingActions.push_back(std::make_unique<Action>(action, sound, value));
    manager().stop();
}

bool SoundMgrState::wavMode()
{
    const RecordingOptions* options = manager().fRecordingOptions.get();
    return options && options->RecMode() == rmWav;
}

// Cuts toward zero: 1.5 s gives 15000000 units, and 0.00000019 s (1.9 units) gives 1.
std::int64_t SoundMgrState::secondsToHundredNs(double seconds)
{
    return static_cast<std::int64_t>(std::trunc(seconds * 1e7));
}

double SoundMgrState::hundredNsToSeconds(std::int64_t units)
{
    return static_cast<double>(units) / 1e7;
}

void SoundMgrState::activated(SoundMgrState* previous)
{
    manager().fPreviousState = previous;
}

void SoundMgrState::setPosition(double) { }

double SoundMgrState::getPosition()
{
    return -1;
}

void SoundMgrState::setPlaybackRate(double rate)
{
    SoundMgr& m = manager();
    // Differences up to 0.00001 count as no change, so going from 1.0 to 1.000005 neither stores
    // the rate nor notifies listeners.
    if (std::abs(rate - m.fPlaybackRate) <= 1e-5)
        return;
    m.fPlaybackRate = rate;
    m.notifyPlaybackRateChanged();
}

// The start position is not kept; the queued play later goes through SoundMgr::play, which passes
// -1.
void SoundMgrState::play(const ISoundTrackPtr& sound, std::int64_t)
{
    queueAction(atPlay, sound, -1);
}

void SoundMgrState::playCurrent()
{
    play(nullptr, -1);
}

void SoundMgrState::stop() { }

void SoundMgrState::recordCurrent()
{
    doRecord(nullptr, false);
}

void SoundMgrState::doRecord(const ISoundTrackPtr&, bool) { }

void SoundMgrState::pause() { }

void SoundMgrState::deleteSound(const ISoundTrackPtr& sound)
{
    if (!sound)
        return;
    if (sound == manager().fSound) {
        queueAction(atDelete, sound, 0);
        return;
    }
    sound->deleteSound();
}

void SoundMgrState::setSound(const ISoundTrackPtr&) { }

void SoundMgrState::volumeLevel(double) { }

int SoundMgrState::getSelected() const
{
    return 0;
}

bool SoundMgrState::isRecordOver() const
{
    return false;
}

bool SoundMgrState::hasRecordingStarted() const
{
    return false;
}

// Does not call the current state's stop(); setState activates Idle and notifies the listeners.
void SoundMgrState::forceStop()
{
    manager().setState(SoundMgrIdle::instance());
}

// Outside a take the component's states end nothing here: rsIdle also ends the conversions that
// editing workers ask for.
void SoundMgrState::OnRecordingEvent(TRecorderState) { }

void SoundMgrState::recorderFailed()
{
    // Cleared before the switch, so listeners told of Idle no longer find the failed sound as
    // current.
    manager().fSound = nullptr;
    forceStop();
}

} // namespace tellora
