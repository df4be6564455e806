/*
 * Carries out what the user asks of the recorder window: numbered actions from menus and buttons,
 * shortcut keys, dropped files and a file handed over at start. Keys reach it through an event
 * filter on the application, which picks out the window's own keys and acts on their release. Most
 * requests end in the window's playlist, in the sound manager or in a tray page, and many are
 * refused while the sound manager is not idle. The tray is reached through optional callbacks, so
 * each use of one tests it first. Skins that have to be downloaded are remembered together with
 * the sound they were picked for, until the download reports back.
 */
#include "addin-pages/SoundDialogActions.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TFoSkinBrowser.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/TranscriptionPage.h"
#include "addin-pages/TranscriptionPanel.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ProgramStarts.h"
#include "common/RegistryKey.h"
#include "common/ServiceAddresses.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "photos/FlashWorker.h"
#include "photos/ZavArchive.h"
#include "shell/Startup.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackList.h"
#include "sounds/WizardLauncher.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <utility>

namespace tellora {

namespace {

const QString kPathsKey = QStringLiteral("Paths");
// Holds the folder of the last Flash export, so that the next save dialog starts there.
const QString kExportMovieDir = QStringLiteral("ExportMovieDir");

// Null gives false, as qobject_cast passes null through; the focus widget asked about can be null.
// Classes derived from the three editors count as well.
bool isEditField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

// A click as by the user, for a button the window shows and the user could press.
bool clickIfUsable(TOzSpeedButton* button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

} // namespace

// As a child of the window the object is freed with it, and Qt then drops the event filter too.
// The filter sits on the application and so sees the events of other windows as well; eventFilter
// has to sort them out.
SoundDialogActions::SoundDialogActions(TFoSoundDialog2& window)
    : QObject(&window)
    , fWindow(window)
{
    setObjectName(QStringLiteral("SoundDialogActions"));
    // The window sees the keys of all its controls, as a form with key preview does.
    qApp->installEventFilter(this);
}

SoundDialogActions::~SoundDialogActions() = default;

// Each callback may be left empty. Requests then fall back to opening or closing the bare tray, or
// do nothing.
void SoundDialogActions::setTrayAccess(TrayAccess access)
{
    fTray = std::move(access);
}

void SoundDialogActions::beep()
{
    UserDialogs::instance()->beep();
}

bool SoundDialogActions::idle() const
{
    // The result is dropped on purpose: getInstance returns a reference, so a manager exists by
    // the time its state is asked.
    SoundMgr::getInstance();
    return SoundMgr::isIdleNow();
}

void SoundDialogActions::openEmptyTray()
{
    fWindow.onTrayPageAdjust(true, 0, 0);
}

// Without a tray callback a request for any page but the skin page is dropped without a sound.
void SoundDialogActions::showTray(const QString& factoryName)
{
    if (fTray.showTray) {
        fTray.showTray(factoryName);
        return;
    }
    // The skin page is not built yet: its request opens the tray without a page.
    if (factoryName == QLatin1String("SkinPageFactory"))
        openEmptyTray();
}

void SoundDialogActions::transcribeOnPage()
{
    // The run needs a listener that shows its progress and saves what it heard into the sound:
    // the speech-to-text page's panel.
    showTray(QStringLiteral("TranscriptionPageFactory"));
    // The active page is asked for again after the request, because the tray may not have opened
    // or another page may have stayed. The cast then gives null and the user hears a beep.
    auto* page = qobject_cast<TranscriptionPage*>(fWindow.getTrayManager().getActivePage());
    if (!page) {
        beep();
        return;
    }
    // A second request during a run must not reach transcribeOrCancel, which serves for both
    // starting and cancelling.
    if (!page->panel()->isTranscribing())
        page->panel()->transcribeOrCancel();
}

void SoundDialogActions::hideTray()
{
    if (fTray.hideTray)
        fTray.hideTray();
    else
        fWindow.onTrayPageAdjust(false, 0, 0);
}

// Tells Alt+M whether to close or to open the menu. An open tray is not enough: the active page
// must be visible and be the menu itself.
bool SoundDialogActions::menuPageShown() const
{
    if (!fWindow.isTrayOpen())
        return false;
    const AbstractPage* page = fWindow.getTrayManager().getActivePage();
    return page && page->visible() && page->pageClassName() == QLatin1String("MenuPage");
}

bool SoundDialogActions::recordingPageActive() const
{
    return fTray.recordingPageActive && fTray.recordingPageActive();
}

// A failed step is reported and then counts as finished, so the caller goes on. The last handler
// takes whatever is thrown that does not derive from std::exception.
void SoundDialogActions::runReported(const std::function<void()>& step)
{
    // The event loop called in: nothing may pass back into it, also not a programming error.
    try {
        step();
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    } catch (...) {
        ErrorHandler::instance().error(QStringLiteral("An unknown error occurred."));
    }
}

// Turns an action number into work. The playlist is fetched once and may be null, so each case
// that calls it tests it first. Holding the pointer here also keeps that playlist alive when an
// action gives the window another one.
void SoundDialogActions::runAction(int action)
{
    const IPlaylistPtr playList = fWindow.getPlayList();
    switch (action) {
    case 1:
        if (idle())
            launchPhotoViewer(QString());
        else
            beep();
        break;
    case 2:
        fWindow.setPlayList(std::make_shared<DirectoryPlayList>(AppProps::getMurmexNotesDirectory()));
        showTray(QStringLiteral("DirectoryListPageFactory"));
        break;
    case 3:
        if (playList)
            playList->exportSelected();
        break;
    // Both exports need a file on disk. A sound without one is passed over silently.
    case 4:
    case 5:
        if (const ISoundTrackPtr sound = fWindow.getSound()) {
            const IFileInfoPtr file = sound->getClassification();
            if (file && file->Exists()) {
                if (action == 4)
                    AbstractPlaylist::exportToMp3(file);
                else
                    AbstractPlaylist::exportToWav(file);
            }
        }
        break;
    case 6:
        if (!idle()) {
            beep();
            break;
        }
        // The file is unblocked and the waiting events are handled before the playlist mails the
        // sound; keep this order. Events run here may change the window's playlist, and the one
        // fetched above is still the one that mails.
        SoundMgr::getInstance().unblockFile();
        QCoreApplication::processEvents();
        if (playList)
            playList->sendViaEmail();
        break;
    case 7:
        if (idle())
            showOptionsWizard();
        else
            beep();
        break;
    case 8:
        // The test for a sound is what convertBesideSound relies on, as it uses the manager's
        // sound unchecked.
        if (idle() && SoundMgr::getInstance().Sound())
            convertBesideSound();
        break;
    case 9:
        showTray(QStringLiteral("Mp3SettingsPageFactory"));
        break;
    case 10:
        showTray(QStringLiteral("AccessiblePageFactory"));
        break;
    // Works under the main program's settings alone: a missing playlist, or one that is not a
    // DirectoryPlayList, gives way to the notes folder's. A folder already shown stays.
    case 11: {
        const AppProps* props = AppProps::getInstance();
        if (props && props->ModuleName() == QLatin1String(AppProps::kMainModule)
            && (!playList || playList->getClassName() != QLatin1String("DirectoryPlayList")))
            fWindow.setPlayList(std::make_shared<DirectoryPlayList>(AppProps::getMurmexNotesDirectory()));
        break;
    }
    case 12:
        // A modal page is asked about first, so the menu cannot replace it even while the sound
        // manager is idle.
        if (fTray.activePageIsModal && fTray.activePageIsModal())
            beep();
        else if (idle())
            showTray(QStringLiteral("MenuPageFactory"));
        else
            beep();
        break;
    case 13:
        if (const ISoundTrackPtr sound = fWindow.getSound()) {
            const IFileInfoPtr file = sound->getClassification();
            // The original is looked up when the sound's own file is missing. One of the two must
            // exist, otherwise nothing happens.
            const IFileInfoPtr original = file && file->Exists() ? nullptr : sound->getOriginal();
            if ((file && file->Exists()) || (original && original->Exists()))
                transcribeOnPage();
        }
        break;
    // Shows the speech-to-text page without starting a run, unlike 13.
    case 14:
        showTray(QStringLiteral("TranscriptionPageFactory"));
        break;
    case 15:
        // Without a tray manager the request opens the tray without a page.
        if (fTray.showAudioSetupPage)
            fTray.showAudioSetupPage();
        else
            openEmptyTray();
        break;
    case 17:
        if (idle())
            showTray(QStringLiteral("DiaryPageFactory"));
        else
            beep();
        break;
    case 21:
        fWindow.btnDelete->click();
        break;
    case 23:
    case 24:
        // The playback and the recording tab of the sound panel.
        openControlPanelApplet(&fWindow, QStringLiteral("mmsys.cpl"), QString(), action == 23 ? 0 : 1);
        break;
    case 30:
        if (fTray.executeAction)
            fTray.executeAction(30);
        break;
    case 31:
        exportFlashMovie();
        break;
    // Refused while the recording page is active, which has a skin tab of its own.
    case 40:
        if (idle() && !recordingPageActive())
            showTray(QStringLiteral("SkinPageFactory"));
        break;
    case 41:
        openSkinBrowser(QStringLiteral("/listskins.php?view=client"));
        break;
    case 44:
        openSkinBrowser(QStringLiteral("/createskin.php?view=client"));
        break;
    case 60:
        openSkinBrowser(QStringLiteral("/selectcommand.php?cmd=localsounds"));
        break;
    case 61:
        openSkinBrowser(QStringLiteral("/listsounds.php?view=client"));
        break;
    case 42:
    case -42:
        toggleDefaultSkin();
        break;
    case 43:
        clearSoundSkin();
        break;
    case 70:
        fWindow.btnHelp->click();
        break;
    case 71:
        openUrl(ServiceAddresses::productSite());
        break;
    case 72:
        if (playList)
            showTray(playList->getTrayFactoryClassName());
        break;
    case 73:
        hideTray();
        break;
    case 80:
        SoundMgr::getInstance().play();
        break;
    case 81:
        SoundMgr::getInstance().pause();
        break;
    case 82:
        SoundMgr::getInstance().userStop();
        break;
    case 83:
        // A title typed and not confirmed is stored before the take, as a click on Record does.
        fWindow.commitTitleEdit();
        if (playList)
            playList->doRecord(false);
        break;
    case 87:
        if (playList)
            playList->previous();
        break;
    case 88:
        if (playList)
            playList->next();
        break;
    case 62:
        SoundEffect::selectSoundFileFromFilesystem();
        break;
    case 63:
        importSoundEffect();
        break;
    default:
        // The tray's own actions; every other number does nothing.
        if (action >= 900 && action <= 999 && fTray.executeAction)
            fTray.executeAction(action);
        break;
    }
}

// Away from the recording page the chosen file is kept as the setting for the next effect. On that
// page it goes straight to the page, provided the page can take one. A cancelled choice gives a
// null file and changes nothing.
void SoundDialogActions::importSoundEffect()
{
    if (!recordingPageActive()) {
        if (const IFileInfoPtr file = SoundEffect::importLocalSound())
            SoundEffect::setNextEffectSettingsFromFile(file);
        return;
    }
    SoundMgrState* state = SoundMgr::getInstance().State();
    // States are single shared objects, so comparing pointers is enough. The test comes before the
    // file is asked for: in any other state, such as a running take, the user is not shown a
    // choice that could not be used.
    if (state != SoundMgrInitializingRecord::instance() && state != SoundMgrPausingRecord::instance()
        && state != SoundMgrIdle::instance())
        return;
    const IFileInfoPtr file = SoundEffect::importLocalSound();
    if (!file)
        return;
    // The cast gives null both when there is no recording page and when the page does not take
    // effects; the file is then kept for the next effect.
    if (auto* page = dynamic_cast<ISoundEffectTarget*>(fWindow.getTrayManager().getRecordingPage()))
        page->setSoundEffect(file);
    else
        SoundEffect::setNextEffectSettingsFromFile(file);
}

// True for a sound that already is an MP3, and for any other sound once an encoder path is set.
// The path is tested for being non-empty, not for leading to a program.
bool SoundDialogActions::canSaveAsMp3(const ISoundTrackPtr& sound)
{
    if (!sound)
        return false;
    const IFileInfoPtr file = sound->getClassification();
    const bool mp3 = file && file->Extension().toLower() == QLatin1String(".mp3");
    return mp3
        || !AppProps::getStringProperty(
            AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("LameEncoder"))
                .isEmpty();
}

// Names the MP3 that goes next to the sound. "talk.wav" gives "talk.mp3" if that name is free. A
// sound that is itself "talk.mp3" meets its own file and so gets the next free name, which keeps
// the source from being overwritten.
IFileInfoPtr SoundDialogActions::mp3BesideSound(const IFileInfoPtr& soundFile)
{
    const QString folder = QFileInfo(soundFile->FullName()).absolutePath();
    // completeBaseName cuts at the last dot, so "note.zav.wav" gives "note.zav" and the marker
    // survives into "note.zav.mp3".
    const QString stem = QFileInfo(soundFile->FullName()).completeBaseName();
    const IFileInfoPtr target = FileInfo::create(folder + u'/' + stem + QStringLiteral(".mp3"));
    if (!target->Exists())
        return target;
    // A recording of that name is the user's: the new file takes the next free name, keeping a
    // ".zav" before the extension so that it is still known as one of ours.
    const bool ours = stem.endsWith(QLatin1String(".zav"), Qt::CaseInsensitive);
    // The 4 is the length of ".zav". For "note.zav" the search runs with prefix "note" and
    // extension ".zav.mp3", so the number lands before the marker. right(4) takes the marker from
    // the name itself and so keeps its letter case.
    const QString prefix = ours ? stem.chopped(4) : stem;
    const QString extension = ours ? stem.right(4) + QStringLiteral(".mp3") : QStringLiteral(".mp3");
    return DirectoryInfo::create(folder)->nextSequentialFilename(prefix, extension, QStringLiteral("-"));
}

// The manager must hold a sound; runAction tests this before the call.
void SoundDialogActions::convertBesideSound()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    const IFileInfoPtr file = mgr.Sound()->getClassification();
    if (!file)
        return;
    mgr.convertToMp3Experimental(file, mp3BesideSound(file));
}

void SoundDialogActions::exportFlashMovie()
{
    const ISoundTrackPtr sound = fWindow.getSound();
    SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    // The movie is made of the sound's pictures, so a sound without an attachment or without
    // images has nothing to export.
    if (!attachment || attachment->getImageCount() < 1)
        return;
    auto sounds = std::make_shared<SoundTrackList>();
    sounds->Add(sound);

    QString startFolder = AppProps::getStringProperty(AppProps::subKey(kPathsKey), kExportMovieDir);
    // A remembered folder may have been deleted or sit on a drive that is gone, so it is tested
    // before use. The home folder is the last resort.
    if (startFolder.isEmpty() || !QFileInfo(startFolder).isDir()) {
        const IDirectoryInfoPtr videos = SystemInfo::getSpecialFolder(55);
        startFolder = videos ? videos->FullName() : QDir::homePath();
    }
    const QString chosen = UserDialogs::instance()->askSaveFileName(tellora::translate("Export Dialog"),
        tellora::translate("Flash movie") + QStringLiteral(" (*.swf)"), startFolder + u'/',
        QStringLiteral(".swf"), true);
    if (chosen.isEmpty())
        return;
    // Stored after a file was chosen, so a cancelled dialog leaves the remembered folder as it
    // was.
    AppProps::setStringProperty(
        AppProps::subKey(kPathsKey), kExportMovieDir, QFileInfo(chosen).absolutePath());
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(chosen));
    worker->setSounds(sounds);
    worker->setOpenOnFinish(true);
    worker->start();
}

