#include "sounds/takes/TakePublication.h"

#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileMark.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/files/NameWithoutReplacing.h"
#include "platform/files/NamingSteps.h"
#include "sounds/takes/TakeNames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tellora {
Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)
}

namespace tellora::TakePublication {

namespace {

std::atomic<StepObserver> gStepObserver { nullptr };

void reached(Step step)
{
    if (const StepObserver observer = gStepObserver.load())
        observer(step);
}

// The names of one family a take tries before it takes a name of its own.
constexpr qint64 kMostNames = 1000;

using platform::files::InProgressFile;

// Closes on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The error of a folder's sync that failed after a name was made: never one that says the name
// was taken (the next name would be tried, and its sync may fail too).
int unsynced(int error)
{
    return error == EEXIST ? EIO : error;
}

Result failed(int error, const QString& where)
{
    return { QString(), where + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), error };
}

std::string native(const QString& path)
{
    return std::string(posix_files::nativePath(path).constData());
}

QByteArray digestOf(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[256 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer, got));
        at += got;
    }
    return hash.result().toHex();
}

// The mark of a take's file: which record's take it is.
constexpr const char* kTakeMark = "user.tellora.take";

// Gives the open file the destination's mark; false where it wants one its file system does not
// keep.
bool putMarkOf(int fd, const Destination& to)
{
    return to.mark.isEmpty() || platform::files::putMark(fd, kTakeMark, to.mark.toStdString());
}

// What a later start checks of the open file when it finds it under path: where it carries no
// mark that says what it is, or no birth time (device and inode alone prove nothing then), the
// bytes say it.
Published describe(const QString& path, int fd, bool marked)
{
    Published published { path, FileIdentity::ofOpen(fd), -1, {} };
    struct stat st { };
    if (::fstat(fd, &st) == 0)
        published.size = st.st_size;
    if (published.identity.birth == 0 || !marked)
        published.digest = digestOf(fd);
    return published;
}

