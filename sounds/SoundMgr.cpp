/*
 * Creates, hands out and frees the process's one sound manager, sets up its recorder client lazily
 * and runs the file conversions on it. The player, the dubbing control, the capture device and
 * both conversions depend on getRecorder, so the first of them to need the client pays for its
 * creation, and callers must cope with a null client. A mutex guards creation and release of the
 * instance, while a separate atomic pointer lets code ask about the live manager without locking
 * or creating it. Teardown follows a fixed order, because the recorder's callbacks and the
 * options' state probe point back into the manager.
 */
#include "sounds/SoundMgr.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/takes/RunningTake.h"

#include <QLoggingCategory>
#include <mutex>
#include <utility>

namespace tellora {

Q_LOGGING_CATEGORY(lcSoundMgr, "tellora.soundmgr")

namespace {

std::mutex gInstanceMutex;

// A manager still alive when the process exits (an office program that quit during a take that
// would not end, or while a recorder error was on the screen) is left as it is: by then the
// recorder component's library and the media libraries below it have been finalised, and
// releasing the component from here corrupted the heap. Programs free the manager with
// freeInstance while everything still stands.
struct InstanceSlot {
    std::unique_ptr<SoundMgr> manager;
    ~InstanceSlot() { static_cast<void>(manager.release()); }
};
InstanceSlot gInstance;
// Set only after construction has finished and cleared before destruction begins, so a reader that
// takes no lock gets either null or a fully built manager.
std::atomic<SoundMgr*> gLive { nullptr };

// The stem of a default conversion target: talk.zav.wma gives talk, talk.wav gives talk.
QString targetStem(const IFileInfoPtr& file)
{
    const QString name = file->Name();
    // The double ending is tested first because removing the extension alone would leave talk.zav.
    // The name talk.zav.wma has 12 characters, and dropping the 8 of the ending leaves talk. Other
    // double endings lose just their last part: talk.zav.mp3 gives talk.zav.
    if (name.endsWith(QLatin1String(".zav.wma"), Qt::CaseInsensitive))
        return name.left(name.size() - 8);
    return name.left(name.size() - file->Extension().size());
}

} // namespace

SoundMgr::SoundMgr()
{
    fVolume = AppProps::getVolume();
    // The states are created before Idle is fetched as the starting state. fPreviousState starts
    // as Idle too, so it is set before the first change of state.
    SoundMgrState::createStates(*this);
    fState = fPreviousState = SoundMgrIdle::instance();
}

SoundMgr::~SoundMgr()
{
    qCDebug(lcSoundMgr) << "destroying SoundMgr";
    gLive.store(nullptr);
    fPendingActions.clear();
    // fPlayer is a view into the recorder and not owned, so it is detached and dropped while the
    // recorder still exists. The handlers capture this manager; clearing them first keeps the
    // recorder from calling into a half-destroyed object while it is released.
    if (fPlayer) {
        fPlayer->setOnPlaybackCompletedHandler(nullptr);
        fPlayer = nullptr;
    }
    if (fRecorder) {
        fRecorder->setOnAudioError(nullptr);
        fRecorder->setOnStateChanged(nullptr);
        fRecorder->setOnVolumeLevel(nullptr);
        fRecorder->setOnClipPlaybackCompletedHandler(nullptr);
        qCDebug(lcSoundMgr) << "SoundMgr wants to release the recorder";
        fRecorder.reset();
    }
    // The options go after the client but before the states, since their probe reads fState.
    fRecordingOptions.reset();
    SoundMgrState::freeStates();
}

SoundMgr& SoundMgr::getInstance()
{
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance.manager) {
        // Construction runs under a mutex that is not recursive, so nothing the constructor calls
        // may come back to getInstance or freeInstance. The constructor is private, which rules
        // out make_unique here.
        gInstance.manager.reset(new SoundMgr());
        gLive.store(gInstance.manager.get());
    }
    return *gInstance.manager;
}

SoundMgr* SoundMgr::getLiveInstance()
{
    return gLive.load();
}

SoundMgrState* SoundMgr::liveState()
{
    const SoundMgr* mgr = getLiveInstance();
    return mgr ? mgr->State() : nullptr;
}

bool SoundMgr::isIdleNow()
{
    const SoundMgrState* state = liveState();
    // No manager counts as idle, so asking never brings one into being.
    return !state || state->isIdle();
}