void SoundDialogActions::showOptionsWizard()
{
    WizardStart start;
    start.owner = &fWindow;
    start.variant = wpMenu;
    start.firstStep = QStringLiteral("TStepSelectOptions");
    WizardLauncher::instance()->startWizard(start);
}

// Each call opens a new browser window. The path starts with a slash and carries its query, as the
// calls in runAction show.
void SoundDialogActions::openSkinBrowser(const QString& pathAndQuery)
{
    auto* browser = new TFoSkinBrowser(&fWindow, ServiceAddresses::productPage(pathAndQuery));
    browser->show();
}

void SoundDialogActions::toggleDefaultSkin()
{
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    ZavSkin* skin = provider.toggleDefaultSkin(fWindow.fSkin);
    // Null means that the toggle left no default skin. The built-in one is then requested by its
    // identifier, with getDefaultSkin as the fallback, so skin is not null from here on.
    if (!skin) {
        skin = provider.requestSkin(ZavSkin::defaultSkinId());
        if (!skin)
            skin = &provider.getDefaultSkin();
        provider.setDefaultSkin(skin);
    }
    // A sound with a skin of its own keeps showing it; only the default changed.
    if (const ISoundTrackPtr sound = fWindow.getSound()) {
        const QUuid own = sound->getSkinId();
        if (!own.isNull() && own != skin->SkinId())
            return;
    }
    fWindow.setSkin(skin);
}

