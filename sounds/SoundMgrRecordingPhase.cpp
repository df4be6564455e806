#include "sounds/SoundMgrRecordingPhase.h"

#include "common/Exception.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/IPlayer.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/WavEditor.h"
#include "sounds/takes/RunningTake.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

// The hourglass while the component converts the take.
std::unique_ptr<WaitCursor> gConversionCursor;

} // namespace

// --- The phase -------------------------------------------------------------------------------

bool SoundMgrRecordingPhase::hasRecordingStarted() const
{
    return manager().fRecordingStarted;
}

void SoundMgrRecordingPhase::OnRecordingEvent(TRecorderState trigger)
{
    // The component ended the take on its own (a failure stops the graph): the take ends as
    // after a stop.
    if (trigger == rsWavWritten) {
        manager().setState(SoundMgrStoppingrecord::instance());
        manager().fState->OnRecordingEvent(trigger);
    }
}

void SoundMgrRecordingPhase::recorderFailed()
{
    SoundMgr& m = manager();
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    const TRecorderState running = recorder ? recorder->getState() : rsIdle;
    if (running == rsPaused || running == rsRecording) {
        stopAfterFailure();
        // A failure that already stopped the component's graph leaves a stop without state
        // events: the take goes on as if the component had reported its end.
        SoundMgrStoppingrecord* stopping = SoundMgrStoppingrecord::instance();
        if (m.fState == stopping && !m.fTakeConversionAsked && recorder->getState() != rsStopping)
            stopping->OnRecordingEvent(wavMode() ? rsWavWritten : rsIdle);
        return;
    }
    // The component no longer records: the take ends with what it wrote.
    m.setState(SoundMgrStoppingrecord::instance());
    if (m.fState == SoundMgrStoppingrecord::instance())
        SoundMgrStoppingrecord::instance()->recorderFailed();
}

double SoundMgrRecordingPhase::takePosition()
{
    SoundMgr& m = manager();
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    const double position = recorder ? recorder->getPosition() : 0.0;
    if (position > 0 && m.fSound)
        m.fSound->setDuration(position);
    // A title given while the take runs is kept with it, should its program end before Stop; the
    // file the recorder writes is held open from the moment it is there, should its name go.
    if (m.fRunningTake && m.fSound) {
        m.fRunningTake->follow(m.fSound);
        m.fRunningTake->holdCapture(m.fSound);
    }
    return position;
}

void SoundMgrRecordingPhase::stopAfterFailure()
{
    stop();
}

// --- InitializingRecord ----------------------------------------------------------------------

void SoundMgrInitializingRecord::activated(SoundMgrState* previous)
{
    manager().fRecordingStarted = false;
    manager().fRecordingAborted = false;
    manager().fPreviousState = previous;
}

void SoundMgrInitializingRecord::OnRecordingEvent(TRecorderState trigger)
{
    switch (trigger) {
    case rsIdle:
        // The end of a conversion: another's, or the take before's, whose failure ended that take
        // and whose end the component tells after it, from its converter's thread, so that it may
        // come only now. It ends nothing here; a preparation that fails is told by its error.
        return;
    case rsPaused:
        manager().setState(SoundMgrPausingRecord::instance());
        return;
    case rsRecording:
        manager().setState(SoundMgrRecording::instance());
        return;
    case rsInitializing:
    case rsStopping:
    case rsWavWritten:
        return;
    }
    throw Exception(
        QStringLiteral("Invalid TRecorderEvent of: ") + QString::number(static_cast<int>(trigger)));
}

// The preparation failed: nothing was recorded, so the sound is dropped.
void SoundMgrInitializingRecord::recorderFailed()
{
    SoundMgr& m = manager();
    const ISoundTrackPtr kept = m.fSound;
    m.fSound = nullptr;
    forceStop();
    if (kept)
        m.OnSoundModified(kept, smRecorderError);
}

double SoundMgrInitializingRecord::getPosition()
{
    return SoundMgrRecordingPhase::getPosition();
}

QString SoundMgrInitializingRecord::getLocalizedName() const
{
    return translate("Initializing");
}

// --- PausingRecord ---------------------------------------------------------------------------

void SoundMgrPausingRecord::activated(SoundMgrState* previous)
{
    SoundMgrState::activated(previous);
    SoundMgr& m = manager();
    // The recorder has made the take's file: the take holds it from now on.
    if (m.fRunningTake && m.fSound)
        m.fRunningTake->holdCapture(m.fSound);
    if (!m.fRecordingStarted && m.fRecordingOptions && m.fRecordingOptions->InstantRecording())
        pause();
}

void SoundMgrPausingRecord::pause()
{
    SoundMgr& m = manager();
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    if (!recorder)
        return;
    if (IPlayer* player = m.getPlayer())
        player->stopPlaybackAndReleaseFile();
    if (m.fLastRecorderPlaybackPosition >= 0 && wavMode())
        recorder->continueRecordingAt(m.fLastRecorderPlaybackPosition, false);
    m.fLastRecorderPlaybackPosition = -1;
    // Recording is current before resume, so the rsRecording raised inside the call finds it.
    m.setState(SoundMgrRecording::instance());
    recorder->resume();
}

