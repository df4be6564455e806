#include "sounds/SoundMgrIdle.h"

#include "common/ErrorHandler.h"
#include "common/SharedCodeVariant.h"
#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/IPlayer.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/takes/RunningTake.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cmath>
#include <utility>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

void SoundMgrIdle::activated(SoundMgrState* previous)
{
    SoundMgr& m = manager();
    // The take's files are settled before anybody hears of Idle.
    std::unique_ptr<RunningTake> take = std::move(m.fRunningTake);
    const bool tellEmptyTake = std::exchange(m.fTellEmptyTake, false);
    if (previous == SoundMgrStoppingrecord::instance()) {
        const ISoundTrackPtr sound = m.fSound;
        // The take settles its own end: it stores what it holds, or leaves nothing.
        RunningTake::Settled settled;
        if (take)
            settled = take->settle(sound, RunningTake::Ended::Stopped);
        else
            settled.nothingRecorded = sound && sound->isEmpty();
        if (settled.nothingRecorded) {
            m.fRecordingAborted = true;
            m.OnSoundModified(sound, smRecordingAborted);
            // Whoever pressed Stop hears why no recording came of it.
            if (m.fTakeFullDisk)
                ErrorHandler::instance().error(TakeOutcome::fullBeforeAnySound(*m.fTakeFullDisk));
            else if (m.fTakeFailed)
                ErrorHandler::instance().error(TakeOutcome::failedBeforeAnySound(*m.fTakeFailed));
            else if (tellEmptyTake)
                ErrorHandler::instance().info(
                    translate("Nothing was recorded: the recording was stopped before it took in "
                              "any sound, so no file was made."));
        }
        if (settled.refused) {
            try {
                std::rethrow_exception(settled.refused);
            } catch (const std::exception& ex) {
                m.OnSoundError(atRecord, ex);
            }
        }
        if (m.fRecordingOptions)
            m.fRecordingOptions->update();
    } else if (take && previous == SoundMgrInitializingRecord::instance()) {
        // The preparation failed: nothing was recorded.
        take->settle(m.fSound, RunningTake::Ended::NeverStarted);
    }
    // A take that ended any other way (forced to Idle) keeps its record for the next start.
    take.reset();
    m.runPendingAction();
    m.fPreviousState = previous;
}

void SoundMgrIdle::setPosition(double seconds)
{
    if (const ISoundTrackPtr sound = manager().fSound)
        play(sound, secondsToHundredNs(seconds));
}

void SoundMgrIdle::play(const ISoundTrackPtr& sound, std::int64_t from)
{
    if (!sound)
        return;
    SoundMgr& m = manager();
    m.setSound(sound);
    // An empty sound has nothing to play. A sound whose header could not be read has no known
    // length: its file is tried, and one that cannot be played is told.
    const SoundTrack* impl = sound->getImplementation();
    const bool lengthUnknown = impl && impl->isHeaderUnreadable();
    if (sound->getDuration() <= 1e-6 && !lengthUnknown) {
        m.fPreviousState = this;
        m.notifyStateChanged(this);
        return;
    }
    IPlayer* player = m.getPlayer();
    if (!player)
        return; // the client could not be made; that has been reported
    m.setState(SoundMgrPlaying::instance());
    try {
        // A file that cannot be opened was reported once; starting it would only report again.
        if (!player->initPlayback(sound, m.getVolume(), false)) {
            m.setState(this);
            return;
        }
        player->startPlayback(from < 0 ? 0 : from);
    } catch (const std::exception& ex) {
        m.OnSoundError(atPlay, ex);
        m.setState(this);
        return;
    }
    if (std::abs(player->getPlaybackRate() - m.fPlaybackRate) > 1e-5) {
        player->setPlaybackRate(m.fPlaybackRate);
        m.notifyPlaybackRateChanged();
    }
}