// Writes the skin into the sound's file and returns true when the file is found to hold it. On
// every failure the sound in memory gets its previous skin back, so memory and file do not drift
// apart. Without a store or a file the answer is false.
bool SoundDialogActions::storeSoundSkin(const ISoundTrackPtr& sound, const QUuid& id)
{
    const QUuid previous = sound->getSkinId();
    const ISoundStorePtr store = sound->getStore();
    const IFileInfoPtr file = sound->getClassification();
    try {
        sound->setSkinId(id);
        SoundMgr::getInstance().unblockFile();
        if (store)
            store->saveHeader(sound, false);
    } catch (const std::exception& ex) {
        sound->setSkinId(previous);
        ErrorHandler::instance().error(ex);
        return false;
    }
    // The store reports a file it could not write and goes on: what the file holds tells whether
    // the skin went in, and a sound whose file kept its old skin keeps it too.
    const ISoundTrackPtr stored = store && file ? SoundTrack::createFromFile(file, store) : nullptr;
    // The order matters: the header has to be loaded before the skin identifier read from it can
    // be compared.
    if (!stored || !stored->getImplementation()->loadHeaderInfo() || stored->getSkinId() != id) {
        sound->setSkinId(previous);
        return false;
    }
    return true;
}

// Keeps one pick for each skin. If a skin is picked for one sound and, before it arrives, for a
// second one, only the second gets it. Picks of different skins wait side by side.
void SoundDialogActions::skinBeingFetched(const QUuid& id, const ISoundTrackPtr& sound)
{
    // The latest pick of a skin is the one it goes into.
    std::erase_if(fSkinPicks, [&id](const SkinPick& pick) { return pick.id == id; });
    fSkinPicks.push_back({ id, sound });
}