void SoundMgrPausingRecord::stop()
{
    SoundMgr& m = manager();
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    if (!recorder)
        return;
    if (m.fLastRecorderPlaybackPosition >= 0) {
        if (IPlayer* player = m.getPlayer())
            player->stopPlaybackAndReleaseFile();
        recorder->continueRecordingAt(m.fLastRecorderPlaybackPosition, true);
        if (m.fSound)
            m.fSound->setDuration(m.getPosition());
    }
    m.setState(SoundMgrStoppingrecord::instance());
    recorder->stop();
}

void SoundMgrPausingRecord::play(const ISoundTrackPtr&, std::int64_t from)
{
    if (!wavMode())
        return;
    SoundMgr& m = manager();
    IPlayer* player = m.getPlayer();
    if (!player)
        return;
    // What is reviewed is the take's own audio, never a file put under its name meanwhile.
    if (m.fRunningTake && m.fSound && !m.fRunningTake->captured(m.fSound))
        return;
    try {
        // A take that cannot be opened for listening was reported once and stays paused.
        if (!player->initPlayback(m.fSound, m.getVolume(), false))
            return;
        m.setState(SoundMgrRecorderPlayback::instance());
        std::int64_t start = from;
        if (start < 0)
            start = m.fLastRecorderPlaybackPosition >= 0 ? m.fLastRecorderPlaybackPosition : 0;
        player->startPlayback(start);
    } catch (const std::exception& ex) {
        m.OnSoundError(atPlay, ex);
        m.setState(SoundMgrIdle::instance());
    }
}

void SoundMgrPausingRecord::setPosition(double seconds)
{
    SoundMgr& m = manager();
    IPlayer* player = m.getPlayer();
    if (!player)
        return;
    try {
        if (!player->initPlayback(m.fSound, m.getVolume(), false))
            return;
        const std::int64_t position = seconds <= 0.1 ? 0 : secondsToHundredNs(seconds);
        m.fLastRecorderPlaybackPosition = position;
        player->setPlaybackPosition(position);
    } catch (const std::exception& ex) {
        m.OnSoundError(atPlay, ex);
        m.setState(SoundMgrIdle::instance());
    }
}

double SoundMgrPausingRecord::getPosition()
{
    SoundMgr& m = manager();
    if (m.fLastRecorderPlaybackPosition >= 0)
        return hundredNsToSeconds(m.fLastRecorderPlaybackPosition);
    return takePosition();
}

void SoundMgrPausingRecord::OnRecordingEvent(TRecorderState trigger)
{
    // The end of somebody else's conversion leaves the paused take as it is.
    if (trigger == rsIdle)
        return;
    if (trigger == rsWavWritten) {
        SoundMgrRecordingPhase::OnRecordingEvent(trigger);
        return;
    }
    manager().setState(SoundMgrInitializingRecord::instance());
}

bool SoundMgrPausingRecord::isRecordOver() const
{
    return wavMode();
}

int SoundMgrPausingRecord::getEnabled() const
{
    const SoundMgr& m = manager();
    if (wavMode() && m.fRecordingStarted)
        return sbPlay | sbStop | sbPause | sbSeek | sbRecordResume;
    return sbStop | sbPause | sbRecordResume;
}

QString SoundMgrPausingRecord::getLocalizedName() const
{
    return translate("Paused");
}

// --- Recording -------------------------------------------------------------------------------

void SoundMgrRecording::activated(SoundMgrState* previous)
{
    SoundMgr& m = manager();
    // The recorder has made the take's file: the take holds it from now on.
    if (m.fRunningTake && m.fSound)
        m.fRunningTake->holdCapture(m.fSound);
    manager().fRecordingStarted = true;
    manager().fPreviousState = previous;
}

void SoundMgrRecording::pause()
{
    SoundMgr& m = manager();
    // The state changes after the component's pause: an rsPaused raised inside the call finds
    // Recording, which ignores it.
    if (TCoVoiceRecorder* recorder = m.fRecorder.get())
        recorder->pause();
    m.setState(SoundMgrPausingRecord::instance());
}

void SoundMgrRecording::stop()
{
    SoundMgr& m = manager();
    if (m.fLastRecorderPlaybackPosition >= 0) {
        if (IPlayer* player = m.getPlayer())
            player->stopPlaybackAndReleaseFile();
    }
    m.setState(SoundMgrStoppingrecord::instance());
    if (TCoVoiceRecorder* recorder = m.fRecorder.get())
        recorder->stop();
}

double SoundMgrRecording::getPosition()
{
    return takePosition();
}

void SoundMgrRecording::volumeLevel(double level)
{
    SoundMgr& m = manager();
    if (m.fSound)
        m.fSound->reportLevelTransient(level);
    if (m.fOnVolumeLevel)
        m.fOnVolumeLevel(nullptr, level);
}

QString SoundMgrRecording::getLocalizedName() const
{
    return translate("Recording");
}

