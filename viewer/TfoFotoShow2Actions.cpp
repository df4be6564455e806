#include "viewer/TfoFotoShow2.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/LosslessJpegRotation.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "photos/FotoUtils.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfrTopMenu.h"
#include "shell/UpdateCheck.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "sounds/WizardLauncher.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/FotoShowThumbs.h"
#include "viewer/ZavFotoShowMenu.h"

#include <QPointer>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace tellora {

namespace {

// The system colours of button text and button face.
constexpr TColor kButtonText = 0xFF000012;
constexpr TColor kButtonFace = 0xFF00000F;

// The photo of a show entry: image 0 of its attachment; null without one.
IFileInfoPtr photoOf(const ISoundTrackPtr& entry)
{
    SoundAttachment* attachment = entry ? entry->getAttachment() : nullptr;
    return attachment ? attachment->getImage(0) : nullptr;
}

std::vector<ISoundTrackPtr> entriesOf(const IFotoPlayListPtr& show)
{
    std::vector<ISoundTrackPtr> entries;
    for (int i = 0; show && i < show->Count(); ++i)
        entries.push_back(show->getItem(i));
    return entries;
}

// A wizard of the variant over the whole show, owned by the window.
void startShowWizard(TfoFotoShow2& window, TWizardProcess variant)
{
    WizardStart start;
    start.owner = &window;
    start.variant = variant;
    start.sounds = entriesOf(window.fotoPlayList());
    WizardLauncher::instance()->startWizard(start);
}

// The sending wizards: e-mail, the social network, export and upload.
void startWizard(TfoFotoShow2& window, int number)
{
    switch (number) {
    case ACTION_EMAIL:
        return startShowWizard(window, wpEmail);
    case ACTION_FACEBOOK:
        return startShowWizard(window, wpFacebook);
    case ACTION_EXPORT:
    case ACTION_CLOUD:
        return startShowWizard(window, wpExport);
    default:
        throw Exception(QStringLiteral("Invalid process type: %1 (171095)").arg(number));
    }
}

// The sound editor on the selected photo's comment alone; only while nothing plays or records.
void editSound(TfoFotoShow2& window)
{
    const IFotoPlayListPtr show = window.fotoPlayList();
    const ISoundTrackPtr selected = show ? show->getSelectedItem() : nullptr;
    if (!SoundMgr::isIdleNow() || !selected || !selected->getClassification())
        return;
    WizardStart start;
    start.owner = &window;
    start.variant = wpDontCare;
    start.firstStep = QStringLiteral("TStepSoundEdit");
    start.sounds = { selected };
    WizardLauncher::instance()->startWizard(start);
}

// Pictures to add to the show, or a show file to open instead.
void openImagesOrShow(TfoFotoShow2& window)
{
    const IFotoPlayListPtr show = window.fotoPlayList();
    if (!show)
        return;
    QString startFolder;
    if (const IFileInfoPtr xml = show->getXmlFile())
        startFolder = xml->Directory()->FullName();
    else if (const IFileInfoPtr recent = FotoUtils::getMostRecentFotoFile())
        startFolder = recent->Directory()->FullName();
    else
        startFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Cameras write upper-case extensions, and not every file dialog ignores case.
    const QString filters = translate("Pictures or Audio Shows")
        + QStringLiteral(" (*.jpg *.jpeg *.zav *.JPG *.JPEG *.ZAV);;") + translate("Pictures")
        + QStringLiteral(" (*.jpg *.jpeg *.JPG *.JPEG);;") + translate("Audio Shows")
        + QStringLiteral(" (*.zav *.ZAV)");
    const QStringList chosen
        = UserDialogs::instance()->askOpenFileNames(QString(), filters, startFolder, true);
    if (chosen.isEmpty())
        return;
    const IFileInfoPtr first = FileInfo::create(chosen.first());
    if (first->Extension().compare(QStringLiteral(".zav"), Qt::CaseInsensitive) == 0) {
        show->setXmlFile(first);
        window.refresh();
        return;
    }
    std::vector<IFileInfoPtr> files;
    for (const QString& path : chosen)
        files.push_back(FileInfo::create(path));
    show->addSoundsAndImagesFromFolder(files);
}

// Asks (unless the user said not to) and moves the selected photo and its comment into the
// trash. A photo that cannot go there stays in the show and on disk; a comment that cannot go
// there stays on disk.
// Whether the user agrees to send the selected photo's spoken comment to the recycle bin: a
// recording is never thrown away unasked. False when the photo has none.
bool commentDeleteAgreed(TfoFotoShow2& window)
{
    const IFotoPlayListPtr show = window.fotoPlayList();
    const ISoundTrackPtr entry = show ? show->getSelectedItem() : nullptr;
    const IFileInfoPtr comment = entry ? entry->getClassification() : nullptr;
    if (!comment)
        return false;
    const QString question = translate("Move the voice comment of this image to the recycle bin?")
        + QStringLiteral("\n\n") + comment->FullName();
    return UserDialogs::instance()->askQuestion(
               MessageKind::Confirmation, question, { DialogButton::Yes, DialogButton::No }, DialogButton::No)
        == DialogButton::Yes;
}

void deleteSelectedImage(TfoFotoShow2& window)
{
    const IFotoPlayListPtr show = window.fotoPlayList();
    const int index = show ? show->getSelectedIndex() : -1;
    if (index < 0)
        return;
    const ISoundTrackPtr entry = show->getItem(index);
    const IFileInfoPtr photo = photoOf(entry);
    // Any value but 0 means the user asked not to be asked again.
    const bool dontAsk = AppProps::getIntegerProperty(AppProps::subKey(QStringLiteral("Zudevavez")),
                             QStringLiteral("DoDeleteImage"), 0)
        != 0;
    if (!dontAsk) {
        const ConfirmationAnswer answer = UserDialogs::instance()->askConfirmation(translate("Delete image?"),
            translate(
                "Click OK to delete the selected image (and associated audio file, if any) and move them to "
                "the recycle bin.")
                + QStringLiteral("\n\n") + (photo ? photo->FullName() : QString()),
            translate("Don't show this message again"));
        if (answer.checked)
            AppProps::setDoDeleteImage(true);
        if (!answer.ok)
            return;
    }
    if (!recycleOrReport(photo))
        return;
    const IFileInfoPtr comment = entry->getClassification();
    show->RemoveAt(index);
    if (comment) {
        if (SoundMgr* manager = SoundMgr::getLiveInstance())
            manager->unblockFile();
        recycleOrReport(comment);
    }
}

// Turns the selected photo a quarter, losslessly and in place, when it is a JPEG; other
// pictures stay as they are.
void rotateSelectedImage(TfoFotoShow2& window, bool right)
{
    const IFotoPlayListPtr show = window.fotoPlayList();
    const int index = show ? show->getSelectedIndex() : -1;
    const IFileInfoPtr photo = index >= 0 ? photoOf(show->getItem(index)) : nullptr;
    if (!photo) {
        UserDialogs::instance()->beep();
        return;
    }
    if (!lossless_jpeg::isRotatableName(photo->FullName()))
        return;
    // Off the window's thread: a large photo takes a while, and the window keeps answering.
    const QString path = photo->FullName();
    QPointer<TfoFotoShow2> self(&window);
    lossless_jpeg::rotateJpegFileAsync(&window, path, right, [self, path](const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            ErrorHandler::instance().error(translate("The image could not be rotated: ") + path
                + QStringLiteral(" (") + error + QStringLiteral(")"));
            return;
        }
        // The photo may have moved in the show meanwhile: its views are found by its name.
        if (self->fotoView->fileName() == path)
            self->fotoView->reload();
        const QStringList shown = self->thumbs->files();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i] == path)
                self->thumbs->reloadThumb(i);
    });
}