void SoundMgr::freeInstance()
{
    // Declared outside the locked block so that the manager is destroyed after the mutex is
    // released; its destructor may then run code that takes the mutex again.
    std::unique_ptr<SoundMgr> doomed;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance.manager && gInstance.manager->fInUse > 0) {
            // The caller runs inside one of the manager's handlers (an office program closing
            // while a recorder error is on the screen): freeing now would pull the manager from
            // under it.
            qCDebug(lcSoundMgr) << "SoundMgr is freed when its handler returns";
            gInstance.manager->fFreeWhenUnused = true;
            return;
        }
        gLive.store(nullptr);
        doomed = std::move(gInstance.manager);
    }
}

SoundMgr::InUse::InUse(SoundMgr& manager)
    : fManager(manager)
{
    // Holds nest: with two handlers running the count goes from 2 to 1 without effect, and a
    // postponed release happens when the outer one brings it to 0.
    ++fManager.fInUse;
}

SoundMgr::InUse::~InUse()
{
    // The manager may go here: nothing of it is touched after the count reaches zero.
    if (--fManager.fInUse == 0 && fManager.fFreeWhenUnused)
        freeInstance();
}

TCoVoiceRecorder* SoundMgr::getRecorder()
{
    if (!fRecorder) {
        setUpRecorder();
        if (fRecordingOptions) {
            // The probe reads fState each time it is called, so the options see the state of that
            // moment and not the one at set-up. It is installed even when set-up stopped halfway,
            // as long as the options exist.
            fRecordingOptions->setStateProbe([this] {
                return RecordingOptions::ManagerState { fState->isInTake(), fState->hasRecordingStarted() };
            });
        }
    }
    return fRecorder.get();
}

void SoundMgr::setUpRecorder()
{
    qCDebug(lcSoundMgr) << "creating recorder";
    try {
        fRecordingOptions = std::make_unique<RecordingOptions>();
        fRecorder = std::make_unique<TCoVoiceRecorder>();
        qCDebug(lcSoundMgr) << "recorder created";
        // The handlers are attached before the client is configured, so that what it reports
        // through them during the calls below already reaches the manager.
        fRecorder->setOnAudioError(
            [this](QObject* sender, const std::exception& ex) { onAudioError(sender, ex); });
        fRecorder->setOnStateChanged(
            [this](QObject* sender, TRecorderState state) { onRecorderStateChanged(sender, state); });
        fRecorder->setOnVolumeLevel(
            [this](QObject* sender, double level) { onRecorderVolumeLevel(sender, level); });
        fRecorder->SetMonitor(true);
        fRecorder->setAudioBoost(AppProps::getAudioBoost());
        fRecorder->SetProfile(FileInfo::create(
            dataDirectory(QStringLiteral("sounds/profiles")), QStringLiteral("wma-mixed.zav.prx")));
        // The flag belongs to this client: a newly made one has not been given a capture device
        // yet.
        fCaptureDeviceChosen = false;
        fRecorder->setOnClipPlaybackCompletedHandler(
            [this](QObject* sender) { fireEasyPlaybackFinished(sender); });
    } catch (const std::exception& ex) {
        qCInfo(lcSoundMgr) << "error initializing recorder";
        // The sender is null when the client's constructor threw, which also makes the next
        // getRecorder start over. When a later step threw, the client is kept as far as it was set
        // up.
        onAudioError(fRecorder.get(), ex);
    }
}

RecordingOptions* SoundMgr::getRecordingOptions()
{
    if (!fRecordingOptions || !fRecorder)
        getRecorder();
    // Options can exist without a client after a failed set-up; they are withheld then.
    return fRecorder ? fRecordingOptions.get() : nullptr;
}

IPlayer* SoundMgr::getPlayer()
{
    if (!fPlayer) {
        TCoVoiceRecorder* client = getRecorder();
        if (!client)
            return nullptr;
        fPlayer = client->asPlayer();
        fPlayer->setOnPlaybackCompletedHandler([this](QObject* sender) { onPlaybackCompleted(sender); });
    }
    return fPlayer;
}

IDubbController* SoundMgr::DubbController()
{
    TCoVoiceRecorder* client = getRecorder();
    return client ? client->asDubbController() : nullptr;
}