void SoundMgrIdle::doRecord(const ISoundTrackPtr& given, bool append)
{
    SoundMgr& m = manager();
    m.fRecordingStarted = false;
    ISoundTrackPtr sound = given;
    if (!sound) {
        sound = m.getTrackFactory()->newSoundTrackForRecording(TGlob {}, nullptr, nullptr);
        append = false;
    }
    if (!sound)
        return;
    if (m.fRecorder)
        m.fRecorder->dubbReset();
    m.fLastRecorderPlaybackPosition = -1;
    if (isAddInVariant()) {
        startTakeShowingItFirst(sound, append);
        return;
    }
    TCoVoiceRecorder* recorder = m.getRecorder();
    RecordingOptions* options = m.getRecordingOptions();
    if (!recorder || !options)
        return; // the client could not be made; that has been reported
    options->update();
    m.fRunningTake = std::make_unique<RunningTake>(
        sound, options->RecMode(), append, m.fTakeFile == TakeFile::ReplacesSoundsFile);
    if (!append)
        m.adjustAudioFileNameBeforeRecording(sound, options->RecMode());
    m.fSound = sound;
    m.forgetLastTakesEnd();
    m.setState(SoundMgrInitializingRecord::instance());
    prepareTake(*recorder, sound, *options, append);
}

// Inside an office program the control window shows the initialising state before the
// recorder client is made (its first start loads the component, which takes a moment): the
// manager switches at once, lets the pending window messages run once, and only then sets the
// take up.
void SoundMgrIdle::startTakeShowingItFirst(const ISoundTrackPtr& sound, bool append)
{
    SoundMgr& m = manager();
    const SoundMgr::InUse inUse(m);
    m.fSound = sound;
    m.forgetLastTakesEnd();
    m.setState(SoundMgrInitializingRecord::instance());
    QCoreApplication::processEvents();
    if (m.fState != SoundMgrInitializingRecord::instance() || m.fSound != sound)
        return; // the take was ended or replaced while the messages ran
    TCoVoiceRecorder* recorder = m.getRecorder();
    RecordingOptions* options = m.getRecordingOptions();
    if (!recorder || !options) {
        // The client could not be made; that has been reported, and no take is waiting.
        m.setState(this);
        return;
    }
    options->update();
    m.fRunningTake = std::make_unique<RunningTake>(
        sound, options->RecMode(), append, m.fTakeFile == TakeFile::ReplacesSoundsFile);
    if (!append)
        m.adjustAudioFileNameBeforeRecording(sound, options->RecMode());
    prepareTake(*recorder, sound, *options, append);
}

void SoundMgrIdle::prepareTake(
    TCoVoiceRecorder& recorder, const ISoundTrackPtr& sound, const RecordingOptions& options, bool append)
{
    SoundMgr& m = manager();
    m.chooseCaptureDeviceOnce();
    // A continued take records on into a copy of its sound in its record, which the preparation
    // makes off the window's thread.
    TCoVoiceRecorder::ContinuedCopy copy;
    if (append && m.fRunningTake && sound->getOriginal())
        copy = { m.fRunningTake->continuedFrom(), sound->getOriginal()->FullName() };
    recorder.prepareToRecord(m.recorderTargetOfTake(sound, options.RecMode()), options, append, copy);
}

void SoundMgrIdle::deleteSound(const ISoundTrackPtr& sound)
{
    SoundMgr& m = manager();
    if (sound && sound == m.fSound) {
        m.setSound(nullptr);
        m.fPreviousState = this;
        m.notifyStateChanged(this);
    }
    if (!sound)
        return;
    sound->deleteSound();
    m.OnSoundModified(sound, smDeletedWhileIdle);
}

void SoundMgrIdle::setSound(const ISoundTrackPtr& sound)
{
    if (sound == manager().fSound)
        return;
    selectSound(sound);
}

void SoundMgrIdle::selectSound(const ISoundTrackPtr& sound)
{
    SoundMgr& m = manager();
    m.unblockFile();
    if (sound) {
        if (const IHeaderEditorPtr editor = sound->getHeaderEditor())
            editor->loadHeaderInfo(sound, false);
    }
    m.fSound = sound;
    m.fPreviousState = this;
    m.notifyStateChanged(this);
}

int SoundMgrIdle::getEnabled() const
{
    const ISoundTrackPtr sound = manager().fSound;
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file || !file->Exists())
        return sbRecord | sbPrevious | sbNext;
    // An empty file (a name a take reserved, or the user's) holds nothing to play.
    const int playing = file->Length() > 0 ? sbPlay | sbSeek : 0;
    return sbRecord | sbDelete | sbPrevious | sbNext | playing;
}

QString SoundMgrIdle::getLocalizedName() const
{
    return translate("Idle");
}

} // namespace tellora
