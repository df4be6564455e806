/*
 * Holds a show of photos with spoken comments and loads, edits, records, saves and exports it. The
 * entries made here are sound tracks with the photo as image 0 of their attachment, which photoOf
 * reads back. A plain document is read at once; a zip archive is unpacked in the background, and
 * until unpackingEnded adds its entries fUnpacking blocks saving and recording stays off. Edits
 * raise fNeedToSave, and save() lowers it once the file is written. Compound changes run under
 * fPauseListeners, which drops notifications rather than queueing them.
 */
#include "photos/FotoPlayList2.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/ZipReader.h"
#include "photos/FotoUtils.h"
#include "photos/ShowArchive.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackList.h"

#include <cstring>

namespace tellora {

namespace {

// Sets a flag for a scope and puts the old value back, also when an exception passes.
class FlagOn {
public:
    // The saved value goes back, not false, so scopes can nest: setXmlFile pauses the listeners
    // around loadFromXmlContainer, which pauses them again, and the inner end leaves the outer
    // pause in force.
    explicit FlagOn(bool& flag)
        : fFlag(flag)
        , fSaved(flag)
    {
        fFlag = true;
    }
    ~FlagOn() { fFlag = fSaved; }
    FlagOn(const FlagOn&) = delete;
    FlagOn& operator=(const FlagOn&) = delete;

private:
    bool& fFlag;
    bool fSaved;
};

FotoPlayList2::FlashStarter& flashStarter()
{
    static FotoPlayList2::FlashStarter value;
    return value;
}

// A failed export as the user reads it: the fixed words, an empty line, then the cause.
void reportExportFailure(const QString& message)
{
    const QString crLf = QStringLiteral("\r\n");
    ErrorHandler::instance().error(translate("Unable to export the file.") + QLatin1Char(' ') + crLf + crLf
        + translate("Error Message:") + QLatin1Char(' ') + message);
}

} // namespace

FotoPlayList2::FotoPlayList2()
    : fStore(std::make_shared<SoundStore>())
{
    fTrayFactoryClassName = QStringLiteral("FotoPageFactory");
    fAutoPlay = false;
}

FotoPlayList2::~FotoPlayList2()
{
    // Stops an unpacking that still runs, whose callback points at this object.
    dropUnpacked();
}

// A null xmlFile stands for the most recent show, and a file that does not exist gives an empty
// show rather than an error.
std::shared_ptr<FotoPlayList2> FotoPlayList2::create(const IFileInfoPtr& xmlFile, bool temporary)
{
    std::shared_ptr<FotoPlayList2> show(new FotoPlayList2());
    const IFileInfoPtr file = xmlFile ? xmlFile : FotoUtils::getMostRecentFotoFile();
    if (file && file->Exists()) {
        // A show said to be temporary comes from an archive unpacked elsewhere.
        show->fConfined = temporary;
        show->loadFromXmlContainer(file);
        show->fConfined = false;
    }
    // Loading an archive sets fTemporary itself, so the argument is only added to it. Recording is
    // then off; followShowFile may turn it on later, when the archive is unpacked and can be
    // written.
    show->fTemporary = temporary || show->fTemporary;
    show->setRecordEnabled(!show->fTemporary);
    return show;
}

ISoundTrackPtr FotoPlayList2::newEntry(
    const TGlob& id, const IFileInfoPtr& photo, const IFileInfoPtr& comment, bool forRecording)
{
    std::shared_ptr<SoundTrack> sound = SoundTrack::create(id, comment, fStore, forRecording);
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(photo);
    sound->setAttachment(std::move(attachment));
    return sound;
}

IFileInfoPtr FotoPlayList2::photoOf(const ISoundTrackPtr& sound)
{
    const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    return attachment && attachment->getImageCount() > 0 ? attachment->getImage(0) : nullptr;
}

// --- the playlist ----------------------------------------------------------------------------

void FotoPlayList2::move(int fromPos, int toPos)
{
    AbstractPlaylist::move(fromPos, toPos);
    if (fromPos != toPos)
        fNeedToSave = true;
}

void FotoPlayList2::RemoveAt(int index)
{
    if (index >= 0)
        fNeedToSave = true;
    AbstractPlaylist::RemoveAt(index);
}

QString FotoPlayList2::getModuleTitle()
{
    return translate("Photo messages");
}

QString FotoPlayList2::getHelpPage()
{
    return QStringLiteral("fotomessages.html");
}

bool FotoPlayList2::doCloseQuery()
{
    // The answer is true in every case: closing goes on even when the user answers No or leaves
    // the file dialog, and the changes are then not saved.
    if (fNeedToSave)
        askToSave();
    return true;
}

void FotoPlayList2::fireSelectedItemChange()
{
    // A notification that arrives during a pause is lost, not delayed, so the pausing code fires
    // it again afterwards where listeners need it.
    if (!fPauseListeners)
        AbstractPlaylist::fireSelectedItemChange();
}

void FotoPlayList2::fireContentChange()
{
    if (!fPauseListeners)
        AbstractPlaylist::fireContentChange();
}

// Three cases follow the checks: append continues the selected track's existing original, a photo
// that has a recording gets a new entry on the same comment file, and a photo without one gets a
// new file name. The format information is set up before the manager starts to record.
void FotoPlayList2::doRecord(bool append)
{
    const ISoundTrackPtr selected = getSelectedItem();
    if (!selected)
        return;
    // A refusal with no stated reason, such as a show still being unpacked, ends quietly.
    if (!getRecordEnabled()) {
        if (const QString why = getRecordRefusal(); !why.isEmpty())
            UserDialogs::instance()->showMessage(MessageKind::Information, why);
        return;
    }
    SoundMgr& manager = SoundMgr::getInstance();
    if (append) {
        const IFileInfoPtr original = selected->getOriginal();
        if (original && original->Exists()) {
            manager.doRecord(selected, true);
            fNeedToSave = true;
        }
        return;
    }
    const IFormatMgrPtr formats = getFormatMgr();
    const IFileInfoPtr photo = photoOf(selected);
    ISoundTrackPtr target = selected;
    if (!SoundTrack::nilOrEmpty(selected)) {
        const QString question = translate("This image already has a recording. If you click OK, it will be "
                                           "overwritten by your new recording. ");
        if (UserDialogs::instance()->askQuestion(MessageKind::Warning, question,
                { DialogButton::Ok, DialogButton::Cancel }, DialogButton::Cancel)
            != DialogButton::Ok) {
            manager.setState(SoundMgrIdle::instance());
            return;
        }
        const IFileInfoPtr comment = selected->getClassification();
        // The old track object is not rewritten; a new one on the same photo and file takes its
        // place in the list. Listeners are paused for the exchange, as the selected position and
        // photo stay the same.
        target = newEntry(TGlob {}, photo, comment, true);
        formats->initializeFormatInfo(target, formats->extensionToAudioFormat(comment));
        target->setAuthor(AppProps::getDefaultAuthor());
        {
            FlagOn pause(fPauseListeners);
            setItem(fSelectedIndex, target);
        }
        // Read by actionFailed to tell whether the comment file holds an earlier recording that a
        // failed take must not remove.
        fRecordingOverComment = true;
    } else {
        const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("default"));
        // The file name derives from the photo and the extension from the default recording
        // format, so the format has to be known first.
        target->setClassification(
            FotoUtils::newCommentFile(photo, formats->audioFormatToZavExtension(format)));
        formats->initializeFormatInfo(target, format);
        target->setAuthor(AppProps::getDefaultAuthor());
        fRecordingOverComment = false;
    }
    // Recording a comment again replaces it once the new take is complete, as the user agreed.
    manager.doRecord(target, false, TakeOwner::User,
        fRecordingOverComment ? TakeFile::ReplacesSoundsFile : TakeFile::OwnName);
    fNeedToSave = true;
}

