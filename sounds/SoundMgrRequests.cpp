// The sound manager's requests, notifications and recorder events: each request is handed to
// the current state.
#include "sounds/SoundMgr.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/MurmexException.h"
#include "common/RecorderFailure.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "sounds/IPlayer.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/takes/RunningTake.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

// The component's code for a missing MP3 encoder, as the messenger writes it into the cause.
const QString kLameMissingMarker = QStringLiteral("($E7FB0126)");

QString actionName(ActionType action)
{
    switch (action) {
    case atRecord:
        return QStringLiteral("atRecord");
    case atPlay:
        return QStringLiteral("atPlay");
    case atStop:
        return QStringLiteral("atStop");
    case atPause:
        return QStringLiteral("atPause");
    case atDelete:
        return QStringLiteral("atDelete");
    }
    return QString::number(static_cast<int>(action));
}

} // namespace

// --- State -----------------------------------------------------------------------------------

void SoundMgr::setState(SoundMgrState* value)
{
    qCDebug(lcSoundMgr) << "new state:" << value->className();
    SoundMgrState* old = fState;
    fPreviousState = old;
    fState = value;
    value->activated(old);
    // Options held for a take that has now ended give way to the user's before anyone hears of
    // the new state.
    if (fRecordingOptions && !fState->isInTake())
        fRecordingOptions->takeEnded();
    if (!fState->isInTake())
        fTakeOwner = TakeOwner::User;
    notifyStateChanged(fState);
}

void SoundMgr::setSound(const ISoundTrackPtr& value)
{
    fLateTakeErrors = false;
    fState->setSound(value);
}

SoundTrackFactory* SoundMgr::getTrackFactory() const
{
    return fTrackFactory ? fTrackFactory : SoundTrackFactory::getDefaultFactory();
}

// --- Requests --------------------------------------------------------------------------------

void SoundMgr::play()
{
    const ISoundTrackPtr current = fSound;
    play(current);
}

void SoundMgr::play(const ISoundTrackPtr& sound)
{
    fLateTakeErrors = false;
    fState->play(sound, -1);
}

void SoundMgr::doRecord()
{
    doRecord(nullptr, false);
}

void SoundMgr::doRecord(const ISoundTrackPtr& sound, bool append, TakeOwner owner, TakeFile file)
{
    if (!fState->isIdle()) {
        fState->doRecord(sound, append);
        return;
    }
    // The owner is known before the first state of the take is announced; a request that
    // started no take leaves no owner behind for a later one.
    fTakeOwner = owner;
    fTakeFile = file;
    fLateTakeErrors = false;
    try {
        fState->doRecord(sound, append);
    } catch (...) {
        if (!fState->isInTake())
            fTakeOwner = TakeOwner::User;
        throw;
    }
    if (!fState->isInTake())
        fTakeOwner = TakeOwner::User;
}

bool SoundMgr::testTakeRunning() const
{
    return fTakeOwner == TakeOwner::Test && fState && fState->isInTake();
}

void SoundMgr::stop()
{
    fLateTakeErrors = false;
    fState->stop();
}

void SoundMgr::userStop()
{
    fTellEmptyTake = fState->isInTake();
    stop();
}

void SoundMgr::pause()
{
    fLateTakeErrors = false;
    fState->pause();
}

void SoundMgr::deleteSound()
{
    const ISoundTrackPtr current = fSound; // a copy: the state clears fSound on the way
    deleteSound(current);
}

void SoundMgr::deleteSound(const ISoundTrackPtr& given)
{
    const ISoundTrackPtr aSound = given;
    if (!fSound) {
        qCDebug(lcSoundMgr) << "delete(null";
        return;
    }
    qCDebug(lcSoundMgr) << "delete";
    try {
        fState->deleteSound(aSound);
    } catch (const std::exception& ex) {
        fState->forceStop();
        fSound = nullptr;
        OnSoundError(atDelete, ex);
    }
}

double SoundMgr::getPosition()
{
    return fState->getPosition();
}

void SoundMgr::setPosition(double seconds)
{
    fLateTakeErrors = false;
    fState->setPosition(seconds);
}

void SoundMgr::setPlaybackRate(double rate)
{
    fState->setPlaybackRate(rate);
}

void SoundMgr::executeAction(ActionType action, const ISoundTrackPtr& sound, int)
{
    qCDebug(lcSoundMgr) << "execute action:" << actionName(action);
    switch (action) {
    case atRecord:
        doRecord(sound, false);
        return;
    case atPlay:
        play(sound);
        return;
    case atStop:
        setSound(sound);
        return;
    case atPause:
        pause();
        return;
    case atDelete:
        deleteSound();
        return;
    }
    throw Exception(translate("Unknown argument: ") + actionName(action) + QStringLiteral(" action"));
}

