/*
 * Moves the window from one playlist to another and hands the list's changes on to the sound
 * manager, the skin, the head's texts and the tray. setPlayList swaps the listeners and then calls
 * onPlaylistSelectionChanged itself, so a new list is shown by the same path as a new selection.
 * Without a live sound manager a selection change is ignored, while a content change still reaches
 * the tray.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The playlist the window follows: the sound it selects and the changes of its content.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/Translation.h"
#include "shell/Startup.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"

#include <QLabel>

namespace tellora {

void TFoSoundDialog2::createDefaultPlaylist()
{
    setPlayList(Startup::voiceFolderPlayList());
}

ISoundTrackPtr TFoSoundDialog2::getSound()
{
    return fPlayList ? fPlayList->getSelectedItem() : nullptr;
}

void TFoSoundDialog2::setPlayList(const IPlaylistPtr& value)
{
    // Called for its effect alone: a list that arrives before there is a sound manager brings one
    // to life. A null list does not, and then the next check returns.
    if (!SoundMgr::getLiveInstance() && value)
        SoundMgr::getInstance();
    if (!SoundMgr::getLiveInstance() || (fPlayList && fPlayList == value))
        return;
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(
            this, &TFoSoundDialog2::onPlaylistSelectionChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TFoSoundDialog2::onPlaylistContentChanged);
        fPlayList->doCloseQuery();
    }
    fPlayList = value;
    if (fPlayList) {
        // Has to be set before the selection call below, because updateTitle writes the head's
        // texts with this renderer.
        fTitleRenderer = fPlayList->getTitleRenderer();
        lblModule->setText(tellora::translate(fPlayList->getModuleTitle().toUtf8().constData()));
        fPlayList->SelectedItemChangedHandler().addListener(
            this, &TFoSoundDialog2::onPlaylistSelectionChanged);
        fPlayList->ContentChangedHandler().addListener(this, &TFoSoundDialog2::onPlaylistContentChanged);
    } else {
        fTitleRenderer = DefaultTitleRenderer::getDefaultRenderer();
        lblModule->setText(QString());
    }
    if (!fDestroying)
        onPlaylistSelectionChanged(fPlayList.get());
}

void TFoSoundDialog2::onPlaylistSelectionChanged(IPlaylist* playlist)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return;
    mgr->setSound(playlist ? playlist->getSelectedItem() : nullptr);
    // A sound with a skin of its own shows it while it is at hand; until then the window keeps
    // the skin it shows.
    ZavSkinProvider& skins = ZavSkinProvider::getInstance();
    const ISoundTrackPtr sound = mgr->Sound();
    setSkin(!sound || sound->getSkinId().isNull() ? &skins.getDefaultSkin()
                                                  : skins.requestSkin(sound->getSkinId()));
    updateTitle();
    // The state is passed on even if it has not changed, since the sound under it may have.
    onSoundStateChanged(mgr->State());
    if (fTrayMgr)
        fTrayMgr->OnSelectedItemChanged(playlist);
    if (sound)
        showTranscriptPage(sound);
}

void TFoSoundDialog2::onPlaylistContentChanged(IPlaylist* playlist)
{
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
    if (fTrayMgr)
        fTrayMgr->OnContentChanged(playlist);
}

} // namespace tellora
