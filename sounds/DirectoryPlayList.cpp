/*
 * Keeps a list of sound tracks in step with the sound files of one folder. refresh rebuilds the
 * list from the folder, while doRecord, importFile and bulkRecycle change the folder and the list
 * together. doRecord notes the new take and the sound selected before it, and actionFailed uses
 * that pair to undo the take. The methods share the inherited fSelectedIndex, and
 * fIgnoreItemChanges is raised while the list passes through states that listeners should not
 * react to.
 */
#include "sounds/DirectoryPlayList.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace tellora {

namespace {

const char* const kSoundPatterns[] = { "*.wma", "*.mp3", "*.wav" };

} // namespace

DirectoryPlayList::DirectoryPlayList(const IDirectoryInfoPtr& dir, const IFileInfoPtr& toSelect)
{
    fTrayFactoryClassName = QStringLiteral("DirectoryListPageFactory");
    fAutoPlay = false;
    // Both checks come before fDirectory is set, because refresh uses the folder without testing
    // it.
    if (!dir)
        throw EInvalidPointer(translate("Null not allowed"));
    if (!dir->Exists())
        throw EInOutError(translate("Directory not found: %s").replace(QLatin1String("%s"), dir->FullName()));
    fDirectory = dir;
    // With no file asked for, the selection that refresh makes itself is the final one.
    if (!toSelect) {
        refresh();
        return;
    }
    {
        // Filling the list selects its first sound, which would read that sound's header.
        ScopedFlag quiet(fIgnoreItemChanges, true);
        refresh();
    }
    // refresh has already moved the index to the first sound while changes were ignored; going
    // back to -1 lets the selection below start from nothing.
    fSelectedIndex = -1;
    if (selectFile(toSelect) < 0)
        setSelectedIndex(0);
}

DirectoryPlayList::~DirectoryPlayList() = default;

int DirectoryPlayList::refresh()
{
    // Read before clear() empties the list, so that it can be looked up in the new one.
    const ISoundTrackPtr remembered = getSelectedItem();
    clear();
    // The folder listed once, its sounds picked from it.
    QStringList names;
    fDirectory->getFileNames(QStringLiteral("*.*"), names, true);
    names.removeIf([](const QString& name) {
        return std::none_of(std::begin(kSoundPatterns), std::end(kSoundPatterns),
            [&](const char* pattern) { return DirectoryInfo::matchesPattern(name, QLatin1String(pattern)); });
    });
    // Ignoring case puts "a.mp3" before "B.mp3", where a plain comparison would put capitals
    // first. Names that differ only in case count as equal and have no fixed order between them.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    SoundTrackList found;
    SoundTrackFactory* factory = SoundTrackFactory::byName(QStringLiteral("DirectorySoundTrackFactory"));
    for (const QString& name : names)
        found.Add(factory->newSoundTrack(TGlob {}, FileInfo::create(fDirectory, name), nullptr));
    addAll(found, false);
    // A remembered sound that is gone gives way to the first one; in an empty list the index stays
    // -1, which means no selection.
    int index = find(remembered);
    if (index < 0 && Count() > 0)
        index = 0;
    setSelectedIndex(index);
    return fSelectedIndex;
}

int DirectoryPlayList::selectFile(const IFileInfoPtr& value)
{
    for (int i = 0; i < Count(); ++i) {
        // Entries without a sound or without a file are passed over; the first match wins, and
        // without a match the selection is left as it was.
        const IFileInfoPtr f = fList[i] ? fList[i]->getClassification() : nullptr;
        if (f && f->equals(value)) {
            setSelectedIndex(i);
            return i;
        }
    }
    return -1;
}

void DirectoryPlayList::setDirectory(const IDirectoryInfoPtr& value)
{
    // Refused before fDirectory changes, so a failed call leaves the old folder and its list in
    // place.
    if (!value)
        throw Exception(QStringLiteral("Invalid directory. May not be nil"));
    fDirectory = value;
    refresh();
}

void DirectoryPlayList::doRecord(bool append)
{
    if (!fRecordEnabled)
        return;
    SoundMgr& manager = SoundMgr::getInstance();
    // Appending needs a selected sound whose original recording still exists; otherwise nothing
    // happens, and no new take is begun in its place.
    if (append) {
        const ISoundTrackPtr sound = getSelectedItem();
        if (sound && sound->getOriginal() && sound->getOriginal()->Exists())
            manager.doRecord(sound, true);
        return;
    }
    const IFormatMgrPtr formats = getFormatMgr();
    const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("default"));
    const IFileInfoPtr file = fDirectory->nextSequentialFilename(
        translate("message"), formats->audioFormatToZavExtension(format), QString());
    const ISoundTrackPtr sound
        = manager.getTrackFactory()->newSoundTrackForRecording(TGlob {}, file, nullptr);
    formats->initializeFormatInfo(sound, format);
    if (fImageCache && fImageCache->getImageCount() > 0)
        sound->setAttachment(fImageCache->clone());
    sound->setAuthor(AppProps::getDefaultAuthor());
    // Must be read before addAndSelect, which moves the selection to the new take.
    fSelectedBeforeTake = getSelectedItem();
    fTakeSound = sound;
    // The take enters the list before recording starts, because actionFailed works on the selected
    // item and has to find it there.
    addAndSelect(sound);
    manager.doRecord(sound, false);
}