void SoundMgr::runPendingAction()
{
    if (fPendingActions.empty())
        return;
    const Action& last = *fPendingActions.back();
    const ActionType type = last.ActType();
    const ISoundTrackPtr sound = last.Sound();
    const int value = last.Value();
    fPendingActions.clear();
    executeAction(type, sound, value);
}

IFileInfoPtr SoundMgr::recorderTargetOfTake(const ISoundTrackPtr& sound, TRecorderMode mode)
{
    if (!sound)
        return nullptr;
    const IFileInfoPtr destination
        = sound->getStore() ? sound->getStore()->getURL(sound) : sound->getClassification();
    if (fRunningTake)
        fTakeTarget = fRunningTake->recorderTarget(sound, destination, mode);
    else
        fTakeTarget = mode == rmWav ? sound->getOriginal() : destination;
    return fTakeTarget;
}

void SoundMgr::adjustAudioFileNameBeforeRecording(const ISoundTrackPtr& sound, TRecorderMode recMode)
{
    if (!sound || !sound->getClassification())
        return;
    if (!fRunningTake)
        fRunningTake
            = std::make_unique<RunningTake>(sound, recMode, false, fTakeFile == TakeFile::ReplacesSoundsFile);
    fRunningTake->adjustForMode(sound, recMode);
}

// --- Volume ----------------------------------------------------------------------------------

void SoundMgr::setVolume(int value)
{
    if (value == fVolume)
        return;
    fVolume = std::clamp(value, -10000, 0);
    if (fPlayer)
        fPlayer->setPlaybackVolume(fVolume);
    AppProps::setVolume(fVolume);
    notifyVolumeChanged();
}

// --- Preview playback ------------------------------------------------------------------------

void SoundMgr::easyPlayback(const ISoundTrackPtr& sound, bool autoStart)
{
    fEasyPlaybackBusy = true;
    TCoVoiceRecorder* client = getRecorder();
    if (!client) {
        fEasyPlaybackBusy = false;
        return;
    }
    const int volume = getVolume();
    client->clipInitPlayback(sound, volume, autoStart);
    client->clipSetPlaybackVolume(volume);
}

void SoundMgr::stopEasyPlayback()
{
    fEasyPlaybackBusy = false;
    if (TCoVoiceRecorder* client = getRecorder())
        client->clipStopPlayback();
}

void SoundMgr::fireEasyPlaybackFinished(QObject* sender)
{
    fEasyPlaybackBusy = false;
    if (fOnEasyPlaybackFinished)
        fOnEasyPlaybackFinished(sender);
}

// --- Notifications ---------------------------------------------------------------------------

void SoundMgr::OnSoundModified(const ISoundTrackPtr& aSound, int eventType)
{
    fSoundModificationHandler.fireListeners(aSound, eventType);
}

void SoundMgr::notifyStateChanged(SoundMgrState* state)
{
    fStateChangedHandler.fireListeners(state);
}

void SoundMgr::notifyVolumeChanged()
{
    fVolumeChangedHandler.fireListeners();
}

void SoundMgr::notifyPlaybackRateChanged()
{
    fPlaybackRateChangedHandler.fireListeners(nullptr);
}

void SoundMgr::OnSoundError(ActionType action, const std::exception& ex)
{
    if (fSoundErrorHandler.fireListenersAny(action, ex))
        return;
    if (const auto* murmex = dynamic_cast<const MurmexException*>(&ex))
        ErrorHandler::instance().invoke(*murmex);
    else
        ErrorHandler::instance().error(ex);
}

// --- Recorder events -------------------------------------------------------------------------

QString SoundMgr::failureWords(const std::exception& ex)
{
    const QString message = Exception::messageOf(ex);
    if (const auto* murmex = dynamic_cast<const MurmexException*>(&ex); murmex && !murmex->Cause().isEmpty())
        return murmex->Cause().startsWith(message) ? murmex->Cause()
                                                   : message + QStringLiteral(": ") + murmex->Cause();
    return message;
}