// --- Stoppingrecord --------------------------------------------------------------------------

void SoundMgrStoppingrecord::activated(SoundMgrState* previous)
{
    getPosition();
    manager().fPreviousState = previous;
}

double SoundMgrStoppingrecord::getPosition()
{
    return takePosition();
}

void SoundMgrStoppingrecord::volumeLevel(double level)
{
    SoundMgrRecording::instance()->volumeLevel(level);
}

void SoundMgrStoppingrecord::OnRecordingEvent(TRecorderState trigger)
{
    SoundMgr& m = manager();
    if (trigger == rsWavWritten) {
        const ISoundTrackPtr sound = m.fSound;
        if (!sound || m.fTakeConversionAsked)
            return;
        m.fTakeConversionAsked = true;
        if (!m.fRunningTake) {
            finishTake();
            return;
        }
        gConversionCursor = std::make_unique<WaitCursor>();
        // The take measures and converts its own audio, read through the file it holds.
        RunningTake::Converting converting = RunningTake::Converting::Failed;
        try {
            converting = m.fRunningTake->convert(sound, m.fTakeFullDisk.has_value());
        } catch (const std::exception& ex) {
            m.fTakeStoreFailure = SoundMgr::failureWords(ex);
        }
        if (converting == RunningTake::Converting::NoSound) {
            gConversionCursor.reset();
            m.fTakeConversionAsked = false;
            m.setState(SoundMgrIdle::instance());
        } else if (converting == RunningTake::Converting::Failed) {
            m.fTakeStoreFailed = true;
            finishTake();
        }
        return;
    }
    if (trigger == rsIdle)
        finishTake();
}

void SoundMgrStoppingrecord::recorderFailed()
{
    // The component raises rsIdle after a failed conversion; the take does not wait for it.
    manager().fTakeStoreFailed = true;
    finishTake();
}

void SoundMgrStoppingrecord::finishTake()
{
    SoundMgr& m = manager();
    if (m.fState != this)
        return;
    // What the user is told of the take's end is told once the manager is idle: a message box
    // waits for its answer, and the window must not stay in "Stopping" while it does.
    QString words;
    const ISoundTrackPtr sound = m.fSound;
    if (sound && !sound->isEmpty()) {
        if (m.fRunningTake) {
            // The take orders its own end, its conversion's end first.
            const TakeOutcome ending = m.fRunningTake->finish(
                sound, { m.fTakeStoreFailed, m.fTakeStoreFailure, m.fTakeFullDisk, m.fTakeFailed });
            m.fTakeStoreFailed = m.fTakeStoreFailed || ending.conversionFailed;
            words = ending.words;
            if (!ending.placed) {
                // The take waits for the next start where the words say; the sound's file (an
                // older one, or none) is left alone, and Idle finds no take to settle.
                m.fTakeLeftForNextStart = true;
                m.fRunningTake.reset();
            }
        }
    }
    gConversionCursor.reset();
    m.fLateTakeErrors = m.fTakeStoreFailed || m.fTakeFullDisk.has_value() || m.fTakeFailed.has_value();
    m.setState(SoundMgrIdle::instance());
    if (!words.isEmpty())
        m.OnSoundError(atRecord, MurmexException(words, 2));
}

QString SoundMgrStoppingrecord::getLocalizedName() const
{
    return translate("Stopping");
}

// --- RecorderPlayback ------------------------------------------------------------------------

void SoundMgrRecorderPlayback::pause()
{
    SoundMgr& m = manager();
    if (IPlayer* player = m.getPlayer()) {
        player->stopPlayback();
        m.fLastRecorderPlaybackPosition = player->getPlaybackPosition();
    }
    m.setState(SoundMgrPausingRecord::instance());
}

void SoundMgrRecorderPlayback::stop()
{
    pause();
}

void SoundMgrRecorderPlayback::setPosition(double seconds)
{
    SoundMgr& m = manager();
    if (IPlayer* player = m.getPlayer())
        player->stopPlayback();
    m.fLastRecorderPlaybackPosition = secondsToHundredNs(seconds);
    m.setState(SoundMgrPausingRecord::instance());
}

double SoundMgrRecorderPlayback::getPosition()
{
    IPlayer* player = manager().getPlayer();
    return player ? hundredNsToSeconds(player->getPlaybackPosition()) : 0.0;
}

void SoundMgrRecorderPlayback::OnRecordingEvent(TRecorderState)
{
    throw Exception(QStringLiteral("Unexpected function call: SoundMgrRecorderPlayback.OnRecordingEvent)"));
}

void SoundMgrRecorderPlayback::stopAfterFailure()
{
    SoundMgr& m = manager();
    if (IPlayer* player = m.getPlayer())
        player->stopPlaybackAndReleaseFile();
    m.fLastRecorderPlaybackPosition = -1;
    m.setState(SoundMgrPausingRecord::instance());
    SoundMgrPausingRecord::instance()->stop();
}

QString SoundMgrRecorderPlayback::getLocalizedName() const
{
    return translate("Review recording");
}

} // namespace tellora