void SoundDialogActions::reportSkinNotFetched(const QUuid& id)
{
    const QString address = ZavSkinProvider::archiveAddress(id).toString();
    const ZavSkinProvider::FetchFailure failure = ZavSkinProvider::getInstance().fetchFailure(id);
    switch (failure.kind) {
    case ZavSkinProvider::FetchFailure::Kind::Unreadable:
        ErrorHandler::instance().warn(
            translate("The skin from %1 cannot be used: its archive cannot be read.").arg(address));
        return;
    case ZavSkinProvider::FetchFailure::Kind::NoUnpacker:
        ErrorHandler::instance().warn(
            translate("The skin from %1 cannot be unpacked, as the program that unpacks it is missing: %2")
                .arg(address, failure.detail));
        return;
    // Leaves the switch for the general message below; the two kinds above have returned with
    // their own.
    case ZavSkinProvider::FetchFailure::Kind::NotFetched:
        break;
    }
    ErrorHandler::instance().warn(translate("The skin could not be fetched from %1.").arg(address));
}

// Called when a download ends, well or badly. It finds the pick that waited for this skin, puts
// the skin into the picked sound and then shows the skin of the sound now in the window, which may
// be a different sound.
void SoundDialogActions::onSkinDownloadComplete(bool arrived, std::intptr_t download)
{
    QUuid id = ZavSkinProvider::getInstance().skinOfDownload(download);
    // The built-in skin is treated like an unknown download: no pick is looked up and no sound is
    // changed, but the window's skin is still refreshed.
    if (id == ZavSkin::defaultSkinId())
        id = QUuid();
    // Only the pick this download was fetching: a sound selected meanwhile was not picked for.
    SkinPick pick;
    if (!id.isNull()) {
        const auto it = std::find_if(fSkinPicks.begin(), fSkinPicks.end(),
            [&id](const SkinPick& candidate) { return candidate.id == id; });
        if (it != fSkinPicks.end()) {
            pick = *it;
            // Taken out before the result is looked at, so a failed download does not leave a pick
            // behind for a later one.
            fSkinPicks.erase(it);
        }
    }
    if (!arrived) {
        // A failure is reported if a pick was waiting for it; other downloads fail quietly.
        if (!pick.id.isNull())
            reportSkinNotFetched(pick.id);
        return;
    }
    const ISoundTrackPtr sound = fWindow.getSound();
    if (const ISoundTrackPtr picked = pick.sound; picked && !id.isNull()) {
        SoundMgr& mgr = SoundMgr::getInstance();
        if (mgr.State() && mgr.State()->isInTake()) {
            // Only the take's own sound takes it, in memory: the take saves it with the recording.
            if (picked == sound)
                picked->setSkinId(id);
        } else {
            const IFileInfoPtr file = picked->getClassification();
            // A sound that already has the skin is not written again. If storing fails, the window
            // keeps the skin it shows.
            if (file && file->Exists() && id != picked->getSkinId() && !storeSoundSkin(picked, id))
                return;
        }
    }
    if (!sound)
        return;
    // Asks for the skin of the selected sound, not for the one that arrived. If none can be given
    // yet, the window stays as it is.
    if (ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(sound->getSkinId(), &fWindow))
        fWindow.setSkin(skin);
}

