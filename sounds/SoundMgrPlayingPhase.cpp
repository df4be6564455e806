/*
 * Handles user requests while a sound plays or is paused, passing them to the manager's player and
 * then switching the manager's state. Playing and PausingPlay lead to each other through pause(),
 * and stop() takes either to Idle. The sound, the rate and the player belong to the manager, so a
 * rate set in one state still holds in the next.
 */
#include "sounds/SoundMgrPlayingPhase.h"

#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/IPlayer.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"

#include <cmath>

namespace tellora {

namespace {

// The playing states apply a new rate to the player before they store it.
void applyPlaybackRate(
    SoundMgr& m, double rate, double stored, IPlayer* player, const std::function<void()>& store)
{
    // Differences up to 1e-5 count as no change: from 1.0, a request for 1.000005 ends here, while
    // 1.25 goes on.
    if (std::abs(rate - stored) <= 1e-5)
        return;
    if (player)
        player->setPlaybackRate(rate);
    // Reached without a player too: the stored rate is then applied when Idle next starts a
    // playback. If the player throws, the old rate stays stored.
    store();
    m.notifyPlaybackRateChanged();
}

} // namespace

// --- The phase -------------------------------------------------------------------------------

void SoundMgrPlayingPhase::setPosition(double seconds)
{
    if (IPlayer* player = manager().getPlayer())
        player->setPlaybackPosition(secondsToHundredNs(seconds));
}

double SoundMgrPlayingPhase::getPosition()
{
    IPlayer* player = manager().getPlayer();
    // -1 means no player, as 0 is a valid position at the start.
    return player ? hundredNsToSeconds(player->getPlaybackPosition()) : -1;
}

void SoundMgrPlayingPhase::setSound(const ISoundTrackPtr& sound)
{
    if (sound == manager().fSound)
        return;
    if (sound) {
        if (const IHeaderEditorPtr editor = sound->getHeaderEditor())
            editor->loadHeaderInfo(sound, false);
    }
    // A null sound is queued as well, so clearing the selection also waits for the stop.
    queueAction(atStop, sound, 0);
}

void SoundMgrPlayingPhase::recorderFailed()
{
    if (IPlayer* player = manager().getPlayer())
        player->stopPlayback();
    SoundMgrState::recorderFailed();
}

// --- Playing ---------------------------------------------------------------------------------

void SoundMgrPlaying::play(const ISoundTrackPtr& sound, std::int64_t from)
{
    if (!sound || sound == manager().fSound)
        return;
    SoundMgrState::play(sound, from);
}

void SoundMgrPlaying::pause()
{
    if (IPlayer* player = manager().getPlayer())
        player->pausePlayback();
    manager().setState(SoundMgrPausingPlay::instance());
}

void SoundMgrPlaying::stop()
{
    SoundMgr& m = manager();
    // StoppingPlay enables no buttons while the player stops. Idle comes last because entering it
    // runs the pending action, which may need the player again.
    m.setState(SoundMgrStoppingPlay::instance());
    if (IPlayer* player = m.getPlayer())
        player->stopPlayback();
    m.setState(SoundMgrIdle::instance());
}

void SoundMgrPlaying::setPlaybackRate(double rate)
{
    SoundMgr& m = manager();
    applyPlaybackRate(m, rate, m.fPlaybackRate, m.getPlayer(), [&] { m.fPlaybackRate = rate; });
}

QString SoundMgrPlaying::getLocalizedName() const
{
    return translate("Playing");
}

// --- PausingPlay -----------------------------------------------------------------------------

void SoundMgrPausingPlay::pause()
{
    // A second pause resumes the playback.
    if (IPlayer* player = manager().getPlayer())
        player->continuePlaying();
    manager().setState(SoundMgrPlaying::instance());
}

void SoundMgrPausingPlay::stop()
{
    if (IPlayer* player = manager().getPlayer())
        player->stopPlayback();
    manager().setState(SoundMgrIdle::instance());
}

void SoundMgrPausingPlay::setPlaybackRate(double rate)
{
    SoundMgr& m = manager();
    applyPlaybackRate(m, rate, m.fPlaybackRate, m.getPlayer(), [&] { m.fPlaybackRate = rate; });
}

QString SoundMgrPausingPlay::getLocalizedName() const
{
    return translate("Paused");
}

// --- StoppingPlay ----------------------------------------------------------------------------

QString SoundMgrStoppingPlay::getLocalizedName() const
{
    return translate("Stopping");
}

} // namespace tellora
