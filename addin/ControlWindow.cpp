#include "addin/ControlWindow.h"

#include "addin/IOutlookPlayList.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrTopMenu.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QToolButton>

namespace tellora::addin {

namespace {
QPointer<TfoMainSquare>& liveInstance()
{
    static QPointer<TfoMainSquare> window;
    return window;
}

// The window's playlist when it is one over a mail: the photos of its sounds travel as the
// mail's attachments.
std::shared_ptr<IOutlookPlayList> mailPlaylistOf(TfoMainSquare* window)
{
    return std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList());
}

TfoMainSquare::PhotoHooks photoHooksFor(TfoMainSquare* window)
{
    TfoMainSquare::PhotoHooks hooks;
    hooks.soundForPhotos = [window]() -> ISoundTrackPtr {
        const auto mail = mailPlaylistOf(window);
        if (!mail)
            return nullptr;
        mail->newEmptySoundTrack();
        return mail->getSelectedItem();
    };
    hooks.imageFilesAdded = [window](const std::vector<IFileInfoPtr>& files) {
        if (const auto mail = mailPlaylistOf(window))
            mail->addImages(files);
    };
    hooks.fileUpdated = [window](const IFileInfoPtr& file, qint64 length, bool updateElseReset) {
        const auto mail = mailPlaylistOf(window);
        return !mail || mail->updateAttachedFile(file, length, updateElseReset);
    };
    return hooks;
}

// Only a mail keeps photos, as its attachments: over a workbook or a presentation a photo put in
// through these tiles would be shown and never stored, so they are not offered there.
void offerPhotosOnlyToMails(TfoMainSquare* window)
{
    const bool kept = mailPlaylistOf(window) != nullptr;
    for (const int action : { ACTION_ADD_PHOTOS, ACTION_SCREENSHOT, ACTION_ECARD })
        if (QToolButton* tile = window->topMenu()->trackedButton(action))
            tile->setEnabled(kept);
}
} // namespace

TfoMainSquare* ControlWindow::getLiveInstance()
{
    return liveInstance().data();
}

bool ControlWindow::closeInstance()
{
    TfoMainSquare* window = liveInstance().data();
    if (!window)
        return true;
    liveInstance() = nullptr;
    if (SoundMgr* manager = SoundMgr::getLiveInstance())
        if (!manager->State()->isIdle())
            manager->stop();
    window->close();
    return true;
}

TfoMainSquare* ControlWindow::open(QWidget* parent, int topMenuVariant, const IPlaylistPtr& playList)
{
    auto* window = new TfoMainSquare({}, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        window->setWindowFlag(Qt::Window);
    liveInstance() = window;
    window->setPhotoHooks(photoHooksFor(window));
    window->topMenu()->initialize(topMenuVariant);
    window->setPlayList(playList);
    offerPhotosOnlyToMails(window);
    window->show();
    return window;
}

} // namespace tellora::addin
