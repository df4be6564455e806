#include "sounds/SoundStore.h"

#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/HeldOpenFiles.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"

#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tellora {

namespace {

constexpr qsizetype kMaxTitleChars = 30;

// Asked away from the window's thread: whether another program holds the file, and whether it
// opens for writing, may wait on the file's own file system.
bool canWriteNow(const IFileInfoPtr& file)
{
    bool writable = false;
    held_open::awayFromWindowThread([&] { writable = file->Exists() && !file->isInUse(true, false); });
    return writable;
}

// The system's words for why file cannot be opened for writing when nobody holds it and its
// permissions or its file system refuse it (a recording made read-only, a read-only medium):
// waiting does not help then, and no player is to blame. Empty otherwise.
QString refusedWriteReason(const IFileInfoPtr& file)
{
    if (!file)
        return {};
    int error = 0;
    held_open::awayFromWindowThread([&] {
        if (!file->Exists() || held_open::isHeldOpen(file->FullName()))
            return;
        const int fd
            = ::open(posix_files::nativePath(file->FullName()).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            ::close(fd);
        else
            error = errno;
    });
    if (error != EACCES && error != EPERM && error != EROFS)
        return {};
    return QString::fromLocal8Bit(std::strerror(error));
}

QString safeFileTitle(const QString& title)
{
    static const QString kForbidden = QStringLiteral("\\/:;*?\"<>|");
    QString name = title.left(kMaxTitleChars);
    for (QChar& c : name) {
        if (kForbidden.contains(c))
            c = u' ';
    }
    qsizetype start = 0;
    qsizetype end = name.size();
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20; };
    // A leading point would hide the file from every file list: it goes as blanks do.
    while (start < end && (blankOrControl(name[start]) || name[start] == u'.'))
        ++start;
    while (end > start && blankOrControl(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

} // namespace

IFileInfoPtr SoundStore::classificationOf(const ISoundTrackPtr& sound)
{
    return sound ? sound->getClassification() : nullptr;
}

IFileInfoPtr SoundStore::fileNameFor(const ISoundTrackPtr& sound, const IDirectoryInfoPtr& dir)
{
    QString name = safeFileTitle(sound->getTitle());
    if (name.isEmpty())
        name = translate("Message");
    return FileInfo::create(dir, name + sound->getHeaderEditor()->getZavExtension());
}

void SoundStore::deleteSound(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = classificationOf(sound);
    if (!file || !file->Exists())
        return;
    if (const int error = file->recycle(); error != 0)
        throw EInOutError(trashFailureText(file->FullName(), error));
}

bool SoundStore::exists(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = classificationOf(sound);
    return file && file->Exists();
}

IFileInfoPtr SoundStore::originalOf(const ISoundTrackPtr& sound)
{
    return sound ? sound->getOriginal() : nullptr;
}

bool SoundStore::isWritable(const ISoundTrackPtr& sound, HeldFileWait wait)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file)
        return false;
    if (canWriteNow(file))
        return true;
    SoundMgr* manager = SoundMgr::getLiveInstance();
    if (!manager)
        return false;
    if (const ISoundTrackPtr current = manager->Sound()) {
        if (file->equals(current->getClassification()))
            manager->unblockFile();
    }
    const bool onMainThread
        = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    for (int attempt = 0; attempt < wait.tries; ++attempt) {
        QThread::msleep(static_cast<unsigned long>(wait.intervalMs));
        if (onMainThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (canWriteNow(file))
            return true;
    }
    return false;
}

void SoundStore::saveHeader(const ISoundTrackPtr& sound, bool)
{
    if (sound && !sound->isEmpty()) {
        const IFileInfoPtr file = sound->getClassification();
        if (const QString refused = refusedWriteReason(file); !refused.isEmpty()) {
            ErrorHandler::instance().warn(translate("Error saving header") + QStringLiteral("\r\n")
                + translate("%1 cannot be written: %2.").arg(file->FullName(), refused));
            return;
        }
    }
    if (!isWritable(sound, fHeldFileWait)) {
        reportUnwritable(sound);
        return;
    }
    try {
        sound->getHeaderEditor()->writeHeaderInfo(sound, headerTarget(sound));
        afterHeaderSaved(sound);
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(translate("Error saving header"), ex);
    }
}

IFileInfoPtr SoundStore::headerTarget(const ISoundTrackPtr&)
{
    return nullptr;
}

QString SoundStore::lockedWarning() const
{
    return translate("Error saving header") + QStringLiteral(" (ENotReady)");
}

void SoundStore::reportUnwritable(const ISoundTrackPtr& sound) const
{
    if (!sound || sound->isEmpty())
        return;
    const IFileInfoPtr file = sound->getClassification();
    if (file && !file->Exists())
        ErrorHandler::instance().warn(translate("Error saving header") + QStringLiteral(" (ENotFound)"));
    else
        ErrorHandler::instance().warn(lockedWarning());
}

void SoundStore::afterHeaderSaved(const ISoundTrackPtr& sound)
{
    if (fAfterHeaderSavedListener)
        fAfterHeaderSavedListener(this, sound);
}

QString SoundStore::storedNameFor(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr current = sound ? sound->getClassification() : nullptr;
    if (!current)
        return {};
    const IFileInfoPtr named = headerTarget(sound);
    return named ? named->Name() : current->Name();
}

bool SoundStore::changeClassification(const ISoundTrackPtr& sound, const IFileInfoPtr& newClassification)
{
    if (!sound || !newClassification)
        return false;
    const IFileInfoPtr current = sound->getClassification();
    if (!current || !current->Exists() || newClassification->Exists())
        return false;
    try {
        File2::copyAsRenamed(current->FullName(), newClassification->FullName());
    } catch (const std::exception&) {
        return false;
    }
    sound->setClassification(newClassification);
    current->deleteFile();
    return true;
}

} // namespace tellora