void SoundDialogActions::clearSoundSkin()
{
    if (!idle() || recordingPageActive())
        return;
    const ISoundTrackPtr sound = fWindow.getSound();
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    // A sound without a file or without a skin of its own has nothing to clear.
    if (!file || !file->Exists() || sound->getSkinId().isNull())
        return;
    try {
        // A null identifier means that the sound has no skin of its own and follows the default.
        sound->setSkinId(QUuid());
        SoundMgr::getInstance().unblockFile();
        if (const ISoundStorePtr store = sound->getStore())
            store->saveHeader(sound, false);
    } catch (const Exception& ex) {
        ErrorHandler::instance().error(ex);
    }
    fWindow.setSkin(&ZavSkinProvider::getInstance().getDefaultSkin());
}

// Decides which keys belong to the window, for presses and releases alike. A key accepted here is
// kept from the controls, so a new one also needs its case in onKeyReleased, or it is swallowed
// without effect. The letters need Alt, so plain typing passes.
bool SoundDialogActions::isWindowKey(const QKeyEvent& key, const QWidget* receiver) const
{
    const bool alt = key.modifiers() & Qt::AltModifier;
    switch (key.key()) {
    case Qt::Key_Delete:
        // Qt offers a key that an edit field ignored to the field's parent next. The receiver is
        // then no longer an edit field, so the focus is tested too; otherwise Delete while typing
        // a title could delete the sound.
        return !isEditField(receiver) && !isEditField(QApplication::focusWidget());
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaStop:
    case Qt::Key_MediaNext:
    case Qt::Key_MediaPrevious:
    case Qt::Key_LaunchMail:
    case Qt::Key_F1:
    case Qt::Key_F5:
    case Qt::Key_F6:
        return true;
    case Qt::Key_P:
    case Qt::Key_S:
    case Qt::Key_R:
    case Qt::Key_M:
        return alt;
    default:
        return false;
    }
}

