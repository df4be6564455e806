#include "sounds/takes/TakeRecord.h"

#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/InProgressFile.h"
#include "sounds/takes/TakeLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

const QString kNoteName = QStringLiteral("take.json");
const QString kLockName = QStringLiteral("lock");
// A record whose removal began is renamed to this prefix and its name.
const QString kLeavingPrefix = QStringLiteral(".done-");
// Written when the journal makes a record, before anything else of the take: a folder without it
// is none of the journal's, whatever it holds. It names the machine the record was made on, so
// that a start on another machine sharing the home (a network home) leaves it alone.
const QString kOriginName = QStringLiteral("origin");
// Room the record keeps for its note: made with the record, given up the first time the note
// cannot be written for want of room (the journal's disk filled while the take ran), so that the
// note still says where the take went at its end. A note is rewritten through a copy renamed over
// it: each writing takes back the room of the one it replaces, and this much lasts.
const QString kRoomName = QStringLiteral("room");
constexpr qsizetype kRoomForTheNote = 64 * 1024;
// What the suite's machine id is made from: the key names the suite, the machine's id is hashed
// under it.
const QByteArray kOriginApplication = QByteArrayLiteral("Brellion Tellora take journal origin");

// The machine's id (/etc/machine-id); empty when there is none.
QByteArray rawMachineId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/etc/machine-id"));
        return file.open(QIODevice::ReadOnly) ? file.read(128).trimmed() : QByteArray();
    }();
    return id;
}

// An origin names a machine in a line; anything longer is no origin of ours.
constexpr off_t kMaxOriginBytes = 256;
// A note of ours is a few hundred bytes; anything far larger is no note.
constexpr off_t kMaxNoteBytes = 64 * 1024;

// Closes on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// An open lock file of the folder open as dir, locked exclusively without waiting; -1 when
// another process holds it, or when it is no regular file of ours (a link, a pipe).
int lockExclusively(int dir)
{
    return TakeLock::hold(dir, kLockName.toLatin1().constData(), false);
}

// The folder, opened without following a link, when it is a folder of this user's.
int openOwnFolder(const QString& folder)
{
    Fd dir { platform::files::calls::open(
        posix_files::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    struct stat st { };
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || st.st_uid != ::geteuid())
        return -1;
    return dir.release();
}

// The note of the folder open as dir, read as outside input: only a regular file (a pipe or a
// device would hold the reader up) of a bounded size, opened without waiting and without
// following a link.
// A note that is there but cannot be read now (an input/output error, a refusal) sets *error:
// what it says is not known, which is not the same as a record without a note.
std::optional<TakeNote> readNote(int dir, const QString& folder, int* error = nullptr)
{
    Fd file { platform::files::calls::openAt(
        dir, kNoteName.toLatin1().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY) };
    if (file.fd < 0 && error && errno != ENOENT && errno != ELOOP && errno != ENXIO && errno != ENODEV)
        *error = errno;
    struct stat st { };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxNoteBytes)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(st.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && error) {
            *error = errno;
            return std::nullopt;
        }
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return TakeNote::fromJson(bytes, folder);
}

// What the origin of the folder open as dir says, read as the note is; nothing when there is no
// origin there.
std::optional<QByteArray> readOrigin(int dir)
{
    Fd file { platform::files::calls::openAt(
        dir, kOriginName.toLatin1().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY) };
    struct stat st { };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxOriginBytes)
        return std::nullopt;
    QByteArray bytes(kMaxOriginBytes, '\0');
    const ssize_t n = ::read(file.fd, bytes.data(), static_cast<size_t>(bytes.size()));
    if (n < 0)
        return std::nullopt;
    bytes.truncate(n);
    return bytes.trimmed();
}

