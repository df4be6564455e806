/*
 * Holds the records of takes stored into documents in one process-wide list until the office
 * program ends. holdTakeInDocument fills the list; keepStoredTakesForNextStart and dropStoredTakes
 * both empty it, so whichever runs first decides what becomes of those records and the other finds
 * nothing. The list is guarded by a mutex.
 */
#include "sounds/TakeJournal.h"

#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "sounds/TakeRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

std::mutex gDocumentTakesMutex;
std::vector<std::unique_ptr<TakeRecord>> gDocumentTakes;

std::vector<std::unique_ptr<TakeRecord>> takeDocumentTakes()
{
    std::lock_guard lock(gDocumentTakesMutex);
    // The list is swapped for an empty one under the lock, so the callers copy and delete files
    // without holding the mutex.
    return std::exchange(gDocumentTakes, {});
}

} // namespace

namespace TakeJournal {

QString takesFolder()
{
    const IDirectoryInfoPtr data = SystemInfo::getSpecialFolder(26);
    const QString folder = (data ? data->FullName() : QDir::homePath()) + QStringLiteral("/Tellora/Takes");
    // Narrowed to the owner only when the folder is made here; an existing one keeps its
    // permissions.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void holdTakeInDocument(std::unique_ptr<TakeRecord> record)
{
    if (!record)
        return;
    std::lock_guard lock(gDocumentTakesMutex);
    gDocumentTakes.push_back(std::move(record));
}

void keepStoredTakesForNextStart()
{
    for (const std::unique_ptr<TakeRecord>& record : takeDocumentTakes()) {
        TakeNote note = record->note();
        const QFileInfo stored(note.kept);
        // Without audio at the stored path there is nothing to recover, so the record's folder
        // goes as well.
        if (!stored.isFile() || stored.size() == 0) {
            record->finish();
            continue;
        }
        try {
            // The office program's working folder is emptied when it quits: the take goes along
            // into its record, which is let go of when this ends.
            const IFileInfoPtr copy
                = record->newWorkingFile(stored.completeBaseName(), u'.' + stored.suffix());
            QString error;
            if (!posix_files::copyFile(stored.filePath(), copy->FullName(), true, &error)) {
                qCWarning(lcSoundMgr) << "the take" << stored.filePath() << "stays where it is:" << error;
                continue;
            }
            // Named only once the copy has succeeded, so the note does not point to a failed copy.
            note.kept = copy->FullName();
            record->update(note);
            qCInfo(lcSoundMgr) << "kept the take" << stored.filePath() << "for the next start in"
                               << record->folder();
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "the take" << stored.filePath() << "stays where it is:" << ex.what();
        }
    }
}

void dropStoredTakes()
{
    for (const std::unique_ptr<TakeRecord>& record : takeDocumentTakes())
        record->finish();
}

} // namespace TakeJournal

} // namespace tellora