// Carries out a released key. False lets the key travel on: without a live sound manager, or when
// it is not a window key. Otherwise the key counts as used, even if its button could not be
// pressed.
bool SoundDialogActions::onKeyReleased(const QKeyEvent& key, const QWidget* receiver)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || !isWindowKey(key, receiver))
        return false;
    switch (key.key()) {
    case Qt::Key_Delete:
        if (const IPlaylistPtr playList = fWindow.getPlayList())
            playList->deleteSelected();
        else
            mgr->deleteSound();
        break;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_P:
        // btn_Click is called directly, so the button's pressed state has to be set beforehand.
        // When Play is hidden or disabled, the same key goes to the pause button.
        if (fWindow.btnPlay->isVisible() && fWindow.btnPlay->isEnabled()) {
            fWindow.btnPlay->setDown(true);
            fWindow.btn_Click(fWindow.btnPlay);
        } else {
            clickIfUsable(fWindow.btnPausePlay);
        }
        break;
    case Qt::Key_MediaStop:
    case Qt::Key_S:
        fWindow.btnStop->click();
        break;
    case Qt::Key_R:
        if (fWindow.btnRecord->isVisible() && fWindow.btnRecord->isEnabled()) {
            // Unlike Play, Record is flipped: a button that is down comes up, so the same key
            // serves both ways.
            fWindow.btnRecord->setDown(!fWindow.btnRecord->Down());
            fWindow.btn_Click(fWindow.btnRecord);
        } else {
            clickIfUsable(fWindow.btnPauseRec);
        }
        break;
    case Qt::Key_M:
        // A second Alt+M closes the menu the first one opened.
        if (menuPageShown())
            hideTray();
        else
            runAction(12);
        break;
    case Qt::Key_MediaNext:
        fWindow.btnNext->click();
        break;
    case Qt::Key_MediaPrevious:
        fWindow.btnPrevious->click();
        break;
    case Qt::Key_F1:
        fWindow.btnHelp->click();
        break;
    case Qt::Key_F5:
    case Qt::Key_LaunchMail:
        fWindow.btnEmail->click();
        break;
    case Qt::Key_F6:
        fWindow.btnCustom->click();
        break;
    default:
        break;
    }
    return true;
}