// Whether the file stamped at the take's start is still the one under path: a regular file (no
// link put in its place), the same file, unchanged.
bool stillStamped(const QString& path, const FileStamp& stamp)
{
    struct stat st { };
    return ::lstat(posix_files::nativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && FileStamp::of(path) == stamp;
}

// The file takes its place over the stamped file, or the first free name of the family.
// name(candidate) gives the file that name and answers the error (EEXIST: taken, try the next).
template <class Name>
Result place(const Destination& to, const Published& what, const WriteDown& writeDown, Name name)
{
    const QString wanted = to.folder + u'/' + to.name;
    if (to.replaces && stillStamped(wanted, *to.replaces)) {
        Published at = what;
        at.path = wanted;
        if (writeDown && !writeDown(at))
            return { QString(), translate("the note of the recording cannot be written"), EIO };
        reached(Step::WrittenDown);
        if (const std::error_code error = name(wanted, true))
            return failed(error.value(), wanted);
        reached(Step::Named);
        return { wanted, QString(), 0 };
    }
    if (to.replaces)
        qCInfo(lcSoundMgr) << wanted << "changed while the take ran: the take gets a name of its own";
    // The take under candidate; nothing when another file holds that name.
    const auto tryName = [&](const QString& candidate) -> std::optional<Result> {
        if (posix_files::entryExists(candidate))
            return std::nullopt;
        Published at = what;
        at.path = candidate;
        if (writeDown && !writeDown(at))
            return Result { QString(), translate("the note of the recording cannot be written"), EIO };
        reached(Step::WrittenDown);
        const std::error_code error = name(candidate, false);
        if (!error) {
            reached(Step::Named);
            return Result { candidate, QString(), 0 };
        }
        if (error != std::errc::file_exists)
            return failed(error.value(), candidate);
        return std::nullopt;
    };
    for (qint64 n = 0; n < kMostNames; ++n) {
        if (std::optional<Result> done
            = tryName(to.folder + u'/' + (to.family ? to.family(n) : TakeNames::nthOfFamily(to.name, n))))
            return *done;
    }
    // Every name of the family is taken (a folder of a thousand takes of one name): the take is
    // put in all the same, under its name and a mark of its own.
    for (int attempt = 0; attempt < kMostNames; ++attempt) {
        if (std::optional<Result> done = tryName(to.folder + u'/' + TakeNames::uniqueOf(to.name)))
            return *done;
    }
    return failed(EEXIST, to.folder);
}

void giveMode(int fd, const Destination& to)
{
    struct stat replaced { };
    const QString wanted = to.folder + u'/' + to.name;
    if (to.replaces && ::lstat(posix_files::nativePath(wanted).constData(), &replaced) == 0
        && S_ISREG(replaced.st_mode))
        platform::files::takeOwnerAndMode(fd, replaced);
    else
        ::fchmod(fd, platform::files::modeOfNewFiles());
}

// The file itself renamed into place; nullopt when it lies on another file system than the folder,
// on another mount of it, or is no regular file to rename: it is then copied.
std::optional<Result> renamed(const QString& source, const Destination& to, const WriteDown& writeDown)
{
    Fd in { platform::files::calls::open(posix_files::nativePath(source).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat file { };
    struct stat folder { };
    if (in.fd < 0 || ::fstat(in.fd, &file) != 0 || !S_ISREG(file.st_mode)
        || ::stat(posix_files::nativePath(to.folder).constData(), &folder) != 0
        || folder.st_dev != file.st_dev)
        return std::nullopt;
    giveMode(in.fd, to);
    const bool marked = putMarkOf(in.fd, to);
    if (platform::files::calls::fsync(in.fd) != 0)
        return failed(errno, source);
    // Where the folder keeps no links nor marks (FAT), the name may be filled as a copy of the file:
    // its bytes, not its identity, then say it is this take.
    const Published what = describe(source, in.fd, marked && platform::files::keepsMarks(native(to.folder)));
    Result result = place(to, what, writeDown, [&](const QString& target, bool replace) -> std::error_code {
        if (replace) {
            if (platform::files::calls::rename(
                    posix_files::nativePath(source).constData(), posix_files::nativePath(target).constData())
                != 0)
                return { errno, std::generic_category() };
            return {};
        }
        return platform::files::nameWithoutReplacing(native(source), native(target));
    });
    // One file system seen through two mounts (a bind-mounted home, a container's volume): one
    // device, yet no rename crosses them. The bytes are copied as to another file system.
    if (result.error == EXDEV)
        return std::nullopt;
    // A name that may not reach the disk is no place: the file goes back where it was, for the
    // record to keep.
    if (result.placed() && !posix_files::syncFolderOf(result.file)) {
        const int error = errno;
        if (!platform::files::nameWithoutReplacing(native(result.file), native(source))) {
            posix_files::syncFolderOf(source);
            return failed(error, to.folder);
        }
        qCWarning(lcSoundMgr) << "the take stays in" << result.file << "though its folder may not keep it";
    }
    return result;
}

// Where the folder keeps no marks (FAT and exFAT, which keep no hard links either), the take's
// name is made, exclusively, and filled straight from the source: written once, where a working
// copy beside the name would be written a second time into the name. The size and digest written
// down before the name is made say which bytes it will hold: a kill while it is filled leaves a
// prefix of the source under it, which the next start finishes from the source in the record.
// Never replaces: a take that is to replace the file still there goes the copy road, where its
// working copy beside the file is renamed over it (a rename writes no byte; FAT renames over a
// name); one whose file changed meanwhile takes a free name of its own here. nullopt where the
// source is no regular file to copy, or the file it replaces is still there.
std::optional<Result> filledInPlace(
    const QString& source, const Destination& replacing, const WriteDown& writeDown)
{
    if (replacing.replaces && stillStamped(replacing.folder + u'/' + replacing.name, *replacing.replaces))
        return std::nullopt;
    Destination to = replacing;
    if (to.replaces) {
        qCInfo(lcSoundMgr) << to.folder + u'/' + to.name
                           << "changed while the take ran: the take gets a name of its own";
        to.replaces.reset();
    }
    Fd in { platform::files::calls::open(posix_files::nativePath(source).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat file { };
    if (in.fd < 0 || ::fstat(in.fd, &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    const Published what = describe(source, in.fd, false);
    return place(to, what, writeDown, [&](const QString& target, bool) -> std::error_code {
        const std::string name = native(target);
        Fd out { platform::files::calls::open(
            name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600) };
        if (out.fd < 0)
            return { errno, std::generic_category() };
        platform::files::reachedNamingStep(platform::files::NamingStep::NameMade);
        // What is not filled, or may not reach the disk, goes again while the name is still ours.
        const auto dropped = [&](int error) -> std::error_code {
            if (platform::files::namesOpenFile(name, out.fd))
                platform::files::calls::unlink(name.c_str());
            return { error, std::generic_category() };
        };
        giveMode(out.fd, to);
        if (!platform::files::copyAllBytesFrom(in.fd, 0, out.fd)
            || platform::files::calls::fsync(out.fd) != 0)
            return dropped(errno);
        const struct timespec times[2] = { file.st_atim, file.st_mtim };
        ::futimens(out.fd, times);
        // Another writer's file under the name meanwhile keeps it.
        if (!platform::files::namesOpenFile(name, out.fd))
            return { EEXIST, std::generic_category() };
        if (!posix_files::syncFolderOf(target))
            return dropped(unsynced(errno));
        return {};
    });
}

bool copyInto(const QString& source, int out, QString* why)
{
    Fd in { platform::files::calls::open(posix_files::nativePath(source).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat st { };
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = source + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(in.fd < 0 ? errno : EINVAL));
        return false;
    }
    if (!platform::files::copyAllBytes(in.fd, out)) {
        *why = source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// The bytes written into a working file beside the name, synced, and that named (or renamed over
// the file it replaces). Throws what InProgressFile throws.
Result copiedBeside(const Source& source, const Destination& to, const WriteDown& writeDown,
    const WriteDownWorking& writeDownWorking)
{
    // The working file's name is written down before the file is made: a kill at any moment
    // after leaves nothing beside the name that the note does not name.
    InProgressFile out;
    for (int attempt = 0; !out.isHeld(); ++attempt) {
        try {
            const std::filesystem::path name
                = InProgressFile::nameBeside(native(to.folder + u'/' + to.name), InProgressFile::Kind::Copy);
            if (writeDownWorking)
                writeDownWorking({ QFile::decodeName(name.c_str()), FileIdentity {}, -1, {} });
            out = InProgressFile::createAs(name, InProgressFile::Kind::Copy);
        } catch (const std::system_error& e) {
            if (e.code().value() != EEXIST || attempt >= kMostNames)
                return failed(e.code().value(), to.folder);
        }
    }
    QString why;
    errno = 0;
    const bool written = source.fill ? source.fill(out, &why) : copyInto(source.path, out.fd(), &why);
    if (!written) {
        const int error = errno != 0 ? errno : EIO;
        out.remove();
        // No room for the working file: what is full is the folder it was written in, not the
        // file it was read from.
        if (error == ENOSPC || error == EDQUOT)
            return failed(error, to.folder);
        return { QString(), why, error };
    }
    giveMode(out.fd(), to);
    const bool marked = putMarkOf(out.fd(), to);
    if (platform::files::calls::fsync(out.fd()) != 0) {
        const int error = errno;
        out.remove();
        return failed(error, to.folder);
    }
    const Published what = describe(QString(), out.fd(), marked);
    Result result = place(to, what, writeDown, [&](const QString& target, bool replace) {
        std::error_code synced;
        const std::error_code named
            = replace ? out.replace(native(target), &synced) : out.publishAs(native(target), &synced);
        if (named || !synced)
            return named;
        // A name that may not reach the disk is no place: the name goes (where it still holds
        // this file, or where no links are kept the copy of it made there), and the take stays
        // whole in its source for the record to keep.
        Published there = what;
        there.path = target;
        if (there.isInPlace())
            platform::files::calls::unlink(native(target).c_str());
        return std::error_code(unsynced(synced.value()), std::generic_category());
    });
    if (!result.placed())
        out.remove();
    return result;
}

// Where the folder keeps no links nor marks, bytes written anew are written whole into a working
// file in the take's record first, on the journal's disk, and put in place from there as a take's
// file is at Stop: the folder's disk takes them once. The size and digest written down before the
// name is made are that file's, which stays in the record until the take is in place: a kill while
// the name is filled (or a disk that fails while it takes them) leaves a prefix that the next start
// finishes from it. nullopt where the record
// takes no working file or the bytes cannot be written there (a full journal): they are then
// written beside the name.
std::optional<Result> stagedInRecord(const Source& source, const Destination& to, const WriteDown& writeDown,
    const WriteDownWorking& writeDownWorking)
{
    InProgressFile stage;
    try {
        stage = InProgressFile::createBeside(
            native(source.staging + u'/' + to.name), InProgressFile::Kind::Copy);
    } catch (const std::system_error& e) {
        qCWarning(lcSoundMgr) << "the take cannot be written in its record first:" << e.what();
        return std::nullopt;
    }
    QString why;
    if (!source.fill(stage, &why) || platform::files::calls::fsync(stage.fd()) != 0) {
        qCWarning(lcSoundMgr)
            << "the take cannot be written whole in its record; it is written beside its name:" << why;
        stage.remove();
        return std::nullopt;
    }
    Source whole;
    whole.path = QFile::decodeName(stage.path().c_str());
    const Result result = publish(whole, to, writeDown, writeDownWorking);
    // In place: the working file goes. Not: it stays in the record, whose note may name its size
    // and digest as those of a name its disk left half filled (a stick pulled out while it was
    // filled), for the next start to finish that name from it; the record goes with it either way.
    if (result.placed())
        stage.remove();
    else
        stage.release();
    return result;
}

} // namespace

bool Published::isInPlace() const
{
    if (path.isEmpty() || !identity.isKnown())
        return false;
    const FileIdentity now = fileIdentityOf(path);
    if (identity.birth != 0 && (identity.sameFileAs(now) || digest.isEmpty()))
        return identity.sameFileAs(now);
    // Where no birth time is kept, or the file was named as a copy of itself, the bytes say it: the
    // same size and digest.
    Fd fd { platform::files::calls::open(posix_files::nativePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat st { };
    return fd.fd >= 0 && ::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size && size > 0
        && !digest.isEmpty() && digestOf(fd.fd) == digest;
}

Result publish(const Source& source, const Destination& to, const WriteDown& writeDown,
    const WriteDownWorking& writeDownWorking)
{
    try {
        const bool keepsMarks = platform::files::keepsMarks(native(to.folder));
        if (source.fill) {
            if (!source.staging.isEmpty() && !keepsMarks) {
                if (std::optional<Result> done = stagedInRecord(source, to, writeDown, writeDownWorking))
                    return *done;
            }
        } else {
            if (std::optional<Result> done = renamed(source.path, to, writeDown))
                return *done;
            if (!keepsMarks) {
                if (std::optional<Result> done = filledInPlace(source.path, to, writeDown))
                    return *done;
            }
        }
        return copiedBeside(source, to, writeDown, writeDownWorking);
    } catch (const std::exception& ex) {
        return { QString(), QString::fromLocal8Bit(ex.what()), EIO };
    }
}

void setStepObserver(StepObserver observer)
{
    gStepObserver.store(observer);
}

QString markFor(const QString& recordFolder)
{
    QString name = QFileInfo(recordFolder).fileName();
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.startsWith(QLatin1String("done-")))
        name.remove(0, 5);
    return name;
}

std::optional<QString> markOn(const QString& path)
{
    const std::optional<std::string> mark
        = platform::files::markOn(posix_files::nativePath(path).constData(), kTakeMark);
    return mark ? std::optional<QString>(QString::fromStdString(*mark)) : std::nullopt;
}

Prefix finishPrefix(const QString& whole, const QString& named, QString* why)
{
    why->clear();
    const auto unread = [&](const QString& path, int error) {
        *why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return Prefix::Unread;
    };
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Fd in { platform::files::calls::open(posix_files::nativePath(whole).constData(), O_RDONLY | flags) };
    if (in.fd < 0)
        return unread(whole, errno);
    struct stat source { };
    struct stat target { };
    {
        // Compared through a descriptor of its own, closed before the rest is written: a FAT driver
        // (fusefat) refuses a write through a descriptor that read the file to its end.
        Fd out { platform::files::calls::open(posix_files::nativePath(named).constData(), O_RDONLY | flags) };
        if (out.fd < 0)
            return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? Prefix::NotAPrefix
                                                                         : unread(named, errno);
        if (::fstat(in.fd, &source) != 0 || ::fstat(out.fd, &target) != 0 || !S_ISREG(source.st_mode)
            || !S_ISREG(target.st_mode) || target.st_size >= source.st_size
            || (source.st_dev == target.st_dev && source.st_ino == target.st_ino))
            return Prefix::NotAPrefix;
        // Its bytes, all of them, are the first of the whole file's.
        char a[64 * 1024];
        char b[64 * 1024];
        for (off_t at = 0; at < target.st_size;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(sizeof a, target.st_size - at));
            const ssize_t gotA = ::pread(in.fd, a, want, at);
            if (gotA < 0 && errno == EINTR)
                continue;
            if (gotA < 0)
                return unread(whole, errno);
            const ssize_t gotB = ::pread(out.fd, b, want, at);
            if (gotB < 0 && errno == EINTR)
                continue;
            if (gotB < 0)
                return unread(named, errno);
            if (gotA != gotB || gotA == 0 || std::memcmp(a, b, static_cast<size_t>(gotA)) != 0)
                return Prefix::NotAPrefix;
            at += gotA;
        }
    }
    // The rest is written from the prefix's last byte on (that byte again, the same): that driver
    // links the clusters of a write that begins right at the end of a file ending on a cluster's end
    // into the wrong place.
    const off_t from = target.st_size > 0 ? target.st_size - 1 : 0;
    Fd out { platform::files::calls::open(posix_files::nativePath(named).constData(), O_WRONLY | flags) };
    struct stat reopened { };
    if (out.fd < 0 || ::fstat(out.fd, &reopened) != 0) {
        *why = named + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return Prefix::Unfilled;
    }
    // Another file took the name meanwhile: nothing of it was compared.
    if (reopened.st_dev != target.st_dev || reopened.st_ino != target.st_ino
        || reopened.st_size != target.st_size)
        return Prefix::NotAPrefix;
    bool inFailed = false;
    if (::lseek(out.fd, from, SEEK_SET) != from
        || !platform::files::copyAllBytesFrom(in.fd, from, out.fd, &inFailed)
        || platform::files::calls::fsync(out.fd) != 0) {
        const int error = errno;
        if (inFailed)
            return unread(whole, error);
        *why = named + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return Prefix::Unfilled;
    }
    return Prefix::Finished;
}

QByteArray contentDigest(const QString& path)
{
    Fd fd { platform::files::calls::open(posix_files::nativePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    return fd.fd >= 0 ? digestOf(fd.fd) : QByteArray();
}

} // namespace tellora::TakePublication
