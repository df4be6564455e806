#include "sounds/takes/TakeJournal.h"

#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "sounds/takes/TakeRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

std::mutex gDocumentTakesMutex;
std::vector<std::unique_ptr<TakeRecord>> gDocumentTakes;

std::vector<std::unique_ptr<TakeRecord>> takeDocumentTakes()
{
    std::lock_guard lock(gDocumentTakesMutex);
    return std::exchange(gDocumentTakes, {});
}

const QString kEarlierBuildsName = QStringLiteral(".tellora-takes");

// The folders in root, hidden ones too, by name; none when root is no folder of the journal's
// making (a link where it should be leads into folders the journal never made: never read).
QStringList recordsIn(const QString& root)
{
    QStringList records;
    if (!TakeRecord::isJournalRoot(root))
        return records;
    const QDir folder(root);
    for (const QString& name :
        folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        records << folder.filePath(name);
    return records;
}

} // namespace

namespace TakeJournal {

QString takesFolder()
{
    const IDirectoryInfoPtr data = SystemInfo::getSpecialFolder(26);
    const QString folder = (data ? data->FullName() : QDir::homePath()) + QStringLiteral("/Tellora/Takes");
    // Never made through a link: one there is not used (TakeRecord::isJournalRoot).
    TakeRecord::makeJournalRoot(folder);
    return folder;
}

QStringList recordFolders()
{
    return recordsIn(takesFolder());
}

QString earlierBuildsFolderIn(const QString& voiceFolder)
{
    return voiceFolder.isEmpty() ? QString() : voiceFolder + u'/' + kEarlierBuildsName;
}

QStringList earlierBuildsRecordsIn(const QString& voiceFolder)
{
    return voiceFolder.isEmpty() ? QStringList() : recordsIn(earlierBuildsFolderIn(voiceFolder));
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
    // Each record holds its own copy of the take since the take was stored: letting go of it is
    // all that is left to do.
    for (const std::unique_ptr<TakeRecord>& record : takeDocumentTakes())
        qCInfo(lcSoundMgr) << "kept the take of a document for the next start in" << record->folder();
}

void dropStoredTakes()
{
    for (const std::unique_ptr<TakeRecord>& record : takeDocumentTakes())
        record->finish();
}

void takeSavedInDocument(const QString& storedFile)
{
    const QString stored = QDir::cleanPath(storedFile);
    std::vector<std::unique_ptr<TakeRecord>> saved;
    {
        std::lock_guard lock(gDocumentTakesMutex);
        for (auto record = gDocumentTakes.begin(); record != gDocumentTakes.end();)
            if (!stored.isEmpty() && QDir::cleanPath((*record)->note().stored) == stored) {
                saved.push_back(std::move(*record));
                record = gDocumentTakes.erase(record);
            } else {
                ++record;
            }
    }
    for (const std::unique_ptr<TakeRecord>& record : saved)
        record->finish();
}

} // namespace TakeJournal

} // namespace tellora
