#include "sounds/TakeJournal.h"

#include "common/AppProps.h"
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

struct TakeInDocument {
    QString file;
    QString title;
};

std::mutex gDocumentTakesMutex;
std::vector<TakeInDocument> gDocumentTakes;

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

void rememberTakeInDocument(const IFileInfoPtr& file, const QString& title)
{
    if (!file)
        return;
    std::lock_guard lock(gDocumentTakesMutex);
    gDocumentTakes.push_back({ file->FullName(), title });
}

void keepStoredTakesForNextStart()
{
    std::vector<TakeInDocument> takes;
    {
        std::lock_guard lock(gDocumentTakesMutex);
        takes.swap(gDocumentTakes);
    }
    for (const TakeInDocument& take : takes) {
        const QFileInfo info(take.file);
        if (!info.isFile() || info.size() == 0)
            continue;
        TakeNote note;
        note.state = TakeNote::State::InUnsavedDocument;
        if (const AppProps* props = AppProps::getInstance())
            note.program = props->ModuleName();
        note.stored = take.file;
        note.title = take.title;
        note.started = QDateTime::currentDateTime();
        try {
            const std::unique_ptr<TakeRecord> record = TakeRecord::begin(note);
            // The office program's working folder is emptied when it quits: the take goes along
            // into its record.
            const IFileInfoPtr copy = record->newWorkingFile(info.completeBaseName(), u'.' + info.suffix());
            QString error;
            if (!posix_files::copyFile(take.file, copy->FullName(), true, &error)) {
                qCWarning(lcSoundMgr) << "cannot keep the take" << take.file << ":" << error;
                record->finish();
                continue;
            }
            note.kept = copy->FullName();
            record->update(note);
            qCInfo(lcSoundMgr) << "kept the take" << take.file << "for the next start in" << record->folder();
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "cannot keep the take" << take.file << ":" << ex.what();
        }
    }
}

} // namespace TakeJournal

} // namespace tellora