// Whether the folder open as dir is a record as builds before the origin left it: made by
// makeRecordIn for this user only, with its lock and its note, and no origin at all. A folder of
// the user's that merely looks like one (a note copied in without a lock, a folder others may
// read) is none.
bool isOlderBuildsRecord(int dir, const QString& folder)
{
    struct stat self { };
    struct stat lock { };
    struct stat origin { };
    return ::fstat(dir, &self) == 0 && (self.st_mode & 077) == 0
        && ::fstatat(dir, kLockName.toLatin1().constData(), &lock, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(lock.st_mode)
        && ::fstatat(dir, kOriginName.toLatin1().constData(), &origin, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT && readNote(dir, folder).has_value();
}

// Whether an origin is one the journal writes: this machine's or another's id for the suite, its
// host name, or the raw machine id earlier builds wrote. Anything else is no record of the
// journal's.
bool isJournalOrigin(const std::optional<QByteArray>& origin)
{
    static const QRegularExpression shape(QStringLiteral("^(app:[0-9a-f]{32}|host:.+|[0-9a-f]{32})$"));
    return origin && !origin->contains('\n') && shape.match(QString::fromLatin1(*origin)).hasMatch();
}

// Whether nothing in the folder open as dir (its own entries, never following a link) changed for
// quiet: the take it holds no longer grows.
bool quietFor(int dir, std::chrono::seconds quiet)
{
    const auto changedLately = [&](const struct stat& st) {
        return static_cast<qint64>(st.st_mtim.tv_sec) > QDateTime::currentSecsSinceEpoch() - quiet.count();
    };
    struct stat st { };
    if (::fstat(dir, &st) != 0 || changedLately(st))
        return false;
    for (const std::string& name : platform::files::namesIn(dir))
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || changedLately(st))
            return false;
    return true;
}

// The origin of a record made now, written and synced before the record is named.
bool writeOrigin(int dir)
{
    Fd file { platform::files::calls::openAt(dir, kOriginName.toLatin1().constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600) };
    if (file.fd < 0)
        return false;
    const QByteArray line = TakeRecord::thisMachine() + '\n';
    return platform::files::calls::write(file.fd, line.constData(), static_cast<size_t>(line.size()))
        == line.size()
        && platform::files::calls::fsync(file.fd) == 0;
}

// The room of the folder open as dir kept for its note; a record without it works all the same.
void keepRoomForTheNote(int dir)
{
    Fd file { platform::files::calls::openAt(dir, kRoomName.toLatin1().constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600) };
    if (file.fd < 0)
        return;
    // Written, not only allocated: a file system without allocation (FAT through FUSE) keeps it too.
    const QByteArray zeros(kRoomForTheNote, '\0');
    if (!posix_files::writeAll(file.fd, zeros.constData(), static_cast<size_t>(zeros.size())))
        platform::files::calls::unlinkAt(dir, kRoomName.toLatin1().constData(), 0);
}

// The folder at path with those above it that are missing, each made as QDir::mkpath makes it
// (a folder already there, or made meanwhile by another process, will do).
bool makePath(const QByteArray& path)
{
    const auto isFolder = [&] {
        struct stat st { };
        return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (platform::files::calls::mkdir(path.constData(), 0777) == 0 || errno == EISDIR)
        return true;
    if (errno == EEXIST || errno == EROFS)
        return isFolder();
    const qsizetype slash = path.lastIndexOf('/');
    if (errno != ENOENT || slash < 1 || !makePath(path.left(slash)))
        return false;
    return platform::files::calls::mkdir(path.constData(), 0777) == 0 || (errno == EEXIST && isFolder());
}

bool makePath(const QString& path)
{
    return makePath(posix_files::nativePath(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
}

// Everything in the folder open as dir, never following a link: the take's files first, then its
// note, then its lock and its origin, each only once everything before went, so that a removal cut
// short (a kill, a refused unlink) leaves a folder the next start still knows as a record of the
// journal's, whose note still says where its take went while any of its sound is left, and
// finishes removing. Whether everything went.
bool removeInside(int dir)
{
    std::vector<std::string> names = platform::files::namesIn(dir);
    const auto rank = [](const std::string& name) {
        return name == kOriginName.toStdString() ? 3
            : name == kLockName.toStdString()    ? 2
            : name == kNoteName.toStdString()    ? 1
                                                 : 0;
    };
    std::stable_sort(names.begin(), names.end(),
        [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    bool removed = true;
    for (const std::string& name : names) {
        if (!removed && rank(name) > 0)
            return false;
        if (platform::files::calls::unlinkAt(dir, name.c_str(), 0) == 0)
            continue;
        if (errno != EISDIR) {
            removed = removed && errno == ENOENT;
            continue;
        }
        Fd sub { platform::files::calls::openAt(
            dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
        const bool inside = sub.fd >= 0 && removeInside(sub.fd);
        removed = inside && platform::files::calls::unlinkAt(dir, name.c_str(), AT_REMOVEDIR) == 0 && removed;
    }
    return removed;
}

// The folder and everything in it, never following a link. A start that opened the record before
// it was renamed out of sight may still make its lock file in it while it goes (it then finds the
// record gone and lets go): the folder is emptied again, a few times.
void removeFolder(const QString& folder)
{
    const QByteArray native = posix_files::nativePath(folder);
    Fd dir { platform::files::calls::open(
        native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    if (dir.fd < 0)
        return;
    for (int attempt = 0; attempt < 3; ++attempt)
        if (!removeInside(dir.fd) || platform::files::calls::rmdir(native.constData()) == 0
            || errno != ENOTEMPTY)
            return;
}

// Gives back the lock a start took on a record that was removed meanwhile: the lock file it made
// goes (when its name still denotes the file held), so that nothing of the start's is left in the
// removed record's folder.
void giveBackLock(int dir, int lock)
{
    struct stat held { };
    struct stat named { };
    if (::fstat(lock, &held) == 0
        && ::fstatat(dir, kLockName.toLatin1().constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        platform::files::calls::unlinkAt(dir, kLockName.toLatin1().constData(), 0);
    ::close(lock);
}

bool writeNote(const QString& folder, const TakeNote& note)
{
    return posix_files::replaceContent(folder + u'/' + kNoteName, note.toJson(), nullptr);
}

QString uniqueName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-'
        + QString::number(QCoreApplication::applicationPid()) + u'-'
        + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
}

// Whether the named record folder holds what makes it a record of the journal's, as it was made:
// the lock the process holds (the same file), this machine's origin and a note that reads. A file
// system that drops a renamed folder's files (FAT through fusefat) leaves it empty.
bool isWholeRecord(const QString& folder, int lockFd)
{
    Fd dir { openOwnFolder(folder) };
    struct stat held { };
    struct stat named { };
    return dir.fd >= 0 && ::fstat(lockFd, &held) == 0
        && ::fstatat(dir.fd, kLockName.toLatin1().constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_ino == named.st_ino && held.st_dev == named.st_dev
        && readOrigin(dir.fd) == TakeRecord::thisMachine() && readNote(dir.fd, folder).has_value();
}

// The named record lost its files at its rename: its lock, origin and note are made again where it
// is now, and the new lock taken. The new lock, or -1 when the record cannot be made whole there.
int makeWholeAgain(const QString& folder, const TakeNote& note)
{
    Fd dir { openOwnFolder(folder) };
    if (dir.fd < 0)
        return -1;
    Fd lock { lockExclusively(dir.fd) };
    if (lock.fd < 0 || !writeOrigin(dir.fd) || !writeNote(folder, note) || !isWholeRecord(folder, lock.fd))
        return -1;
    return lock.release();
}

// A new record in root: made under a hidden name, locked, given its note, then renamed into
// sight, so that no start ever adopts a record half made. Its lock, or -1 with why when root takes
// none.
int makeRecordIn(const QString& root, const TakeNote& note, QString& folder, QString& why)
{
    const auto fail = [&](int error) {
        why = QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
        return -1;
    };
    if (!TakeRecord::makeJournalRoot(root)) {
        why = translate("it is a link to another folder, or no folder of this user's");
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = uniqueName();
        const QString making = root + QStringLiteral("/.") + name;
        if (platform::files::calls::mkdir(posix_files::nativePath(making).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        Fd dir { openOwnFolder(making) };
        int lock = dir.fd >= 0 ? lockExclusively(dir.fd) : -1;
        folder = root + u'/' + name;
        const bool made = lock >= 0 && writeOrigin(dir.fd) && writeNote(making, note);
        if (made)
            keepRoomForTheNote(dir.fd);
        if (made
            && platform::files::calls::rename(
                   posix_files::nativePath(making).constData(), posix_files::nativePath(folder).constData())
                == 0) {
            if (!isWholeRecord(folder, lock)) {
                // Its files went with the rename (a FAT stick through fusefat does that): made again
                // under its name, or the record is no record and the take runs without one.
                qCWarning(lcSoundMgr) << "the record" << folder << "lost its files when it was named";
                const int whole = makeWholeAgain(folder, note);
                ::close(lock);
                lock = whole;
                if (lock < 0) {
                    removeFolder(folder);
                    why = translate("its file system loses the files of a folder that is renamed");
                    return -1;
                }
            }
            // The record's name reaches the disk before the take's first byte: after a power cut a
            // record is found under its name, not as a hidden one being made.
            posix_files::syncFolderOf(folder);
            return lock;
        }
        const int error = errno;
        if (lock >= 0)
            ::close(lock);
        removeFolder(making);
        return fail(error);
    }
    return fail(EEXIST);
}

} // namespace

TakeRecord::TakeRecord(QString folder, int lockFd, TakeNote note, bool noteWasRead)
    : fFolder(std::move(folder))
    , fLock(lockFd)
    , fNote(std::move(note))
    , fNoteWasRead(noteWasRead)
{
}

TakeRecord::~TakeRecord()
{
    if (fLock >= 0)
        ::close(fLock);
}

std::unique_ptr<TakeRecord> TakeRecord::begin(const TakeNote& note, const QString& root)
{
    QString folder;
    QString why;
    if (const int lock = makeRecordIn(root, note, folder, why); lock >= 0)
        return std::unique_ptr<TakeRecord>(new TakeRecord(folder, lock, note, true));
    qCWarning(lcSoundMgr) << "no record of the take in" << root << ":" << why;
    throw EInOutError(
        translate("Cannot write the note of the recording in ") + root + QStringLiteral(": ") + why);
}

std::unique_ptr<TakeRecord> TakeRecord::adopt(
    const QString& folder, std::optional<std::chrono::seconds> anotherMachineQuietFor)
{
    Fd dir { openOwnFolder(folder) };
    if (dir.fd < 0)
        return nullptr;
    // Only a folder the journal made on this machine, or made on another one and quiet for long
    // when the caller asks for those: anything else (a folder of the user's, a record another
    // machine may still write in a shared home) is left as it is.
    const std::optional<QByteArray> origin = readOrigin(dir.fd);
    if (!isThisMachine(origin) && !isOlderBuildsRecord(dir.fd, folder)
        && !(anotherMachineQuietFor && isJournalOrigin(origin) && quietFor(dir.fd, *anotherMachineQuietFor)))
        return nullptr;
    const int lock = lockExclusively(dir.fd);
    if (lock < 0)
        return nullptr;
    // Taken by a start that finished it meanwhile: the folder was renamed away.
    struct stat held { };
    struct stat named { };
    if (::fstat(dir.fd, &held) != 0 || ::lstat(posix_files::nativePath(folder).constData(), &named) != 0
        || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        giveBackLock(dir.fd, lock);
        return nullptr;
    }
    int noteError = 0;
    std::optional<TakeNote> note = readNote(dir.fd, folder, &noteError);
    const bool read = note.has_value();
    if (!read && noteError != 0) {
        // Which of its files is the take only the note says: nothing is guessed, the record waits.
        qCWarning(lcSoundMgr) << "the note of the take in" << folder
                              << "cannot be read now:" << std::strerror(noteError)
                              << "; the take stays for the next start";
        auto record = std::unique_ptr<TakeRecord>(new TakeRecord(folder, lock, TakeNote {}, false));
        record->fNoteError = noteError;
        return record;
    }
    if (!read) {
        qCWarning(lcSoundMgr) << "the note of the take in" << folder
                              << "cannot be read; its files are recovered";
        // Whatever stands under the note's name (a pipe, a folder) gives way to the note the
        // recovery writes.
        struct stat st { };
        if (::fstatat(dir.fd, kNoteName.toLatin1().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                Fd sub { platform::files::calls::openAt(dir.fd, kNoteName.toLatin1().constData(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
                if (sub.fd >= 0)
                    removeInside(sub.fd);
                platform::files::calls::unlinkAt(dir.fd, kNoteName.toLatin1().constData(), AT_REMOVEDIR);
            } else {
                platform::files::calls::unlinkAt(dir.fd, kNoteName.toLatin1().constData(), 0);
            }
        }
    }
    return std::unique_ptr<TakeRecord>(new TakeRecord(folder, lock, note.value_or(TakeNote {}), read));
}

QByteArray TakeRecord::thisMachine()
{
    // The machine's id is not written anywhere as it is (machine-id(5)): the suite's own id is made
    // from it as a keyed hash of the suite's name, which tells one machine from another and gives
    // nothing of the id away.
    static const QByteArray machine = [] {
        const QByteArray id = rawMachineId();
        if (id.isEmpty())
            return QByteArray("host:") + QSysInfo::machineHostName().toUtf8().left(kMaxOriginBytes / 2);
        return QByteArray("app:")
            + QMessageAuthenticationCode::hash(kOriginApplication, id, QCryptographicHash::Sha256)
                  .toHex()
                  .left(32);
    }();
    return machine;
}

bool TakeRecord::isAnotherMachines(const QString& folder)
{
    Fd dir { openOwnFolder(folder) };
    if (dir.fd < 0)
        return false;
    const std::optional<QByteArray> origin = readOrigin(dir.fd);
    return isJournalOrigin(origin) && !isThisMachine(origin);
}

bool TakeRecord::isThisMachine(const std::optional<QByteArray>& origin)
{
    if (!origin || origin->isEmpty())
        return false;
    // Records of earlier builds named the machine by its raw id; they lie in the private journal
    // only, where nobody else writes.
    const QByteArray raw = rawMachineId();
    return *origin == thisMachine() || (!raw.isEmpty() && *origin == raw);
}

bool TakeRecord::isJournalRoot(const QString& root)
{
    // The root, and the journal's own folder above it, as the suite made them: folders of this
    // user's, never a link to somewhere else.
    const auto ownFolder = [](const QString& path) {
        struct stat st { };
        return ::lstat(posix_files::nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid();
    };
    const QFileInfo info(root);
    if (root.isEmpty() || !ownFolder(root))
        return false;
    return info.dir().dirName() != QLatin1String("Tellora") || ownFolder(info.absolutePath());
}

bool TakeRecord::makeJournalRoot(const QString& root)
{
    if (root.isEmpty())
        return false;
    // Each folder made only where the one above it is a real folder: mkdir would follow a link in
    // the path and make the folder wherever the link leads.
    const auto makeIn = [](const QString& path, mode_t mode) {
        struct stat above { };
        const QString parent = QFileInfo(path).absolutePath();
        if (::lstat(posix_files::nativePath(parent).constData(), &above) != 0 || !S_ISDIR(above.st_mode))
            return;
        platform::files::calls::mkdir(posix_files::nativePath(path).constData(), mode);
    };
    const QFileInfo info(root);
    if (info.dir().dirName() == QLatin1String("Tellora")) {
        makePath(QFileInfo(info.absolutePath()).absolutePath());
        makeIn(info.absolutePath(), 0777);
    } else {
        makePath(info.absolutePath());
    }
    makeIn(root, 0700);
    return isJournalRoot(root);
}

std::optional<TakeNote> TakeRecord::peekNote(const QString& folder)
{
    Fd dir { openOwnFolder(folder) };
    return dir.fd >= 0 ? readNote(dir.fd, folder) : std::nullopt;
}

bool TakeRecord::update(const TakeNote& note)
{
    if (!writeNote(fFolder, note)) {
        // The journal's disk is full: the room kept for the note is given up for it, once. Any
        // other failure keeps it for a full disk to come.
        const int why = errno;
        if ((why != ENOSPC && why != EDQUOT && why != EFBIG)
            || platform::files::calls::unlink(posix_files::nativePath(pathOf(kRoomName)).constData()) != 0
            || !writeNote(fFolder, note))
            return false;
    }
    fNote = note;
    return true;
}

IFileInfoPtr TakeRecord::newWorkingFile(const QString& stem, const QString& extension, int* opened)
{
    // Made and, where asked, kept open from that moment: the caller holds the very file it made.
    const auto make = [opened](const QString& path) {
        if (!opened)
            return posix_files::createExclusive(path);
        *opened = platform::files::calls::open(posix_files::nativePath(path).constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        return *opened >= 0;
    };
    QString name = stem + extension;
    for (int n = 1; !make(fFolder + u'/' + name); ++n) {
        if (errno != EEXIST || n > 1000)
            throw EInOutError(translate("Cannot create a working file in ") + fFolder);
        name = stem + u'.' + QString::number(n) + extension;
    }
    return FileInfo::create(fFolder + u'/' + name);
}

bool TakeRecord::holds(const IFileInfoPtr& file) const
{
    return file && QFileInfo(file->FullName()).absolutePath() == QFileInfo(fFolder).absoluteFilePath();
}

QStringList TakeRecord::soundFiles(int* unread) const
{
    QStringList names;
    Fd dir { platform::files::calls::open(
        posix_files::nativePath(fFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    if (unread)
        *unread = dir.fd < 0 ? errno : 0;
    if (dir.fd < 0)
        return names;
    for (const std::string& entry : platform::files::namesIn(dir.fd)) {
        const QString name = QFile::decodeName(entry.c_str());
        if (name == kNoteName || name == kLockName || name == kOriginName || name == kRoomName)
            continue;
        if (const auto target = platform::files::workingFileTarget(entry);
            target && *target == kNoteName.toStdString())
            continue; // a note being rewritten when its program ended
        struct stat st { };
        if (::fstatat(dir.fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_size > 0)
            names << name;
    }
    names.sort();
    return names;
}

bool TakeRecord::removeIfEmptyAndLeaving(const QString& folder)
{
    // Nothing but the folder is left once its origin went, and nothing can be adopted from it;
    // a folder that still holds anything is not touched, but for a lock file nobody holds: the one
    // a start made as it met the record going and could not give back (it was ended).
    if (!QFileInfo(folder).fileName().startsWith(kLeavingPrefix))
        return false;
    const QByteArray native = posix_files::nativePath(folder);
    Fd dir { openOwnFolder(folder) };
    if (dir.fd >= 0
        && platform::files::namesIn(dir.fd) == std::vector<std::string> { kLockName.toStdString() }) {
        const int lock = lockExclusively(dir.fd);
        if (lock >= 0)
            giveBackLock(dir.fd, lock);
    }
    return platform::files::calls::rmdir(native.constData()) == 0;
}

bool TakeRecord::isBeingRemoved() const
{
    return QFileInfo(fFolder).fileName().startsWith(kLeavingPrefix);
}

void TakeRecord::finish()
{
    // Out of sight first: a start that lists the journal now finds nothing to adopt here.
    const QFileInfo info(fFolder);
    const QString leaving = info.absolutePath() + u'/' + kLeavingPrefix + info.fileName();
    if (!isBeingRemoved()
        && platform::files::calls::rename(
               posix_files::nativePath(fFolder).constData(), posix_files::nativePath(leaving).constData())
            == 0)
        removeFolder(leaving);
    else
        removeFolder(fFolder);
    if (fLock >= 0)
        ::close(fLock);
    fLock = -1;
}

} // namespace tellora
