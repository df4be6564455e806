/*
 * Keeps sound references in one vector, fList, which the methods here change directly. Growth goes
 * in two steps: the vector is changed first, then announceInserted calls the onItemInserted hook,
 * so a derived list finds the new entries already in place. Removing, moving, sorting and
 * replacing entries call no hook. Entries may be null, and the methods that look inside a sound
 * test for that.
 */
#include "sounds/SoundTrackList.h"

#include "common/EListError.h"
#include "common/Exception.h"
#include "sounds/SoundAttachment.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace tellora {

void SoundTrackList::checkIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EListError::outOfBounds(index);
}

// insertedCount() holds the batch size while the hook runs and goes back to 1 afterwards. When
// addAll puts 3 sounds behind 5 others, the hook gets index 5 and reads 3, so it has to cover 5 to
// 7 itself.
void SoundTrackList::announceInserted(int index, int count)
{
    fInsertedCount = count;
    onItemInserted(index, fList[index]);
    fInsertedCount = 1;
}

int SoundTrackList::Add(const ISoundTrackPtr& item)
{
    fList.push_back(item);
    const int index = Count() - 1;
    announceInserted(index, 1);
    return index;
}

int SoundTrackList::addAll(const ISoundTrackList& items, bool clone)
{
    const int count = items.Count();
    if (count == 0)
        return -1;
    const int first = Count();
    for (int i = 0; i < count; ++i) {
        const ISoundTrackPtr s = items.getItem(i);
        // A null entry stays null, as there is nothing to clone. Without clone both lists refer to
        // the same sound.
        fList.push_back(clone && s ? s->clone() : s);
    }
    announceInserted(first, count);
    return first;
}

void SoundTrackList::insertAll(const ISoundTrackList& items, int insertAt)
{
    // Checked before the count, so a wrong position throws even when items is empty. Count()
    // itself is allowed and appends.
    if (insertAt < 0 || insertAt > Count())
        throw Exception(QStringLiteral("Invalid list operation. Index out of range. (385799868) "));
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
        fList.insert(fList.begin() + insertAt + i, items.getItem(i));
    if (count > 0)
        announceInserted(insertAt, count);
}

void SoundTrackList::clear()
{
    fList.clear();
}

void SoundTrackList::CopyTo(std::vector<ISoundTrackPtr>& target, int index) const
{
    if (index < 0)
        throw EListError::outOfBounds(index);
    // Grows target but never shrinks it: 2 entries copied to index 3 of a vector of 4 make it 5
    // long, and slots 0 to 2 keep their values.
    if (static_cast<int>(target.size()) < index + Count())
        target.resize(index + Count());
    std::copy(fList.begin(), fList.end(), target.begin() + index);
}

bool SoundTrackList::Remove(const ISoundTrackPtr& item)
{
    // With duplicates only the first one goes, since IndexOf stops at the first match.
    const int i = IndexOf(item);
    if (i < 0)
        return false;
    RemoveAt(i);
    return true;
}

int SoundTrackList::IndexOf(const ISoundTrackPtr& item) const
{
    auto it = std::find(fList.begin(), fList.end(), item);
    return it == fList.end() ? -1 : static_cast<int>(it - fList.begin());
}

void SoundTrackList::Insert(int index, const ISoundTrackPtr& item)
{
    if (index < 0 || index > Count())
        throw EListError::outOfBounds(index);
    fList.insert(fList.begin() + index, item);
    announceInserted(index, 1);
}

void SoundTrackList::RemoveAt(int index)
{
    checkIndex(index, Count());
    fList.erase(fList.begin() + index);
}

void SoundTrackList::move(int fromPos, int toPos)
{
    // toPos is where the item ends up, counted after its removal: in A B C D, move(0, 2) gives B C
    // A D. Positions outside the list are ignored here, not thrown.
    if (fromPos < 0 || toPos < 0 || fromPos >= Count() || toPos >= Count() || fromPos == toPos)
        return;
    ISoundTrackPtr item = fList[fromPos];
    fList.erase(fList.begin() + fromPos);
    fList.insert(fList.begin() + toPos, item);
}

ISoundTrackPtr SoundTrackList::getItem(int index) const
{
    checkIndex(index, Count());
    return fList[index];
}

void SoundTrackList::sort(SoundListSortOrderEnum sortOrder)
{
    if (sortOrder != slsFilenameASC && sortOrder != slsFileDateDESC)
        throw Exception(
            QStringLiteral("SoundListSortOrder not supported: ") + QString::number(int(sortOrder)));
    // The key of each sound once, so the file system is asked once per sound; sounds without
    // file go last in both orders.
    struct Keyed {
        ISoundTrackPtr sound;
        bool hasFile;
        QString name;
        QDateTime written;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(fList.size());
    for (const ISoundTrackPtr& s : fList) {
        const IFileInfoPtr f = s ? s->getClassification() : nullptr;
        keyed.push_back({ s, f != nullptr, f ? f->Name() : QString(),
            f && sortOrder == slsFileDateDESC ? QFileInfo(f->FullName()).lastModified() : QDateTime() });
    }
    // Stable, so equal names, equal dates and entries without file keep their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(), [sortOrder](const Keyed& a, const Keyed& b) {
        if (a.hasFile != b.hasFile)
            return a.hasFile;
        if (!a.hasFile)
            return false;
        if (sortOrder == slsFilenameASC)
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        return a.written > b.written;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        fList[i] = keyed[i].sound;
}

void SoundTrackList::setItem(int index, const ISoundTrackPtr& item)
{
    checkIndex(index, Count());
    fList[index] = item;
}

void SoundTrackList::flatten(
    std::vector<IFileInfoPtr>& imageFiles, std::vector<IFileInfoPtr>& audioFiles) const
{
    for (const ISoundTrackPtr& s : fList) {
        if (!s)
            continue;
        if (SoundAttachment* a = s->getAttachment())
            for (int i = 0; i < a->getImageCount(); ++i)
                imageFiles.push_back(a->getImage(i));
        // Added even when it is null, so audioFiles grows by one for each sound that is not null.
        audioFiles.push_back(s->getClassification());
    }
}

int SoundTrackList::getImageCount() const
{
    int n = 0;
    for (const ISoundTrackPtr& s : fList)
        if (s && s->getAttachment())
            n += s->getAttachment()->getImageCount();
    return n;
}

void SoundTrackList::onItemInserted(int, const ISoundTrackPtr&) { }

} // namespace tellora
