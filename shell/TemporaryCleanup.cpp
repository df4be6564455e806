#include "shell/TemporaryCleanup.h"

#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/files/FolderEntries.h"
#include "shell/StartupClock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tellora {

namespace {

constexpr qint64 kMaxAgeSeconds = 2160 * 60; // 36 hours

// Closes the folder it was given when it goes.
struct OpenFolder {
    int fd;
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A sub-folder's age: its birth time where the file system keeps one, else its last change.
bool folderTime(int parent, const char* name, qint64& seconds)
{
    struct statx stx { };
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &stx) != 0)
        return false;
    seconds = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    return true;
}

void removeOldFiles(int fd, qint64 cutoff)
{
    for (const std::string& name : platform::files::namesIn(fd)) {
        struct stat st { };
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // no time, no judgement: the file stays
        if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_mtime < cutoff)
            ::unlinkat(fd, name.c_str(), 0);
    }
}

// Every file and link in the folder, whatever its age.
void deleteFiles(int fd)
{
    for (const std::string& name : platform::files::namesIn(fd)) {
        struct stat st { };
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            ::unlinkat(fd, name.c_str(), 0);
    }
}

void removeOldFolders(int fd, qint64 cutoff)
{
    for (const std::string& name : platform::files::namesIn(fd)) {
        struct stat st { };
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        qint64 born = 0;
        if (!folderTime(fd, name.c_str(), born) || born >= cutoff)
            continue;
        // O_NOFOLLOW: should the folder have been swapped for a link meanwhile, it is not opened.
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        deleteFiles(sub);
        ::close(sub);
        // Fails, and the folder stays, while it still holds folders.
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

void TemporaryCleanup::cleanFolder(const QString& folder, const QDateTime& cutoff, bool subFolders)
{
    const OpenFolder open { ::open(
        QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    const int fd = open.fd;
    if (fd < 0)
        return; // missing: nothing to do
    const qint64 seconds = cutoff.toSecsSinceEpoch();
    removeOldFiles(fd, seconds);
    if (subFolders)
        removeOldFolders(fd, seconds);
}

void TemporaryCleanup::removeFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    {
        const OpenFolder open { ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
        if (open.fd < 0)
            return;
        deleteFiles(open.fd);
    }
    ::rmdir(path.constData());
}

void TemporaryCleanup::cleanTemporaryDirectories(const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-kMaxAgeSeconds);
    QString root;
    try {
        root = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
    } catch (...) {
        return; // no private folder of ours: nothing of ours to clean
    }
    cleanFolder(root + QStringLiteral("/FotoMail"), cutoff, true);
    cleanFolder(root + QStringLiteral("/Email"), cutoff, true);
    cleanFolder(root + QStringLiteral("/Wav"), cutoff, false);
}

void TemporaryCleanup::cleanTemporaryDirectories()
{
    cleanTemporaryDirectories(startupNow());
}

} // namespace tellora