// Saves the snip's picture as a JPEG into the show's folder (or "screenshots" of the voice folder
// for a show without one) under a name of its own, created exclusively so that no file is ever
// overwritten, lets the snip go and adds the picture to the show.
void addScreenshot(TfoFotoShow2& window, TfoAudioSnip* snip)
{
    if (!snip)
        return;
    snip->hide();
    snip->deleteLater();
    const IFotoPlayListPtr show = window.fotoPlayList();
    if (!show)
        return;
    IDirectoryInfoPtr folder = show->Directory();
    if (!folder) {
        folder = DirectoryInfo::create(
            AppProps::getMurmexNotesDirectory()->FullName() + QStringLiteral("/screenshots"));
        folder->createDirectories();
    }
    IFileInfoPtr file;
    int error = 0;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        const IFileInfoPtr candidate
            = folder->uniqueFileName(QStringLiteral("screenshot"), QStringLiteral(".jpg"));
        if (posix_files::createExclusive(candidate->FullName()))
            file = candidate;
        else if ((error = errno) != EEXIST)
            break;
    }
    if (!file) {
        ErrorHandler::instance().error(translate("The screenshot could not be saved in ") + folder->FullName()
            + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(")"));
        return;
    }
    if (!snip->saveAsJpeg(file->FullName(), 85)) {
        file->deleteFile();
        ErrorHandler::instance().error(translate("The screenshot could not be saved as ") + file->FullName());
        return;
    }
    show->addSoundsAndImagesFromFolder({ file });
}

