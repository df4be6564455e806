/*
 * Chooses the file name under which a sound's metadata is saved in its folder. headerTarget gives
 * the actual target, which nextFreeName makes unique, while storedNameFor gives just the name
 * wished for, without looking for a free one. Both keep the current name when fKeepFilenames is
 * set or the title is empty.
 */
#include "sounds/DirectorySoundStore.h"

#include "common/FileInfo.h"
#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"

namespace tellora {

DirectorySoundStore::DirectorySoundStore(bool keepFileNames)
    : fKeepFilenames(keepFileNames)
{
}

IFileInfoPtr DirectorySoundStore::nextFreeName(const IFileInfoPtr& wanted, const IFileInfoPtr& current)
{
    const QString ext = wanted->Extension();
    const QString name = wanted->Name();
    const QString prefix = name.left(name.size() - ext.size());
    const IDirectoryInfoPtr dir = wanted->Directory();
    IFileInfoPtr candidate = wanted;
    // With Title.wma and Title1.wma taken by other sounds, n = 1 is rejected and n = 2 gives
    // Title2.wma. Meeting the sound's own file also ends the search.
    for (int n = 1; candidate->Exists() && !candidate->equals(current); ++n)
        candidate = FileInfo::create(dir, prefix + QString::number(n) + ext);
    return candidate;
}

IFileInfoPtr DirectorySoundStore::headerTarget(const ISoundTrackPtr& sound)
{
    // Unlike storedNameFor, this expects a sound that is not null.
    const IFileInfoPtr current = sound->getClassification();
    if (fKeepFilenames || sound->getTitle().isEmpty())
        return current;
    const IFileInfoPtr named = fileNameFor(sound, current->Directory());
    return named->equals(current) ? current : nextFreeName(named, current);
}

QString DirectorySoundStore::storedNameFor(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr current = sound ? sound->getClassification() : nullptr;
    if (!current)
        return {};
    if (fKeepFilenames || sound->getTitle().isEmpty())
        return current->Name();
    return fileNameFor(sound, current->Directory())->Name();
}

QString DirectorySoundStore::lockedWarning() const
{
    return translate("Error saving header") + QStringLiteral("\r\n")
        + QStringLiteral(
            "If you just listened to this sound track, then please retry your action before playing the "
            "soundtrack (On some computers playback keeps the soundtrack file blocked until the next "
            "sound track is selected).");
}

} // namespace tellora
