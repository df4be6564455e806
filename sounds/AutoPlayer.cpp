/*
 * Steps through a playlist by a loop of events: a selection change plays the sound, the return to
 * idle calls playNext, and playNext posts the request that changes the selection again. Two wait
 * flags decide which state changes count between these steps. The timer only delays a step that
 * comes too early, and once fDestroying is set, later callbacks return without effect.
 */
#include "sounds/AutoPlayer.h"

#include "common/Exception.h"
#include "common/WindowMessageEvent.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundTrack.h"

#include <QWidget>

namespace tellora {

QPointer<AutoPlayer> AutoPlayer::start(IAutoPlayHost* host, int minimumTransitionTime, TNotifyEvent onStopped)
{
    if (!host || !host->getPlayList())
        throw Exception(QStringLiteral("Unable to invoke autoplay - no playlist"));
    auto* player = new AutoPlayer(host);
    player->fAutoplayEndListener = std::move(onStopped);
    if (!player->begin(minimumTransitionTime))
        return nullptr;
    return player;
}

AutoPlayer::AutoPlayer(IAutoPlayHost* host)
    : fOwner(host)
{
    fTimer.setSingleShot(true);
    connect(&fTimer, &QTimer::timeout, this, &AutoPlayer::playNext);
    fPlayStart.start();
}

AutoPlayer::~AutoPlayer()
{
    fTimer.stop();
}

bool AutoPlayer::begin(int minimumTransitionTime)
{
    setMinimumTransitionTime(minimumTransitionTime);
    const IPlaylistPtr playList = fOwner->getPlayList();
    fOwner->setAutoPlayManager(this);
    playList->SelectedItemChangedHandler().addListener(this, &AutoPlayer::onSelectedItemChanged);
    fPlayList = playList;
    playSelected(playList.get());
    // playSelected may already have released the player; reading the flag still works because
    // deleteLater waits for the event loop.
    return !fDestroying;
}

void AutoPlayer::setMinimumTransitionTime(int value)
{
    fMinimumTransitionTime = value < 0 ? 0 : value;
}

bool AutoPlayer::releaseAfterLastItem()
{
    const IPlaylistPtr playList = fOwner->getPlayList();
    // With 3 items, index 2 is not below 2, so play ends; an empty list compares -1 with -1 and
    // ends too.
    if (playList && playList->getSelectedIndex() < playList->Count() - 1)
        return false;
    release();
    return true;
}

void AutoPlayer::playNext()
{
    if (fDestroying || releaseAfterLastItem())
        return;
    fWaitForPlaybackStart = false;
    fTimer.stop();
    const qint64 elapsed = fPlayStart.elapsed();
    // With a minimum of 1000, 950 ms elapsed moves on at once, as 1050 is not below 1000; 600 ms
    // starts the timer for the remaining 400.
    if (elapsed + 100 < fMinimumTransitionTime) {
        fTimer.start(static_cast<int>(fMinimumTransitionTime - elapsed));
        return;
    }
    // Until the selection changes, onStateChanged drops its reports, so a repeated idle cannot
    // post a second step.
    fWaitForItemChange = true;
    fPlayStart.restart();
    postWindowMessage(fOwner->getForm(), WM_EXECUTE_ACTION, ACTION_NEXT, 0);
}

void AutoPlayer::onSelectedItemChanged(IPlaylist* sender)
{
    playSelected(sender);
}

void AutoPlayer::playSelected(IPlaylist* playList)
{
    if (fDestroying)
        return;
    fWaitForItemChange = false;
    const ISoundTrackPtr sound = playList->getSelectedItem();
    if (!sound) {
        release();
        return;
    }
    const IFileInfoPtr file = sound->getClassification();
    if (file && file->Exists()) {
        // Set before play, so that an idle state reported before the playing phase is not taken
        // for this sound's end.
        fWaitForPlaybackStart = true;
        playList->play();
    } else {
        playNext();
    }
}

void AutoPlayer::onStateChanged(SoundMgrState* newState)
{
    if (fDestroying || fWaitForItemChange)
        return;
    if (newState && newState->isInTake()) {
        release();
    } else if (dynamic_cast<SoundMgrPlayingPhase*>(newState)) {
        fWaitForPlaybackStart = false;
    } else if (newState && newState->isIdle() && !fWaitForPlaybackStart) {
        playNext();
    }
}

void AutoPlayer::release()
{
    if (fDestroying)
        return;
    fDestroying = true;
    fTimer.stop();
    if (const IPlaylistPtr playList = fPlayList.lock())
        playList->SelectedItemChangedHandler().removeListener(this, &AutoPlayer::onSelectedItemChanged);
    if (const IPlaylistPtr current = fOwner->getPlayList(); current && current != fPlayList.lock())
        current->SelectedItemChangedHandler().removeListener(this, &AutoPlayer::onSelectedItemChanged);
    if (fOwner->getAutoPlayManager() == this)
        fOwner->setAutoPlayManager(nullptr);
    if (fAutoplayEndListener)
        fAutoplayEndListener(nullptr);
    // Deferred because playNext or playSelected may still be running on this object when release
    // returns.
    deleteLater();
}

} // namespace tellora