// Lets the user cut a screenshot out of the screen; it joins the show when chosen.
void takeScreenshot(TfoFotoShow2& window)
{
    auto* snip = new TfoAudioSnip(&window);
    QPointer<TfoFotoShow2> owner(&window);
    snip->setOnImageSelected([owner](QObject* sender) {
        if (owner)
            addScreenshot(*owner, qobject_cast<TfoAudioSnip*>(sender));
    });
    snip->captureScreen();
}

} // namespace

void TfoFotoShow2::executeMoreAction(int action)
{
    // A failure of one action is the user's to read, never the end of the program.
    try {
        switch (action) {
        case ACTION_EMAIL:
        case ACTION_FACEBOOK:
        case ACTION_EXPORT:
        case ACTION_CLOUD:
            startWizard(*this, action);
            break;
        case ACTION_OPTIONS:
            startShowWizard(*this, wpRecOptions);
            break;
        case ACTION_DELETE_SOUND_FILE:
            // Never while a take is written or a sound plays, and only once the user agreed.
            if (fPlayList && SoundMgr::isIdleNow() && commentDeleteAgreed(*this)) {
                fPlayList->deleteSoundFile();
                if (fPlayList->getSelectedIndex() >= 0)
                    thumbs->rebuild(fPlayList->getSelectedIndex());
            }
            break;
        case ACTION_CHECK_FOR_UPDATE:
            UpdateCheck::checkForUpdate(true);
            break;
        case ACTION_EDIT_SOUND:
            editSound(*this);
            break;
        case ACTION_RECORD_APPEND:
            if (fPlayList && SoundMgr::isIdleNow())
                fPlayList->doRecord(true);
            break;
        case ACTION_REMOVE_IMAGE:
            if (fPlayList && fPlayList->getSelectedIndex() >= 0)
                fPlayList->RemoveAt(fPlayList->getSelectedIndex());
            break;
        case ACTION_ROTATE_RIGHT:
        case ACTION_ROTATE_LEFT:
            rotateSelectedImage(*this, action == ACTION_ROTATE_RIGHT);
            break;
        case ACTION_ADD_PHOTOS:
            openImagesOrShow(*this);
            break;
        case ACTION_SCREENSHOT:
            takeScreenshot(*this);
            break;
        case ACTION_REMOVE_IMAGES_WITHOUT_AUDIO:
            if (fPlayList)
                fPlayList->removeImagesWithoutAudio();
            break;
        case ACTION_DELETE_PHOTO:
            deleteSelectedImage(*this);
            break;
        case ACTION_SAVE_SHOW:
        case ACTION_SAVE_SHOW_AS:
            if (fPlayList) {
                action == ACTION_SAVE_SHOW ? fPlayList->save() : fPlayList->saveAs();
                // A show saved elsewhere may record where it could not before.
                updateButtons(SoundMgr::liveState());
            }
            break;
        case ACTION_NEW_SHOW:
            if (fPlayList) {
                fPlayList->setXmlFile(nullptr);
                refresh();
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ErrorHandler::instance().error(e);
    }
}

void TfoFotoShow2::createPopupMenu()
{
    auto* menu = new ZavFotoShowMenu(
        this, [this](int action, bool async) { executeAction(action, async); },
        [this] {
            FotoShowMenuSource source;
            source.buttonsEnabled = fButtonsEnabled;
            source.deleteSoundEnabled = btnDeleteSound->isEnabled();
            source.playEnabled = btnPlay->isEnabled();
            source.pauseEnabled = btnPauseRec->isEnabled() || btnPausePlay->isEnabled();
            source.stopEnabled = btnStop->isEnabled();
            source.recordEnabled = btnRecord->isEnabled();
            source.firstEnabled = btnFirst->isEnabled();
            source.previousEnabled = btnPrev->isEnabled();
            source.nextEnabled = btnNext->isEnabled();
            source.lastEnabled = btnLast->isEnabled();
            source.rotateRightEnabled = btnRotateRight->isEnabled();
            source.rotateLeftEnabled = btnRotateLeft->isEnabled();
            source.deleteImageEnabled = btnDeleteImage->isEnabled();
            source.needToSave = frTop->NeedToSavePlayList();
            return source;
        });
    menu->setColorizeImageList(maskList.get());
    menu->setColors(kButtonText, kButtonFace);
    popupMenu = menu;
}

} // namespace tellora
