/*
 * File operations on POSIX calls that answer false on failure, most of them with a reason in error
 * when the caller passes one. Copies and new content go through writeWhole, which is given a
 * function that fills an open descriptor and then sets owner, mode or times on it. A move is a
 * rename where the file system allows it, else a copy followed by removing the source. Between the
 * steps errno carries the reason, so it must be read or saved before another call can change it.
 */
#include "common/PosixFiles.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/files/NameWithoutReplacing.h"
#include "platform/files/WholeFileCommit.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tellora::posix_files {

namespace {

// Closes on every way out.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fFd(fd)
    {
    }
    ~Fd()
    {
        // A negative number means that the open failed, and there is nothing to close.
        if (fFd >= 0)
            ::close(fFd);
    }
    // A copy would close the same descriptor twice, the second time perhaps one opened since by
    // another thread.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fFd; }
    bool valid() const { return fFd >= 0; }

private:
    int fFd;
};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString folderOf(const QString& path)
{
    // a.jpg gives ".", /a.jpg gives "/" and /d/a.jpg gives /d.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool syncFolderOf(const QString& path)
{
    // A file's name is an entry of its folder, so a new name lasts through a crash only once the
    // folder is synced, not just the file.
    const QByteArray folder = nativePath(folderOf(path));
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && platform::files::calls::syncFolder(dir.get(), folder.constData()) == 0;
}

bool entryExists(const QString& path)
{
    // The link itself is looked at, so one whose target is gone still counts as an entry here,
    // though not in isFile or isDirectory.
    struct stat st { };
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), &st) == 0;
}

bool isFile(const QString& path)
{
    // Links are followed, and whatever is not a folder counts, a pipe or a device too.
    struct stat st { };
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isDirectory(const QString& path)
{
    struct stat st { };
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// A copy of source through a temporary file; renamed: the copy is source under a new name.
bool copyThroughTemporary(
    const QString& source, const QString& target, bool replace, bool renamed, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    Fd in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return fail(errnoText());
    struct stat srcStat { };
    // Asked of the open descriptor and not of the path, so the answer belongs to the very file
    // that is read, even if another takes its name meanwhile.
    if (::fstat(in.get(), &srcStat) != 0)
        return fail(errnoText());
    if (S_ISDIR(srcStat.st_mode))
        return fail(QStringLiteral("the source is a folder"));
    struct stat dstStat { };
    // Follows links, so a target that is a link to the source is found to be the same file below.
    const bool targetExists = ::stat(nativePath(target).constData(), &dstStat) == 0;
    if (targetExists) {
        // Copying a file onto itself would truncate it before reading it.
        if (dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino)
            return fail(QStringLiteral("source and target are the same file"));
        // Spares copying for nothing; replace is handed to writeWhole as well, since a target may
        // appear after this check.
        if (!replace)
            return fail(QStringLiteral("the target exists"));
    }

    return platform::files::writeWhole(
        std::string(nativePath(target).constData()), replace,
        [&](int out) {
            if (!platform::files::copyAllBytes(in.get(), out))
                return false;
            // A target that is replaced passes its owner and mode on to the new file, and a
            // renamed source keeps its own. A plain copy takes only the mode of the source.
            if (targetExists)
                platform::files::takeOwnerAndMode(out, dstStat);
            else if (renamed)
                platform::files::takeOwnerAndMode(out, srcStat);
            else
                ::fchmod(out, srcStat.st_mode & 07777);
            // Set after the bytes, since writing them changes the modification time. The access
            // time is the one from before this copy read the source.
            const struct timespec times[2] = { srcStat.st_atim, srcStat.st_mtim };
            ::futimens(out, times);
            return true;
        },
        error);
}

} // namespace

bool copyFile(const QString& source, const QString& target, bool replace, QString* error)
{
    return copyThroughTemporary(source, target, replace, false, error);
}

bool copyAsRenamed(const QString& source, const QString& target, QString* error)
{
    return copyThroughTemporary(source, target, false, true, error);
}

bool writeAll(int fd, const char* data, size_t size)
{
    return platform::files::writeAll(fd, data, size);
}

bool replaceContent(const QString& target, const QByteArray& data, QString* error)
{
    return replaceContentWith(
        target, [&](int out) { return writeAll(out, data.constData(), static_cast<size_t>(data.size())); },
        error);
}

bool replaceContentWith(const QString& target, const std::function<bool(int fd)>& fill, QString* error)
{
    struct stat targetStat { };
    // Asked before the writing: once the new file has the name, the owner and mode of the old one
    // can no longer be found by path.
    const bool exists = ::stat(nativePath(target).constData(), &targetStat) == 0;
    return platform::files::writeWhole(
        std::string(nativePath(target).constData()), true,
        [&](int out) {
            if (!fill(out))
                return false;
            if (exists)
                platform::files::takeOwnerAndMode(out, targetStat);
            return true;
        },
        error);
}

bool moveFile(const QString& source, const QString& target, bool replace, QString* error)
{
    const auto fail = [error] {
        if (error)
            *error = errnoText();
        return false;
    };
    const QByteArray from = nativePath(source);
    const QByteArray to = nativePath(target);
    struct stat st { };
    // Looks at a link itself, as rename moves the link and not what it points to.
    if (::lstat(from.constData(), &st) != 0)
        return fail();
    int result;
    if (replace) {
        result = ::rename(from.constData(), to.constData());
    } else {
        // This call answers with an error code instead of errno; it is copied there so that both
        // ways of renaming are judged alike below.
        const std::error_code named = platform::files::nameWithoutReplacing(from.constData(), to.constData());
        result = named ? -1 : 0;
        if (named)
            errno = named.value();
    }
    if (result == 0) {
        if (syncFolderOf(target))
            return true;
        // The new name may not last: the file goes back under the old one and the move fails;
        // where another file took the old name meanwhile, the file stays moved, as said.
        const int error = errno;
        if (platform::files::nameWithoutReplacing(to.constData(), from.constData()))
            return true;
        // The sync may change errno, so the reason saved before is put back for fail to read.
        syncFolderOf(source);
        errno = error;
        return fail();
    }
    // Only EXDEV, two names on different file systems, is answered with a copy. Any other error
    // ends the move, and a folder is not copied.
    if (errno != EXDEV || S_ISDIR(st.st_mode))
        return fail();
    // A working file moved while in progress stays one: its copy is a new file, marked anew.
    const auto working = platform::files::workingMark(from.constData());
    if (!copyFile(source, target, replace, error))
        return false;
    if (working)
        platform::files::markAsWorking(to.constData(), *working);
    // The source goes last, once its copy is complete. If it cannot be removed the move fails, and
    // the file is then there under both names.
    return ::unlink(from.constData()) == 0 || fail();
}

bool createExclusive(const QString& path)
{
    // O_EXCL makes the test and the creation one step: of several callers asking for the same
    // name, only one gets true. A link in that place, even a dangling one, makes it fail too.
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace tellora::posix_files