void FotoPlayList2::dropComment()
{
    const ISoundTrackPtr selected = getSelectedItem();
    // Same id and photo, no comment file. Callers make sure an entry is selected.
    setItem(fSelectedIndex, newEntry(selected->getId(), photoOf(selected), nullptr, true));
    fireContentChange();
    fNeedToSave = true;
}

void FotoPlayList2::deleteSelected()
{
    const ISoundTrackPtr selected = getSelectedItem();
    if (!fDeleteEnabled || !selected || !selected->getClassification())
        return;
    const IFileInfoPtr comment = selected->getClassification();
    if (SoundMgr* manager = SoundMgr::getLiveInstance())
        manager->unblockFile();
    // A comment that cannot go to the trash stays the photo's; nothing is deleted instead.
    if (!recycleOrReport(comment))
        return;
    dropComment();
}

void FotoPlayList2::actionFailed(ActionType action)
{
    const ISoundTrackPtr selected = getSelectedItem();
    if (action != atRecord || !selected || !selected->getClassification())
        return;
    // A take over an existing comment that failed leaves that comment's file: it is still the
    // photo's recording.
    if (fRecordingOverComment && selected->getClassification()->Exists())
        return;
    // A failed first take has no earlier recording to protect: deleteSelected recycles its file
    // and, if that works, takes the comment off the photo.
    deleteSelected();
}