void SoundMgr::onAudioError(QObject*, const std::exception& ex)
{
    const InUse inUse(*this);
    if (const auto* murmex = dynamic_cast<const MurmexException*>(&ex)) {
        if (murmex->Cause().contains(kLameMissingMarker)) {
            AppProps::setLameEncoderPath(nullptr);
            AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
        }
    }
    // A take keeps its sound and its files: the error is reported once and the take ends by its
    // normal road. A failure on the take's way into its stored file is told with the rescue that
    // follows it, which says where the take is now.
    const bool duringTake = fState && fState->isInTake();
    const auto* failure = dynamic_cast<const RecorderFailure*>(&ex);
    if (fState == SoundMgrInitializingRecord::instance()) {
        // The take never started (its preparation failed): it ends first, so that the window
        // shows no take waiting to start, its Stop off, behind the words that say why. The
        // component may tell the same failure again: that is only logged.
        try {
            fState->recorderFailed();
        } catch (const std::exception& failure) {
            qCWarning(lcSoundMgr) << "ending after a failed preparation failed:" << failure.what();
            fState->forceStop();
        }
        fLateTakeErrors = true;
        OnSoundError(atRecord, ex);
        return;
    }
    if (fState == SoundMgrStoppingrecord::instance()) {
        if (fTakeStoreFailure.isEmpty())
            fTakeStoreFailure = failureWords(ex);
        qCInfo(lcSoundMgr) << "the take's end failed:" << fTakeStoreFailure;
    } else if (fLateTakeErrors && fState->isIdle()) {
        // The component may tell a failed conversion twice (its result and its event); the take
        // it belongs to has ended and been told of, and its sound stays current.
        qCInfo(lcSoundMgr) << "late error of the take that ended:" << failureWords(ex);
        return;
    } else if (duringTake && failure && fState->hasRecordingStarted() && !fTakeErrorReported
        && (failure->isDiskFull() || (fRunningTake && fRunningTake->diskIsFull()))) {
        // The take ends below as if Stop had been pressed; the user is told once it has ended,
        // not in a box over a take that still shows as running. A writer whose file went meets
        // the full disk as a failure to finish that file: the full disk is what happened.
        noteFullDisk();
    } else if (const std::optional<QString> what
               = failure ? TakeOutcome::fileFailure(failure->result()) : std::nullopt;
               duringTake && what && fState->hasRecordingStarted() && !fTakeErrorReported) {
        // The recorder's files failed otherwise (a disk that cannot write, a folder made read-only
        // or removed): told as the full disk is, in words, once the take has ended, with where it is.
        noteFileFailure(*what);
    } else if (duringTake) {
        if (fTakeErrorReported)
            qCInfo(lcSoundMgr) << "further recorder error during the take:" << ex.what();
        else
            OnSoundError(atRecord, ex);
        fTakeErrorReported = true;
    } else {
        OnSoundError(atRecord, ex);
    }
    try {
        fState->recorderFailed();
    } catch (const std::exception& failure) {
        qCWarning(lcSoundMgr) << "ending after a recorder error failed:" << failure.what();
        fState->forceStop();
    }
}

void SoundMgr::forgetLastTakesEnd()
{
    fTakeConversionAsked = false;
    fTakeErrorReported = false;
    fTakeStoreFailed = false;
    fTakeStoreFailure.clear();
    fTakeLeftForNextStart = false;
    fTakeFullDisk.reset();
    fTakeFailed.reset();
}

void SoundMgr::noteFullDisk()
{
    // What the user saw on the counter when the disk filled; the take holds what was written
    // until then. The take's files lie in its place: the journal's folder names that disk, or the
    // voice folder an unprotected take is written in.
    TakeOutcome::FullDisk full;
    full.seconds = fRecorder ? fRecorder->getPosition() : 0.0;
    if (fRunningTake)
        full.folder = fRunningTake->diskFolder();
    else if (fTakeTarget)
        full.folder = QFileInfo(fTakeTarget->FullName()).absolutePath();
    qCWarning(lcSoundMgr) << "the disk that holds" << full.folder << "is full: the take ends at"
                          << full.seconds << "s";
    fTakeFullDisk = full;
    // Errors the component still tells of it while it ends are this one's.
    fTakeErrorReported = true;
}

void SoundMgr::noteFileFailure(const QString& what)
{
    TakeOutcome::Failed failed { fRecorder ? fRecorder->getPosition() : 0.0, what };
    qCWarning(lcSoundMgr) << "the recorder's files failed:" << what << ": the take ends at" << failed.seconds
                          << "s";
    fTakeFailed = failed;
    // Errors the component still tells of it while it ends are this one's.
    fTakeErrorReported = true;
}

void SoundMgr::onRecorderStateChanged(QObject*, TRecorderState newState)
{
    const InUse inUse(*this);
    try {
        fState->OnRecordingEvent(newState);
    } catch (const std::exception& ex) {
        OnSoundError(atRecord, ex);
    }
}

void SoundMgr::onRecorderVolumeLevel(QObject*, double level)
{
    fState->volumeLevel(level);
}

void SoundMgr::onPlaybackCompleted(QObject*)
{
    if (fState == SoundMgrRecorderPlayback::instance()) {
        fLastRecorderPlaybackPosition = -1;
        setState(SoundMgrPausingRecord::instance());
    } else if (fState && fState->isInTake()) {
        // A review that ended late finds the take going on or ending: the take is left alone.
    } else if (fState != SoundMgrIdle::instance()) {
        setState(SoundMgrIdle::instance());
    }
}

} // namespace tellora
