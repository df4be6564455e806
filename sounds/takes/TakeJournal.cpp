#include "sounds/takes/TakeJournal.h"

#include "common/AppProps.h"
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

const QString kFallbackName = QStringLiteral(".tellora-takes");

} // namespace

namespace TakeJournal {

QString takesFolder()
{
    const IDirectoryInfoPtr data = SystemInfo::getSpecialFolder(26);
    const QString folder = (data ? data->FullName() : QDir::homePath()) + QStringLiteral("/Tellora/Takes");
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString fallbackFolderIn(const QString& voiceFolder)
{
    return voiceFolder.isEmpty() ? QString() : voiceFolder + u'/' + kFallbackName;
}

QStringList roots()
{
    QStringList folders { takesFolder() };
    if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory())
        folders << fallbackFolderIn(voice->FullName());
    return folders;
}

QStringList recordFolders(const QStringList& roots)
{
    QStringList records;
    for (const QString& root : roots) {
        // A link where the journal's folder should be (left by a sync tool, or by another user of
        // a shared voice folder) leads into folders the journal never made: never read.
        if (!TakeRecord::isJournalRoot(root))
            continue;
        const QDir folder(root);
        for (const QString& name : folder.entryList(
                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
            const QString path = folder.filePath(name);
            if (!name.startsWith(u'.')) {
                records << path;
                continue;
            }
            // Being made or removed when its program ended: its take never was anywhere else than
            // in place. One whose lock is held is still being made or removed by a live program;
            // one the journal did not make is not adopted.
            if (std::unique_ptr<TakeRecord> leftover = TakeRecord::adopt(path)) {
                qCInfo(lcSoundMgr) << "removing a record left half made or half removed:" << path;
                leftover->finish();
            }
        }
        // An empty fallback folder of a voice-message folder goes with its last record.
        if (QFileInfo(root).fileName() == kFallbackName)
            QDir().rmdir(root);
    }
    return records;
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
