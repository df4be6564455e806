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
#include "sounds/takes/TakeRescue.h"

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

// Whether the stored file of a take can be played: a WAV file whose header reads with samples,
// or any other sound file that is not empty.
bool storedFileReadable(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound->getClassification();
    if (!file || !file->Exists() || file->Length() <= 0)
        return false;
    if (file->Extension().compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0)
        return wavFileSeconds(file) > 0.0;
    return true;
}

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
    // A take that moved on to another disk counts on from what its earlier parts hold.
    const double position = (recorder ? recorder->getPosition() : 0.0) + m.fTakeSecondsBefore;
    if (position > 0 && m.fSound)
        m.fSound->setDuration(position);
    // A title given while the take runs is kept with it, should its program end before Stop; the
    // file the recorder writes is held open, should its name go.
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
    // A take that moves on to another disk has begun: its mode stays as it is.
    if (!manager().fTakeMovingOn)
        manager().fRecordingStarted = false;
    manager().fRecordingAborted = false;
    manager().fPreviousState = previous;
}

void SoundMgrInitializingRecord::OnRecordingEvent(TRecorderState trigger)
{
    switch (trigger) {
    case rsIdle:
        // The preparation failed.
        if (manager().fTakeMovingOn) {
            endTakeThatMovedOn();
            return;
        }
        manager().setState(SoundMgrIdle::instance());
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
    if (m.fTakeMovingOn) {
        endTakeThatMovedOn();
        return;
    }
    const ISoundTrackPtr kept = m.fSound;
    m.fSound = nullptr;
    forceStop();
    if (kept)
        m.OnSoundModified(kept, smRecorderError);
}

double SoundMgrInitializingRecord::getPosition()
{
    // A take that moves on counts on from where it was; a new one has not begun.
    return manager().fTakeMovingOn ? takePosition() : SoundMgrRecordingPhase::getPosition();
}

void SoundMgrInitializingRecord::endTakeThatMovedOn()
{
    SoundMgr& m = manager();
    qCWarning(lcSoundMgr) << "the take's next part cannot be recorded; it ends with what it holds";
    m.fTakeMovingOn = false;
    m.fTakeMayMoveOn = false;
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    const TRecorderState running = recorder ? recorder->getState() : rsIdle;
    m.setState(SoundMgrStoppingrecord::instance());
    // A component that got as far as the next part ends it as Stop does; its end ends the take.
    if (running == rsPaused || running == rsRecording) {
        recorder->stop();
        return;
    }
    if (m.fState == SoundMgrStoppingrecord::instance())
        m.fState->OnRecordingEvent(wavMode() ? rsWavWritten : rsIdle);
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
    // A take that moves on to another disk goes on as it was when its disk filled: recording
    // without being asked, or paused.
    if (m.fTakeMovingOn && previous == SoundMgrInitializingRecord::instance()) {
        m.fTakeMovingOn = false;
        if (std::exchange(m.fTakeStopAsked, false))
            stop();
        else if (m.fTakeResumesAfterMove)
            pause();
        return;
    }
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
    // A take recorded on several disks is heard only once its parts have joined, at its end.
    const SoundMgr& m = manager();
    const bool inParts = m.fRunningTake && m.fRunningTake->hasMovedOn();
    if (wavMode() && m.fRecordingStarted && !inParts)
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
    m.fTakeMovingOn = false;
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
        // A working WAV whose name went while it was recorded comes back from the open file.
        if (m.fRunningTake)
            m.fRunningTake->restoreCapture(sound);
        if (moveOnAfterFullDisk(sound))
            return;
        joinParts(sound);
        sound->setDuration(wavFileSeconds(sound->getOriginal()));
        if (sound->getDuration() <= 0.001) {
            m.setState(SoundMgrIdle::instance());
            return;
        }
        gConversionCursor = std::make_unique<WaitCursor>();
        m.fTakeConversionAsked = true;
        try {
            FormatMgr::getInstance()->writeDestinationFile(sound);
        } catch (const std::exception& ex) {
            m.fTakeStoreFailed = true;
            m.fTakeStoreFailure = SoundMgr::failureWords(ex);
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
    std::vector<std::function<void()>> tell;
    const ISoundTrackPtr sound = m.fSound;
    bool restoredAfterFailure = false;
    if (sound && !sound->isEmpty()) {
        if (m.fTakeConversionAsked) {
            // Any rsIdle may end up here (also one of an editing worker's conversion), so the
            // take's own conversion is waited for.
            if (auto* formats = dynamic_cast<FormatMgr*>(FormatMgr::getInstance().get()))
                if (!formats->waitForPendingConversion())
                    m.fTakeStoreFailed = true;
        }
        gConversionCursor.reset();
        // A take whose file lost its name while it was recorded comes back from the open file
        // (a WAV take's already when its WAV was written). The recorder's failure to name a WMA
        // finished is then no failure of the take, nor is its late word of it.
        if (m.fRunningTake && m.fRunningTake->restoreCapture(sound) && !wavMode()) {
            restoredAfterFailure = m.fTakeStoreFailed;
            m.fTakeStoreFailed = false;
            m.fTakeStoreFailure.clear();
        }
        if (!wavMode()) {
            if (moveOnAfterFullDisk(sound))
                return;
            joinParts(sound);
        }
        // A WMA take the component wrote into its record goes to its stored file now.
        if (!wavMode() && !m.fTakeStoreFailed && m.fRunningTake) {
            QString why;
            if (!m.fRunningTake->placeCompressed(why)) {
                m.fTakeStoreFailed = true;
                if (m.fTakeStoreFailure.isEmpty())
                    m.fTakeStoreFailure = why;
            }
        }
        // A stored file that failed on the way in is not trusted, even when an older one of that
        // name still reads (a continued take whose conversion met a full disk).
        const bool rescued = m.fTakeStoreFailed || !storedFileReadable(sound);
        // A take a full disk ended is told as such, with where it is now.
        const auto toldFull = [&m](const IFileInfoPtr& file, bool placed) {
            return [&m, words = m.fullDiskWords(file, placed)] {
                m.OnSoundError(atRecord, MurmexException(words, 2));
            };
        };
        if (rescued) {
            const TakeRescue::Outcome outcome = rescueTake(sound);
            if (m.fTakeFullDisk && outcome.file)
                tell.push_back(toldFull(outcome.file, outcome.placed));
            else
                // Where the take is, in words of its own: a sentence for the user, not the details
                // of a failure.
                tell.push_back(
                    [&m, where = outcome.message] { m.OnSoundError(atRecord, MurmexException(where, 2)); });
        } else if (m.fTakeFullDisk) {
            tell.push_back(toldFull(sound->getClassification(), true));
        }
        if (!m.fTakePartsKept.isEmpty())
            tell.push_back(
                [&m, words = m.fTakePartsKept] { m.OnSoundError(atRecord, MurmexException(words, 2)); });
        if (storedFileReadable(sound)) {
            try {
                if (const IHeaderEditorPtr editor = sound->getHeaderEditor())
                    editor->saveHeaderInfo(sound, true);
            } catch (const MurmexException& ex) {
                if (rescued)
                    qCInfo(lcSoundMgr) << "the rescued take keeps no title:" << ex.what();
                else
                    tell.push_back([&m, ex] { m.OnSoundError(atRecord, ex); });
            } catch (const std::exception& ex) {
                // A rescued PCM copy of a continued take may come from a decoded file without a
                // chunk for the title; the user has been told where the take is, once.
                if (rescued)
                    qCInfo(lcSoundMgr) << "the rescued take keeps no title:" << ex.what();
                else
                    tell.push_back([&m, failure = Exception(Exception::messageOf(ex))] {
                        m.OnSoundError(atRecord, failure);
                    });
            }
        }
    }
    gConversionCursor.reset();
    m.fLateTakeErrors = m.fTakeStoreFailed || m.fTakeFullDisk || restoredAfterFailure;
    m.setState(SoundMgrIdle::instance());
    for (const auto& told : tell)
        told();
}

bool SoundMgrStoppingrecord::moveOnAfterFullDisk(const ISoundTrackPtr& sound)
{
    SoundMgr& m = manager();
    TCoVoiceRecorder* recorder = m.fRecorder.get();
    RecordingOptions* options = m.fRecordingOptions.get();
    const bool movesOn = m.fTakeMovingOn && m.fTakeFullDisk && m.fTakeMayMoveOn && m.fRunningTake && sound
        && !m.fTakeConversionAsked && recorder && options
        && m.fRunningTake->moveOn(sound, options->RecMode());
    if (!movesOn) {
        // The take ends here after all: whoever shows it hears where it is now.
        if (std::exchange(m.fTakeMovingOn, false))
            m.notifyStateChanged(m.fState);
        return false;
    }
    const TRecorderMode mode = options->RecMode();
    // The take records on: the full disk is no end of it, nor a failure to tell.
    m.fTakeSecondsBefore = m.fTakeFullDisk->seconds;
    m.fTakeFullDisk.reset();
    m.fTakeErrorReported = false;
    m.fTakeStoreFailed = false;
    m.fTakeStoreFailure.clear();
    gConversionCursor.reset();
    m.setState(SoundMgrInitializingRecord::instance());
    recorder->prepareToRecord(m.recorderTargetOfTake(sound, mode), *options, false);
    return true;
}

void SoundMgrStoppingrecord::joinParts(const ISoundTrackPtr& sound)
{
    SoundMgr& m = manager();
    if (!m.fRunningTake || !m.fRunningTake->hasMovedOn())
        return;
    QString why;
    QStringList kept;
    if (m.fRunningTake->joinParts(sound, why, kept))
        return;
    m.fTakePartsKept
        = translate("The recording went on on another disk when the first one filled up, and its "
                    "parts could not be joined (%1). What was recorded first is kept in %2, and the "
                    "next start of the program puts it into your voice-message folder.")
              .arg(why, kept.join(QStringLiteral(", ")));
}

TakeRescue::Outcome SoundMgrStoppingrecord::rescueTake(const ISoundTrackPtr& sound)
{
    SoundMgr& m = manager();
    const TakeRescue::Outcome outcome = TakeRescue::rescue(sound, m.fRunningTake.get(), m.fTakeStoreFailure);
    if (outcome.placed) {
        sound->setClassification(outcome.file);
    } else {
        m.fTakeLeftForNextStart = true;
        // The record stays, unlocked, naming where the take is; Idle finds no take to settle.
        if (m.fRunningTake)
            m.fRunningTake->notStored(outcome.file);
        m.fRunningTake.reset();
    }
    return outcome;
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
