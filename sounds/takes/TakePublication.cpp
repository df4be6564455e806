#include "sounds/takes/TakePublication.h"

#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileMark.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/files/NameWithoutReplacing.h"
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
    if (result.placed())
        posix_files::syncFolderOf(result.file);
    return result;
}

bool copyInto(const QString& source, int out, QString* why)
{
    Fd in { ::open(posix_files::nativePath(source).constData(),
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
    Fd fd { ::open(posix_files::nativePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat st { };
    return fd.fd >= 0 && ::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size && size > 0
        && !digest.isEmpty() && digestOf(fd.fd) == digest;
}

Result publish(const Source& source, const Destination& to, const WriteDown& writeDown,
    const WriteDownWorking& writeDownWorking)
{
    try {
        if (!source.fill) {
            if (std::optional<Result> done = renamed(source.path, to, writeDown))
                return *done;
        }
        // The working file's name is written down before the file is made: a kill at any moment
        // after leaves nothing beside the name that the note does not name.
        InProgressFile out;
        for (int attempt = 0; !out.isHeld(); ++attempt) {
            try {
                const std::filesystem::path name = InProgressFile::nameBeside(
                    native(to.folder + u'/' + to.name), InProgressFile::Kind::Copy);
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
            return replace ? out.replace(native(target)) : out.publishAs(native(target));
        });
        if (!result.placed())
            out.remove();
        return result;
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

bool finishPrefix(const QString& whole, const QString& named, QString* why)
{
    why->clear();
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Fd in { ::open(posix_files::nativePath(whole).constData(), O_RDONLY | flags) };
    Fd out { ::open(posix_files::nativePath(named).constData(), O_RDWR | flags) };
    struct stat source { };
    struct stat target { };
    if (in.fd < 0 || out.fd < 0 || ::fstat(in.fd, &source) != 0 || ::fstat(out.fd, &target) != 0
        || !S_ISREG(source.st_mode) || !S_ISREG(target.st_mode) || target.st_size >= source.st_size
        || (source.st_dev == target.st_dev && source.st_ino == target.st_ino))
        return false;
    // Its bytes, all of them, are the first of the whole file's.
    char a[64 * 1024];
    char b[64 * 1024];
    for (off_t at = 0; at < target.st_size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(sizeof a, target.st_size - at));
        const ssize_t gotA = ::pread(in.fd, a, want, at);
        const ssize_t gotB = ::pread(out.fd, b, want, at);
        if (gotA < 0 || gotB < 0) {
            if (errno == EINTR)
                continue;
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (gotA != gotB || gotA == 0 || std::memcmp(a, b, static_cast<size_t>(gotA)) != 0)
            return false;
        at += gotA;
    }
    if (::lseek(in.fd, target.st_size, SEEK_SET) < 0 || ::lseek(out.fd, target.st_size, SEEK_SET) < 0
        || !platform::files::copyAllBytes(in.fd, out.fd) || ::fsync(out.fd) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

QByteArray contentDigest(const QString& path)
{
    Fd fd { ::open(posix_files::nativePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    return fd.fd >= 0 ? digestOf(fd.fd) : QByteArray();
}

} // namespace tellora::TakePublication
