/*
 * Manages one take's folder on disk: a JSON note, a lock file and the working files. begin makes
 * the folder and adopt takes over an existing one; both hand the locked descriptor to the new
 * record, which owns it from then on. The lock tells other processes that the take is still in
 * use. Destroying a record only unlocks the folder, while finish deletes it first, so a caller
 * must call finish once the audio is no longer needed there.
 */
#include "sounds/TakeRecord.h"

#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "sounds/TakeJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

const QString kNoteName = QStringLiteral("take.json");
const QString kLockName = QStringLiteral("lock");

const char* stateName(TakeNote::State state)
{
    switch (state) {
    case TakeNote::State::Running:
        return "running";
    case TakeNote::State::NotStored:
        return "not-stored";
    case TakeNote::State::InUnsavedDocument:
        return "in-unsaved-document";
    }
    return "running";
}

// An open lock file, locked exclusively without waiting; -1 when another process holds it or it
// cannot be opened.
int lockExclusively(const QString& path)
{
    const int fd
        = ::open(posix_files::nativePath(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // The lock belongs to this open descriptor and lasts until it is closed, also when the process
    // is killed. A second open of the same file is refused even within one process, so a folder
    // cannot have two live records.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every file of the folder (never following a link) and the folder itself.
void removeFolder(const QString& folder)
{
    const QByteArray native = posix_files::nativePath(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and fd stays
    // usable for unlinkat.
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        while (const dirent* entry = ::readdir(dir)) {
            // Flag 0 removes files but no directories: a subfolder would stay, and the rmdir below
            // would then fail.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::close(fd);
    ::rmdir(native.constData());
}

bool writeNote(const QString& folder, const TakeNote& note)
{
    return posix_files::replaceContent(folder + u'/' + kNoteName, note.toJson(), nullptr);
}

} // namespace

QByteArray TakeNote::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("state"), QString::fromLatin1(stateName(state)));
    o.insert(QStringLiteral("program"), program);
    o.insert(QStringLiteral("stored"), stored);
    o.insert(QStringLiteral("storedMadeByTake"), storedMadeByTake);
    o.insert(QStringLiteral("capture"), capture);
    o.insert(QStringLiteral("kept"), kept);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("started"), started.toString(Qt::ISODate));
    return QJsonDocument(o).toJson();
}

std::optional<TakeNote> TakeNote::fromJson(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    TakeNote note;
    const QString state = o.value(QStringLiteral("state")).toString();
    // An unknown or missing state leaves the default Running, and other missing keys give empty
    // values. So "{}" is a valid note of a running take, while "[]" or cut-off JSON gives nullopt.
    for (const State s : { State::Running, State::NotStored, State::InUnsavedDocument })
        if (state == QLatin1String(stateName(s)))
            note.state = s;
    note.program = o.value(QStringLiteral("program")).toString();
    note.stored = o.value(QStringLiteral("stored")).toString();
    note.storedMadeByTake = o.value(QStringLiteral("storedMadeByTake")).toBool();
    note.capture = o.value(QStringLiteral("capture")).toString();
    note.kept = o.value(QStringLiteral("kept")).toString();
    note.title = o.value(QStringLiteral("title")).toString();
    note.started = QDateTime::fromString(o.value(QStringLiteral("started")).toString(), Qt::ISODate);
    return note;
}

TakeRecord::TakeRecord(QString folder, int lockFd, TakeNote note)
    : fFolder(std::move(folder))
    , fLock(lockFd)
    , fNote(std::move(note))
{
}

TakeRecord::~TakeRecord()
{
    if (fLock >= 0)
        ::close(fLock);
}

std::unique_ptr<TakeRecord> TakeRecord::begin(const TakeNote& note)
{
    const QString takes = TakeJournal::takesFolder();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stamp + u'-' + QString::number(QCoreApplication::applicationPid()) + u'-'
            + QString::number(QRandomGenerator::global()->bounded(1000000));
        // Made under a hidden name and renamed once locked and noted, so that a start recovering
        // takes at this moment never finds it half made.
        const QString making = takes + QStringLiteral("/.") + name;
        // Only a name already in use is worth another attempt with a new random number; a
        // different error, such as a read-only disk, would come back each time and leads straight
        // to the exception.
        if (::mkdir(posix_files::nativePath(making).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const int lock = lockExclusively(making + u'/' + kLockName);
        const QString folder = takes + u'/' + name;
        // The lock is taken before the rename and stays valid through it, since it hangs on the
        // open file and not on the path. The folder is therefore already locked when it appears
        // under its visible name.
        if (lock < 0 || !writeNote(making, note)
            || ::rename(
                   posix_files::nativePath(making).constData(), posix_files::nativePath(folder).constData())
                != 0) {
            if (lock >= 0)
                ::close(lock);
            removeFolder(making);
            break;
        }
        return std::unique_ptr<TakeRecord>(new TakeRecord(folder, lock, note));
    }
    throw EInOutError(translate("Cannot write the note of the recording in ") + takes);
}

std::unique_ptr<TakeRecord> TakeRecord::adopt(const QString& folder)
{
    // Locked before the note is read, so that no live owner can be rewriting it meanwhile.
    const int lock = lockExclusively(folder + u'/' + kLockName);
    if (lock < 0)
        return nullptr;
    QFile file(folder + u'/' + kNoteName);
    std::optional<TakeNote> note;
    // A note longer than 64 KiB is cut here, which leaves incomplete JSON, and the folder is not
    // adopted.
    if (file.open(QIODevice::ReadOnly))
        note = TakeNote::fromJson(file.read(64 * 1024));
    if (!note) {
        ::close(lock);
        return nullptr;
    }
    return std::unique_ptr<TakeRecord>(new TakeRecord(folder, lock, *note));
}

bool TakeRecord::update(const TakeNote& note)
{
    if (!writeNote(fFolder, note)) {
        qCWarning(lcSoundMgr) << "cannot update the note of the take in" << fFolder;
        return false;
    }
    // Changed only after the write succeeded, so note() keeps matching the file on disk.
    fNote = note;
    return true;
}

IFileInfoPtr TakeRecord::newWorkingFile(const QString& stem, const QString& extension)
{
    QString name = stem + extension;
    // Tries "a.wav", then "a.1.wav" up to "a.1000.wav". errno must still be that of
    // createExclusive when it is tested, so nothing may be called in between.
    for (int n = 1; !posix_files::createExclusive(fFolder + u'/' + name); ++n) {
        if (errno != EEXIST || n > 1000)
            throw EInOutError(translate("Cannot create a working file in ") + fFolder);
        name = stem + u'.' + QString::number(n) + extension;
    }
    return FileInfo::create(fFolder + u'/' + name);
}

bool TakeRecord::holds(const IFileInfoPtr& file) const
{
    // Compares paths as text without resolving links, and looks at the direct parent only: a file
    // in a subfolder is not held.
    return file && QFileInfo(file->FullName()).absolutePath() == QFileInfo(fFolder).absoluteFilePath();
}

void TakeRecord::finish()
{
    // Deleted while still locked; unlocking first would let another process adopt a folder that is
    // being emptied.
    removeFolder(fFolder);
    if (fLock >= 0)
        ::close(fLock);
    // Keeps the destructor from closing the descriptor number again, which may by then belong to
    // another file.
    fLock = -1;
}

} // namespace tellora