bool FotoPlayList2::sendViaEmail()
{
    if (const std::shared_ptr<IZavForm> form = getCurrentZavForm())
        form->executeAction(ACTION_EXPORT, true);
    return false;
}

// --- IDirectoryPlayList ------------------------------------------------------------------------

IDirectoryInfoPtr FotoPlayList2::Directory()
{
    return fXmlFile ? fXmlFile->Directory() : nullptr;
}

int FotoPlayList2::selectFile(const IFileInfoPtr&)
{
    throw Exception(QStringLiteral("not implemented (682949)"));
}

void FotoPlayList2::setDirectory(const IDirectoryInfoPtr&)
{
    throw Exception(QStringLiteral("not implemented (683249)"));
}

void FotoPlayList2::setImageCacheEnabled(bool)
{
    throw Exception(
        QStringLiteral("Fotoplaylist does not support IDirectoryPlayLists Image Caching. (154794)"));
}

void FotoPlayList2::bulkRecycle(const ISoundTrackList&)
{
    throw Exception(QStringLiteral("Bulk recycle not implemented for fotoplaylist (387277)"));
}

// --- IFotoPlayList ------------------------------------------------------------------------------

bool FotoPlayList2::containsImage(const IFileInfoPtr& file) const
{
    for (const ISoundTrackPtr& sound : fList) {
        const IFileInfoPtr photo = photoOf(sound);
        // Paths are compared without regard to case, so C:\A.JPG and c:\a.jpg count as one photo.
        if (photo && photo->FullName().compare(file->FullName(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void FotoPlayList2::addSoundsAndImagesFromFolder(const std::vector<IFileInfoPtr>& imageFiles)
{
    if (imageFiles.empty())
        return;
    const IFileInfoPtr first = imageFiles.front();
    QStringList names;
    // The folder is listed once, and addPhotosOfFolder matches the photos against that list. A
    // show file is proposed only when the show has none.
    first->Directory()->getFileNames(QStringLiteral("*.*"), names, true);
    addPhotosOfFolder(imageFiles, names, fXmlFile ? nullptr : FotoUtils::createShowFile(first));
}

void FotoPlayList2::addPhotosOfFolder(
    const std::vector<IFileInfoPtr>& imageFiles, const QStringList& names, const IFileInfoPtr& newShowFile)
{
    if (imageFiles.empty())
        return;
    const IFileInfoPtr first = imageFiles.front();
    if (!fXmlFile) {
        fXmlFile = newShowFile;
        // Not stored yet: askToSave then offers Save as instead of writing to the proposed name.
        fXmlFileStored = false;
    }
    // Comment names are resolved against the first picture's folder, so imageFiles and names must
    // belong to one folder.
    const IDirectoryInfoPtr folder = first->Directory();

    SoundTrackList added;
    QStringList taken;
    for (const IFileInfoPtr& file : imageFiles) {
        // containsImage sees only what is already in the show, so taken catches a photo given
        // twice in the same call.
        if (!file || !FotoUtils::isPhotoFile(file) || containsImage(file)
            || taken.contains(file->FullName(), Qt::CaseInsensitive))
            continue;
        taken << file->FullName();
        const QString comment = FotoUtils::findComment(file, names);
        added.Add(comment.isEmpty() ? newEntry(TGlob {}, file, nullptr, true)
                                    : newEntry(TGlob {}, file, FileInfo::create(folder, comment), false));
    }
    if (added.Count() == 0)
        return;
    fNeedToSave = true;
    // New photos go right behind the selected one: with index 2 of 5 selected they start at 3,
    // with no valid selection at 5, the end.
    const int at = fSelectedIndex >= 0 && fSelectedIndex < Count() ? fSelectedIndex + 1 : Count();
    insertAll(added, at);
}

void FotoPlayList2::loadFromXmlContainer(const IFileInfoPtr& xmlFile)
{
    if (ZipReader::isZipArchive(xmlFile->FullName())) {
        loadArchive(xmlFile);
        return;
    }
    // A document that cannot be read (damaged, or of a newer version) leaves the show as it was.
    const std::unique_ptr<ZavArchive> archive = ZavArchive::fromFile(xmlFile);
    if (!archive->Container().hasSlideShow()) {
        ErrorHandler::instance().error(QStringLiteral("Invalid file"));
        return;
    }
    std::vector<ISoundTrackPtr> sounds;
    ZavXMLSlideShow show(archive->Container().getSlideShow(true), &archive->Container());
    // The entries are read before anything of the old show is touched, so an exception from here
    // leaves it whole.
    show.getSounds(sounds, fStore, xmlFile->Directory(), fConfined);
    {
        FlagOn pause(fPauseListeners);
        // The old entries go first, then the unpacked folder their files may lie in.
        clear();
        dropUnpacked();
        fTemporary = false;
        setRecordEnabled(true);
        fXmlFile = xmlFile;
        fXmlFileStored = true;
        fList = std::move(sounds);
        fSelectedIndex = fList.empty() ? -1 : 0;
    }
    fireContentChange();
    fireSelectedItemChange();
}

void FotoPlayList2::loadArchive(const IFileInfoPtr& archiveFile)
{
    // What the archive names is judged first: a document that cannot be read, or a show that
    // names what it may not, leaves the show as it was.
    const std::unique_ptr<ZavArchive> archive = ZavArchive::fromFile(archiveFile);
    if (!archive->Container().hasSlideShow()) {
        ErrorHandler::instance().error(QStringLiteral("Invalid file"));
        return;
    }
    auto unpacked = std::make_shared<UnpackedShow>(*archive);
    {
        FlagOn pause(fPauseListeners);
        clear();
        dropUnpacked();
        // From here until unpackingEnded the show has its file but none of its entries.
        // fCarriedFrom remembers the archive that save() hands to ShowArchive::write as the
        // source, even after Save as has changed fXmlFile.
        fUnpacked = unpacked;
        fUnpacking = true;
        fCarriedFrom = archiveFile;
        fTemporary = true;
        // Nothing is recorded before the show is there; then where the archive can be saved.
        setRecordEnabled(false);
        fXmlFile = archiveFile;
        fXmlFileStored = true;
        // No selection, so that unpackingEnded can tell whether the user has picked something
        // meanwhile.
        fSelectedIndex = -1;
    }
    fireContentChange();
    fireSelectedItemChange();
    fUnpackHourglass = std::make_unique<WaitCursor>();
    if (!fUnpackReceiver)
        fUnpackReceiver = std::make_unique<QObject>();
    // The lambda holds its own reference to unpacked: it keeps the object alive and lets
    // unpackingEnded recognise a result that belongs to a show since replaced.
    UnpackedShow::unpackAsync(unpacked, fUnpackReceiver.get(),
        [this, unpacked](const QString& error) { unpackingEnded(unpacked, error); });
}

void FotoPlayList2::unpackingEnded(const std::shared_ptr<UnpackedShow>& show, const QString& error)
{
    if (show != fUnpacked)
        return; // another show took its place meanwhile
    fUnpacking = false;
    fUnpackHourglass.reset();
    std::vector<ISoundTrackPtr> sounds;
    QString failure = error;
    // Reading the unpacked document may fail just as the unpacking may; both end in failure and
    // take one path, and sounds goes into the list only when neither did.
    if (failure.isEmpty()) {
        try {
            const std::unique_ptr<ZavArchive> archive = ZavArchive::fromFile(show->document());
            ZavXMLSlideShow slides(archive->Container().getSlideShow(true), &archive->Container());
            slides.getSounds(sounds, fStore, show->folder(), true);
        } catch (const std::exception& e) {
            failure = Exception::messageOf(e);
        }
    }
    if (!failure.isEmpty()) {
        // Nothing of the archive is shown: the show is a new one, without a file.
        dropUnpacked();
        fXmlFile = nullptr;
        fTemporary = false;
        setRecordEnabled(true);
        fireContentChange();
        ErrorHandler::instance().error(failure);
        return;
    }
    {
        // Pictures the user added meanwhile follow the archive's, and stay selected.
        FlagOn pause(fPauseListeners);
        fList.insert(fList.begin(), sounds.begin(), sounds.end());
        // A selected position shifts by the number of entries put in front: index 1 with five
        // archive photos becomes 6. With nothing selected the first entry is chosen, and an empty
        // list ends at -1.
        fSelectedIndex = fSelectedIndex < 0 ? 0 : fSelectedIndex + static_cast<int>(sounds.size());
        if (fList.empty())
            fSelectedIndex = -1;
    }
    followShowFile();
    fireContentChange();
    fireSelectedItemChange();
}

void FotoPlayList2::dropUnpacked()
{
    // stop() is needed because the pending callback holds a reference too, so letting go of this
    // one would not end the work. With nothing unpacked the rest is only a reset.
    if (fUnpacked)
        fUnpacked->stop();
    fUnpacked.reset();
    fUnpacking = false;
    fCarriedFrom = nullptr;
    fUnpackHourglass.reset();
}

void FotoPlayList2::followShowFile()
{
    // Applies to archive shows only; other shows keep the setting they were loaded with.
    if (fUnpacked && !fUnpacking)
        setRecordEnabled(getRecordRefusal().isEmpty());
}

QString FotoPlayList2::getRecordRefusal()
{
    // An empty text means no objection or none to tell yet, so an unpacking show gives no reason
    // here although recording is off.
    if (!fUnpacked || fUnpacking || !fXmlFile)
        return {};
    const QString why = ShowArchive::whyNotWritable(fXmlFile);
    if (why.isEmpty())
        return {};
    return translate("Comments cannot be recorded for this show: it is kept in %1, which cannot be changed "
                     "(%2). Save the show under another name with Save as to record comments.")
        .arg(fXmlFile->FullName(), why);
}

void FotoPlayList2::setXmlFile(const IFileInfoPtr& value)
{
    if (!value) {
        // Asked while fXmlFile is still set, since askToSave does nothing without a file.
        if (fNeedToSave)
            askToSave();
        fXmlFile = nullptr;
        clear();
        // A new show: nothing of an archive's show stays, and it records.
        if (fUnpacked) {
            dropUnpacked();
            fTemporary = false;
            setRecordEnabled(true);
        }
        return;
    }
    // Setting the same file again, whatever the case of its letters, does not reload it, so
    // unsaved edits stay.
    if (fXmlFile && fXmlFile->FullName().compare(value->FullName(), Qt::CaseInsensitive) == 0)
        return;
    if (fNeedToSave)
        askToSave();
    {
        FlagOn pause(fPauseListeners);
        loadFromXmlContainer(value);
    }
    FotoUtils::setMostRecentFotoFile(value);
}

IFileInfoPtr FotoPlayList2::getImageFileForSound(int idx, bool)
{
    return idx >= 0 && idx < Count() ? photoOf(getItem(idx)) : nullptr;
}

void FotoPlayList2::setImageIndex(int index, const std::vector<int>&)
{
    setSelectedIndex(index);
}

IFileInfoPtr FotoPlayList2::getImage()
{
    return photoOf(getSelectedItem());
}

void FotoPlayList2::getImageNames(QStringList* sl, bool includePath)
{
    if (!sl)
        return;
    // Names are appended to what sl already holds. A missing photo throws instead of being
    // skipped, as a gap would shift the later names against the list positions.
    for (int i = 0; i < Count(); ++i) {
        const IFileInfoPtr photo = photoOf(getItem(i));
        if (!photo)
            throw MurmexException(QStringLiteral("Sound not found for index %1 (2958589)").arg(i));
        *sl << (includePath ? photo->FullName() : photo->Name());
    }
}

bool FotoPlayList2::imageHasSoundTrack(int index)
{
    return index >= 0 && index < Count() && !SoundTrack::nilOrEmpty(getItem(index));
}

int FotoPlayList2::getMultiSelectedIndex(int)
{
    throw MurmexException(QStringLiteral("Not implemented: 3095423"));
}

void FotoPlayList2::getImagesAndAudios(
    TImageAudioFetchMode fetchMode, std::vector<IFileInfoPtr>& images, std::vector<IFileInfoPtr>& audios)
{
    images.clear();
    audios.clear();
    for (const ISoundTrackPtr& sound : fList) {
        const IFileInfoPtr comment = sound ? sound->getClassification() : nullptr;
        if (fetchMode == iafmWithAudio && !comment)
            continue;
        // Both lists grow together, so equal positions belong to one photo. Of three photos with
        // the second uncommented, iafmWithAudio gives two pairs; other modes give three, the
        // second audio being null.
        images.push_back(photoOf(sound));
        audios.push_back(comment);
    }
}

int FotoPlayList2::getImagePositionAmongSelected()
{
    throw MurmexException(QStringLiteral("Not implemented (342905)"));
}

void FotoPlayList2::getSoundTracks(TImageAudioFetchMode fetchMode, ISoundTrackList& sounds)
{
    sounds.clear();
    for (const ISoundTrackPtr& sound : fList) {
        const IFileInfoPtr comment = sound ? sound->getClassification() : nullptr;
        // Stricter than getImagesAndAudios: a comment whose file is gone is left out here but kept
        // there, so the two results may differ in length under iafmWithAudio.
        if (fetchMode == iafmWithAudio && !(comment && comment->Exists()))
            continue;
        sounds.Add(sound);
    }
}

void FotoPlayList2::recordIntroduction()
{
    throw Exception(QStringLiteral("Not implemented (5897226)"));
}

void FotoPlayList2::setMultiSelectionChangeListener(TNotifyEvent)
{
    throw MurmexException(QStringLiteral("Not implemented (7548665)"));
}

void FotoPlayList2::firstImage()
{
    throw MurmexException(QStringLiteral("Not implemented (7548661)"));
}

void FotoPlayList2::lastImage()
{
    throw MurmexException(QStringLiteral("Not implemented (7548662)"));
}

void FotoPlayList2::previousImage()
{
    throw MurmexException(QStringLiteral("Not implemented (7548663)"));
}

void FotoPlayList2::nextImage()
{
    throw MurmexException(QStringLiteral("Not implemented (7548664)"));
}

void FotoPlayList2::save()
{
    // A show without a file writes nothing and only loses its changed mark.
    if (fXmlFile) {
        try {
            if (fUnpacked) {
                // Saved now, the archive would lose the photos still being unpacked.
                if (fUnpacking)
                    throw Exception(translate("The show is still being opened: it can be saved once its "
                                              "photos show."));
                // The unpacked folder goes with the show: the archive carries the show's files.
                ShowArchive::write(fList, fCarriedFrom, fXmlFile);
                // The next save takes the show's files from the archive just written.
                fCarriedFrom = fXmlFile;
            } else {
                ZavXMLContainer container;
                container.setRootDir(fXmlFile->Directory());
                ZavXMLSlideShow show(container.getSlideShow(false), &container);
                show.addFromSoundList(fList, nullptr, false);
                container.saveToFile(fXmlFile);
            }
        } catch (const std::exception& e) {
            // The show file is as it was, so the show still has changes to save.
            ErrorHandler::instance().error(e);
            return;
        }
        FotoUtils::setMostRecentFotoFile(fXmlFile);
        fXmlFileStored = true;
    }
    fNeedToSave = false;
}

void FotoPlayList2::saveAs()
{
    const std::shared_ptr<IZavForm> form = getCurrentZavForm();
    if (!form)
        return;
    const QString initial = fXmlFile
        ? fXmlFile->FullName()
        : SystemInfo::MyDocuments()->FullName() + QStringLiteral("/audio-show.zav");
    const QString chosen = UserDialogs::instance()->askSaveFileName(translate("Save As"),
        translate("Audio Shows") + QStringLiteral(" (*.zav)"), initial, QStringLiteral(".zav"), true);
    if (chosen.isEmpty())
        return;
    fXmlFile = FileInfo::create(chosen);
    save();
    // The new place may be writable where the old was not, so recording can become possible here.
    followShowFile();
}

void FotoPlayList2::askToSave()
{
    if (!fNeedToSave || !fXmlFile)
        return;
    // A stored file is offered for overwriting. A proposed one leads to the Save as dialog, except
    // for a show of exactly one photo, which raises no question.
    if (fXmlFileStored) {
        const DialogButton answer = UserDialogs::instance()->askQuestion(MessageKind::Warning,
            translate("Changes to your Audio-Show have not been saved. Do you want to save the changes?"),
            { DialogButton::Yes, DialogButton::No }, DialogButton::Yes);
        if (answer == DialogButton::Yes)
            save();
    } else if (Count() != 1) {
        saveAs();
    }
}

int FotoPlayList2::removeImagesWithoutAudio()
{
    int removed = 0;
    {
        FlagOn pause(fPauseListeners);
        // Runs from the end because RemoveAt shifts what follows: removing 3 leaves 0 to 2 in
        // place.
        for (int i = Count() - 1; i >= 0; --i) {
            if (SoundTrack::nilOrEmpty(getItem(i))) {
                RemoveAt(i);
                ++removed;
            }
        }
        // When the list empties, Count() - 1 is -1, the value for no selection.
        if (fSelectedIndex >= Count())
            fSelectedIndex = Count() - 1;
    }
    fireContentChange();
    fireSelectedItemChange();
    return removed;
}

} // namespace tellora

namespace tellora {

void FotoPlayList2::setFlashStarter(FlashStarter starter)
{
    flashStarter() = std::move(starter);
}

bool FotoPlayList2::canMakeFlash()
{
    return bool(flashStarter());
}

void FotoPlayList2::makeFlash(const IFileInfoPtr& target, int imageWidth, int imageHeight, bool openOnFinish)
{
    FlashJob job;
    // An empty show returns before the starter is looked for, so it raises no error even in a
    // program that cannot make movies.
    getImagesAndAudios(iafmSelected, job.images, job.audios);
    if (job.images.empty())
        return;
    if (!canMakeFlash())
        throw Exception(QStringLiteral("Flash movies cannot be made by this program"));
    auto sounds = std::make_shared<SoundTrackList>();
    // The same mode as above keeps sounds and job.images in step, entry by entry.
    getSoundTracks(iafmSelected, *sounds);
    job.sounds = sounds;
    job.width = imageWidth;
    job.height = imageHeight;
    // Slide lengths are counted in these frames: 1.5 seconds make 30.
    job.fps = 20;
    job.target = target;
    job.openOnFinish = openOnFinish;
    // The build's own failure reads like any other failed export.
    job.onError = [](const QString& error) { reportExportFailure(error); };
    // A starter that hands the job to another thread returns before the movie exists; later errors
    // arrive through onError, not as exceptions.
    flashStarter()(std::move(job));
}

void FotoPlayList2::exportToFlash(int imageWidth, int imageHeight, bool openOnFinish)
{
    try {
        const QString chosen = UserDialogs::instance()->askSaveFileName(translate("Export Dialog"),
            translate("Files") + QStringLiteral(" (*.swf);;") + translate("All Files")
                + QStringLiteral(" (*)"),
            SystemInfo::MyDocuments()->FullName() + QStringLiteral("/slideshow.swf"), QStringLiteral(".swf"),
            true);
        if (chosen.isEmpty())
            return;
        const IFileInfoPtr target = FileInfo::create(chosen);
        const QString ext = target->Extension().toLower();
        // The dialog also lists all files, so another extension can get this far; it is turned
        // down before a job starts.
        if (ext != QStringLiteral(".zav") && ext != QStringLiteral(".swf")) {
            ErrorHandler::instance().error(translate("Invalid file extension"));
            return;
        }
        makeFlash(target, imageWidth, imageHeight, openOnFinish);
    } catch (const std::exception& e) {
        reportExportFailure(Exception::messageOf(e));
    }
}

} // namespace tellora
