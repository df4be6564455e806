#include "addin-pages/TFoSoundDialog2.h"

// The tray below and beside the head: its tab and boxes, its page keeper, the actions that reach
// its pages, and the window's size and shape as it opens and closes.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2Parts.h"
#include "addin-pages/TrayManager.h"
#include "common/ErrorHandler.h"
#include "common/UserDialogs.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QLabel>
#include <QScreen>

namespace tellora {

using namespace sound_dialog_parts;

void TFoSoundDialog2::createTrayControls()
{
    // Until the tray has its pages, the tab opens and closes the tray's frame by itself.
    imgTrayButton = new PictureButton(this, "imgTrayButton", trayPicture("TRAYBUTTON"), [this] {
        commitTitleEdit();
        openTray();
    });
    imgTrayButtonUp = new PictureButton(
        this, "imgTrayButtonUp", trayPicture("TRAYBUTTONUP"), [this] { getTrayManager().hideTray(); });
    imgTrayClose = new PictureButton(this, "imgTrayClose", trayPicture("TRAY_CLOSE"), [this] {
        if (isTrayOpen())
            getTrayManager().hideTray();
    });
    imgTrayMaximize = new PictureButton(this, "imgTrayMaximize", trayPicture("TRAY_MAXIMIZE"), [this] {
        if (isTrayOpen())
            showMaximized();
    });
    imgTrayUnmaximize = new PictureButton(this, "imgTrayUnmaximize", trayPicture("TRAY_UNMAXIMIZE"), [this] {
        if (isTrayOpen())
            showNormal();
    });
    imgTrayButton->move(sound_dialog_shape::kTrayButtonPlace.topLeft());
    placeTrayControls();
}

void TFoSoundDialog2::placeTrayControls()
{
    if (!imgTrayButton)
        return;
    const bool open = isTrayOpen();
    imgTrayButton->setVisible(!open);
    imgTrayButtonUp->move(sound_dialog_shape::kTrayButtonPlace.left(),
        height() - sound_dialog_shape::kHeadSize.height() + sound_dialog_shape::kTrayButtonPlace.top());
    imgTrayButtonUp->setVisible(open);
    imgTrayClose->move(sound_dialog_shape::trayClosePlace(size()).topLeft());
    imgTrayMaximize->move(sound_dialog_shape::trayMaximizePlace(size()).topLeft());
    imgTrayUnmaximize->move(sound_dialog_shape::trayMaximizePlace(size()).topLeft());
    imgTrayClose->setVisible(open);
    imgTrayMaximize->setVisible(open && !isMaximized());
    imgTrayUnmaximize->setVisible(open && isMaximized());
}

void TFoSoundDialog2::setClosedRegion()
{
    setMask(sound_dialog_shape::closedRegion());
}

QObject* TFoSoundDialog2::getTrayManagerUntyped()
{
    return &getTrayManager();
}

TrayManager& TFoSoundDialog2::getTrayManager()
{
    if (!fTrayMgr)
        fTrayMgr = new TrayManager(
            *this, [this](bool open, int w, int h) { onTrayPageAdjust(open, w, h); },
            sound_dialog_shape::kTrayMinimumSize);
    return *fTrayMgr;
}

void TFoSoundDialog2::openTray()
{
    TrayManager& tray = getTrayManager();
    if (tray.showTray(QString()))
        return;
    // On an empty tray the add-in's empty request opens nothing; the tab then opens the page the
    // window wants most, so that it never stays a dead button.
    if (AbstractPageFactory* best = AbstractPageFactory::findBestPageFactory(*this))
        tray.showTray(best->className());
    else
        onTrayPageAdjust(true, 0, 0);
}

// The actions reach the tray's pages through the tray manager. The options and skin pages are
// not built yet: their requests open the tray without a page.
void TFoSoundDialog2::connectActionsToTray()
{
    SoundDialogActions::TrayAccess tray;
    tray.showTray = [this](const QString& factoryName) {
        AbstractPage* page = getTrayManager().showTray(factoryName);
        if (!page && factoryName == QLatin1String("SkinPageFactory"))
            onTrayPageAdjust(true, 0, 0);
        // A page the user asked for takes the keys, Tab going on from its first control; a title
        // or speaker being typed on the head keeps them.
        if (page && isActiveWindow() && lblTitle->isVisible() && lblAuthor->isVisible())
            page->takeKeyboardFocus();
    };
    tray.hideTray = [this] { getTrayManager().hideTray(); };
    tray.executeAction = [this](int action) { getTrayManager().executeAction(action); };
    tray.showAudioSetupPage = [this] { getTrayManager().showAudioSetupPage(); };
    tray.activePageIsModal = [this] { return fTrayMgr && fTrayMgr->isModal(); };
    tray.recordingPageActive = [this] {
        return fTrayMgr && fTrayMgr->getActivePage()
            && fTrayMgr->getActivePage() == fTrayMgr->getRecordingPage();
    };
    fActions->setTrayAccess(std::move(tray));
}

void TFoSoundDialog2::trayStateChanged(SoundMgrState* newState)
{
    // The sound manager called in: what the pages raise is reported here, the window goes on.
    try {
        if (fTrayMgr)
            fTrayMgr->onStateChanged(newState);
        else if (newState == SoundMgrInitializingRecord::instance())
            getTrayManager().showRecordingPage();
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

bool TFoSoundDialog2::trayRefusesTransport()
{
    if (!fTrayMgr || !fTrayMgr->isModal())
        return false;
    // The click's own down state goes back to what the sound manager shows.
    UserDialogs::instance()->beep();
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
    return true;
}

void TFoSoundDialog2::showTranscriptPage(const ISoundTrackPtr& sound)
{
    if (!sound || !sound->hasTranscript())
        return;
    TrayManager& tray = getTrayManager();
    if (isTrayOpen()) {
        AbstractPage* active = tray.getActivePage();
        if (!active || active->pageClassName() != QLatin1String("DirectoryFileListPage"))
            return;
    }
    tray.hideTray();
    tray.showTray(QStringLiteral("TranscriptionPageFactory"));
}

void TFoSoundDialog2::onTrayPageAdjust(bool trayOpen, int newWidth, int newHeight)
{
    if (trayOpen && !isTrayOpen()) {
        const QSize size(newWidth == 0 ? 920 : newWidth, newHeight == 0 ? 700 : newHeight);
        QRect place(geometry().topLeft(), size);
        if (QScreen* nearest = screen())
            place = sound_dialog_shape::fitToWorkArea(place, nearest->availableGeometry());
        setMinimumSize(sound_dialog_shape::kTrayMinimumSize.boundedTo(place.size()));
        setGeometry(place);
        setMask(sound_dialog_shape::openRegion(width(), height()));
    } else if (!trayOpen && isTrayOpen()) {
        setMinimumSize(0, 0);
        resize(width(), sound_dialog_shape::kHeadSize.height());
        setClosedRegion();
    }
    placeTrayControls();
    update();
}

void TFoSoundDialog2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTrayControls();
    if (isTrayOpen())
        setMask(sound_dialog_shape::openRegion(width(), height()));
}

} // namespace tellora
