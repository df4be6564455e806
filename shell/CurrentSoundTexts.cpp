/*
 * Connects the recorder frames' texts with the live SoundMgr. Each function fetches the manager
 * and its sound anew and copes with either being absent, so frames may call at any time without
 * holding on to a sound.
 */
#include "shell/CurrentSoundTexts.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <algorithm>

namespace tellora {

SoundPositionDisplay currentSoundPosition(const QString& separator)
{
    SoundPositionDisplay d;
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    SoundMgrState* state = mgr ? mgr->State() : nullptr;
    // An empty sound still counts during a take, because its position is already moving.
    if (!sound || (sound->isEmpty() && !(state && state->isInTake())))
        return d;
    d.known = true;
    d.position = std::max(0.0, mgr->getPosition());
    d.takeRunning = state && state->isTakeRunning();
    d.text = formatDuration(d.position);
    if (d.takeRunning) {
        d.duration = -1;
        return d;
    }
    // An empty sound inside a take that is not running shows its position alone, without a
    // separator.
    if (!sound->isEmpty())
        d.text += separator + sound->getDurationAsString();
    // Clamped at 0 so that -1 keeps its single meaning, a running take.
    d.duration = std::max(0.0, sound->getDuration());
    return d;
}

bool applyTypedTitleOrSpeaker(bool speaker, const QString& text)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    if (!sound || !mgr->State() || !mgr->State()->isInTake())
        return false;
    if (speaker) {
        sound->setAuthor(text);
        AppProps::setDefaultAuthor(text);
    } else {
        sound->setTitle(text);
    }
    return true;
}

bool saveTitleAndSpeaker(const QString& title, const QString& speaker)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    if (!sound)
        return false;
    // Set before the idle check on purpose: a refused save keeps the typed texts in the sound.
    sound->setTitle(title);
    if (sound->getAuthor() != speaker)
        sound->setAuthor(speaker);
    if (mgr->State() && !mgr->State()->isIdle()) {
        ErrorHandler::instance().warn(
            translate("Audio file is in use. Please stop playback or recording and try again"));
        return false;
    }
    sound->getHeaderEditor()->saveHeaderInfo(sound, false);
    return true;
}

} // namespace tellora