// Returning true keeps the event from the control it was meant for. Events of other kinds, of
// other top-level windows and of keys the window does not use pass through.
bool SoundDialogActions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &fWindow)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!isWindowKey(key, widget))
        return false;
    // Acting on the release, and skipping the releases that auto-repeat produces, makes a key that
    // is held down act once.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat()) {
        // Stays true when the step throws, so a key whose action failed is not offered to the
        // controls as well.
        bool handled = true;
        runReported([&] { handled = onKeyReleased(key, widget); });
        return handled;
    }
    // Presses and repeated releases are swallowed without doing anything, so that the focused
    // control does not react to a key whose release the window will act on. Without a live manager
    // the release would not be handled, so the press passes too.
    return SoundMgr::getLiveInstance() != nullptr;
}

// Imports dropped files one by one. The whole drop is ignored without a message when the playlist
// is missing or takes no recordings, or when the sound manager is busy.
void SoundDialogActions::acceptFiles(const QStringList& files)
{
    const IPlaylistPtr playList = fWindow.getPlayList();
    if (!playList || !playList->getRecordEnabled() || !idle())
        return;
    int failures = 0;
    for (const QString& name : files) {
        const DragDropResultType result = playList->importFile(FileInfo::create(name));
        if (result == ddFileNotSupported) {
            ++failures;
        } else if (result == ddInvalidState) {
            // An invalid state ends the import. Clearing the count suppresses the message, as the
            // formats are not what stopped it.
            failures = 0;
            break;
        }
    }
    if (files.isEmpty() || failures == 0)
        return;
    // One file dropped and refused gives the first text, three of three the second, one of three
    // the third.
    const char* text = files.size() == 1 ? "Drag failed: Not a supported audio file."
        : failures == files.size()
        ? "Drag failed: These files are not supported audio files."
        : "Only some of the dragged files could be imported. The other files are not supported audio files.";
    ErrorHandler::instance().warn(tellora::translate(text));
}

void SoundDialogActions::launchHandedOverFile()
{
    // The handed-over name is read once and gone afterwards, whatever became of it.
    struct Forget {
        // As a local object's destructor this runs on each way out below, including the early
        // returns and an exception. It must therefore stay ahead of the first return.
        ~Forget() { AppProps::deleteProperty(AppProps::subKey(kPathsKey), QStringLiteral("FileToLaunch")); }
    } forget;
    if (!idle()) {
        beep();
        return;
    }
    const QString name = AppProps::getFileToLaunch();
    if (name.isEmpty()) {
        beep();
        return;
    }
    const IFileInfoPtr file = FileInfo::create(name);
    Startup::checkIsFileStreaming(file);
    const QString extension = file->Extension();
    // The kind of file decides what opens: an archive its pictures, a sound its folder with the
    // file selected, a movie the viewer. Other files are passed over silently.
    if (extension.compare(QLatin1String(".zav"), Qt::CaseInsensitive) == 0) {
        // Null means that the archive gave no playlist; window and tray then stay as they are.
        if (const IPlaylistPtr shows = ZavArchive::activateArchive(file)) {
            fWindow.setPlayList(shows);
            showTray(QStringLiteral("FotoPageFactory"));
        }
    } else if (isSoundFile(file)) {
        fWindow.setPlayList(std::make_shared<DirectoryPlayList>(file->Directory(), file));
        showTray(QStringLiteral("DirectoryListPageFactory"));
    } else if (extension.compare(QLatin1String(".swf"), Qt::CaseInsensitive) == 0) {
        launchSwfPeek(file->FullName(), 0, 0);
    }
}

} // namespace tellora