DragDropResultType DirectoryPlayList::importFile(const IFileInfoPtr& soundFile)
{
    // Refused before the copy, so that nothing the playlist cannot show lands in the folder.
    if (!SoundTrack::isValidSoundFile(soundFile))
        return ddFileNotSupported;
    const QString name = soundFile->Name();
    const QString ext = soundFile->Extension();
    // The extension includes its dot: "note.mp3" has 8 - 4 = 4 characters left, "note", and the
    // free name is built from that and ".mp3".
    const QString base = name.left(name.size() - ext.size());
    const IFileInfoPtr target = fDirectory->nextSequentialFilename(base, ext, QString());
    File2::copy(soundFile->FullName(), target->FullName(), false);
    // The base class receives the copy, so the new entry refers to the file in this folder and not
    // to the one that was dropped.
    return AbstractPlaylist::importFile(target);
}

void DirectoryPlayList::actionFailed(ActionType action)
{
    const ISoundTrackPtr sound = getSelectedItem();
    if (!sound)
        return;
    // The selection may have moved on since the recording began: a sound that holds a recording
    // is never deleted here.
    if (action == atRecord && sound->isEmpty() && sound->getStore())
        sound->getStore()->deleteSound(sound);
    // Kept apart because fSelectedIndex may be changed below before the removal takes place.
    const int removed = fSelectedIndex;
    int back = -1;
    if (action == atRecord && sound == fTakeSound) {
        // Negative when the earlier sound is no longer listed; the take is then simply removed and
        // RemoveAt settles the selection.
        back = find(fSelectedBeforeTake);
        // The pair serves for one failure only, so a later failure does not return to an outdated
        // selection.
        fTakeSound = nullptr;
        fSelectedBeforeTake = nullptr;
    }
    if (back < 0) {
        RemoveAt(removed);
        return;
    }
    // The sound from before the take is selected where it stands once the take is out, so that
    // the removal neither reads nor announces a neighbour on the way.
    fSelectedIndex = back > removed ? back - 1 : back;
    // With the take at 2 and the earlier sound at 3, the new index is 2 as well, so RemoveAt
    // itself announces the change. In the other cases the event has to be fired here, which keeps
    // it to one.
    const bool announcedByRemoval = fSelectedIndex == removed;
    RemoveAt(removed);
    if (!announcedByRemoval)
        fireSelectedItemChange();
}

SoundImageAttachment* DirectoryPlayList::getImageCache()
{
    // The playlist keeps ownership of the returned object; while the cache is disabled callers get
    // null even if images are still held.
    return fImageCacheEnabled ? fImageCache.get() : nullptr;
}

void DirectoryPlayList::updateImageCache(SoundAttachment* attach)
{
    if (!fImageCacheEnabled || !fImageCache)
        return;
    // Deleting from the end keeps the remaining indexes valid. A null attachment therefore just
    // empties the cache.
    for (int i = fImageCache->getImageCount() - 1; i >= 0; --i)
        fImageCache->deleteImage(i);
    if (attach)
        for (int i = 0; i < attach->getImageCount(); ++i)
            fImageCache->addImage(attach->getImage(i));
}

void DirectoryPlayList::setImageCacheEnabled(bool value)
{
    // Created on the first enabling and kept when disabled, so its images are there again when it
    // is switched back on.
    if (value && !fImageCache)
        fImageCache = std::make_unique<SoundImageAttachment>();
    fImageCacheEnabled = value;
}

void DirectoryPlayList::bulkRecycle(const ISoundTrackList& sounds)
{
    int selected = fSelectedIndex;
    bool removed = false;
    QStringList failures;
    {
        ScopedFlag ignoring(fIgnoreItemChanges, true);
        for (int i = 0; i < sounds.Count(); ++i) {
            const ISoundTrackPtr sound = sounds.getItem(i);
            // Looked up anew for each sound, since earlier removals shift the positions; a sound
            // listed twice in the request is not found the second time unless the playlist holds
            // it twice.
            const int j = IndexOf(sound);
            if (j < 0)
                continue;
            // The file goes first: a sound whose file stays in the folder stays in the list.
            if (const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
                file && file->Exists()) {
                if (const int error = file->recycle(); error != 0) {
                    failures << trashFailureText(file->FullName(), error);
                    continue;
                }
            }
            // With 4 selected, removing 1 gives 3, the same sound at its new place; removing 4
            // itself also gives 3, the sound before it.
            if (selected >= j)
                --selected;
            RemoveAt(j);
            removed = true;
        }
    }
    if (removed) {
        // Reached when the first sound was selected and removed: the index fell to -1 and returns
        // to 0 if anything is left. For an empty list the line below yields -1.
        if (selected < 0 && Count() > 0)
            selected = 0;
        fSelectedIndex = std::min(selected, Count() - 1);
        // The flag's scope has ended by now, so these events are fired with the final list and
        // index in place.
        fireContentChange();
        fireSelectedItemChange();
    }
    if (!failures.isEmpty())
        ErrorHandler::instance().error(failures.join(QStringLiteral("\n")));
}

} // namespace tellora