void SoundMgr::setAudioCaptureDevice(const QString& value)
{
    AppProps::setCaptureDevice(value);
    if (fRecorder) {
        fRecorder->SetCaptureDevice(value);
        // Marks the choice as made, so that chooseCaptureDeviceOnce does not hand over a device
        // again before the first take.
        fCaptureDeviceChosen = true;
    }
}

void SoundMgr::chooseCaptureDeviceOnce()
{
    // The test for a client comes first, so without one the flag stays untouched and the choice is
    // still open later.
    if (!fRecorder || std::exchange(fCaptureDeviceChosen, true))
        return;
    QString device = AppProps::getCaptureDevice();
    if (device.isEmpty())
        device = QStringLiteral("DEFAULT");
    fRecorder->SetCaptureDevice(device);
}

bool SoundMgr::ensureLamePathIsSet()
{
    TCoVoiceRecorder* client = getRecorder();
    if (!client)
        return false;
    // The setting is read at each use: an encoder chosen since the component was last told (the
    // MP3 set-up after a library that failed) is the one the next MP3 is made with.
    const IFileInfoPtr lame = AppProps::getLameEncoderPath();
    if (lame && lame->Exists()) {
        if (!client->LamePathSet() || client->LamePath() != lame->FullName())
            client->SetLame(lame);
        return true;
    }
    // Without a usable path in the settings, a library the client already knows is enough.
    if (client->LamePathSet())
        return true;
    UserDialogs::onMainThread([] {
        UserDialogs::instance()->showMessage(
            MessageKind::Information, QStringLiteral("Please install the LAME MP3 encoder! "));
    });
    return false;
}

void SoundMgr::unblockFile()
{
    if (fPlayer)
        fPlayer->unblockFile();
}

IFileInfoPtr SoundMgr::convertToMp3Experimental(
    const IFileInfoPtr& aFile, const IFileInfoPtr& mp3, bool* succeeded)
{
    if (succeeded)
        *succeeded = false;
    // These checks come before getRecorder, so a call with nothing to convert creates no client.
    // The answer is mp3 as passed, which can be null.
    if (!aFile || aFile->Extension().compare(QLatin1String(".mp3"), Qt::CaseInsensitive) == 0)
        return mp3;
    TCoVoiceRecorder* client = getRecorder();
    if (!client || !ensureLamePathIsSet())
        return mp3;
    WaitCursor hourglass;
    const IFileInfoPtr target = mp3 ? mp3
                                    : SystemInfo::getTemporaryFile(QStringLiteral("Tellora\\Email"),
                                        targetStem(aFile), QStringLiteral(".zav.mp3"));
    // Only .wav takes the first road; every other extension is treated as WMA. The target is
    // returned whatever the outcome, so succeeded is the way to learn whether it was written.
    const bool done = aFile->Extension().compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0
        ? client->wav2mp3(aFile, target)
        : client->wma2mp3(aFile, target);
    if (succeeded)
        *succeeded = done;
    return target;
}

IFileInfoPtr SoundMgr::convertWmaOrMp3ToWav(
    const IFileInfoPtr& aFile, const IFileInfoPtr& wav, bool* succeeded)
{
    if (succeeded)
        *succeeded = false;
    if (!aFile)
        return wav;
    const QString ext = aFile->Extension();
    if (ext.compare(QLatin1String(".wma"), Qt::CaseInsensitive) != 0
        && ext.compare(QLatin1String(".mp3"), Qt::CaseInsensitive) != 0)
        return wav;
    TCoVoiceRecorder* client = getRecorder();
    if (!client)
        return wav;
    WaitCursor hourglass;
    const IFileInfoPtr target = wav ? wav
                                    : SystemInfo::getTemporaryFile(QStringLiteral("Tellora\\Email"),
                                        targetStem(aFile), QStringLiteral(".wav"));
    // MP3 sources go through wma2wav as well.
    const bool done = client->wma2wav(aFile, target);
    if (succeeded)
        *succeeded = done;
    return target;
}

int SoundMgr::getVolume()
{
    // The marker 1 lies outside the volume range of -10000 to 0, so it cannot be mistaken for a
    // real setting. The default replaces it in the field, so later reads find -800 directly.
    if (fVolume == kUnsetVolume)
        fVolume = kDefaultVolume;
    return fVolume;
}

} // namespace tellora
