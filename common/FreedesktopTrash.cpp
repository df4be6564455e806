#include "common/FreedesktopTrash.h"

#include "common/Path.h"
#include "common/PosixFiles.h"
#include "platform/files/NameWithoutReplacing.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {

struct TrashFolder {
    QString root; // holds files/ and info/
    QString topDir; // Path= in .trashinfo is relative to this; empty for the user's trash
};

// A trash folder that is ours: a real folder (no link) owned by us, with files/ and info/.
bool prepareTrash(const QString& root)
{
    for (const QString& folder : { root, root + QStringLiteral("/files"), root + QStringLiteral("/info") }) {
        const QByteArray native = posix_files::nativePath(folder);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat st { };
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

// The folder and every missing folder above it, each made private (0700) as the desktop's trash
// rules ask of the user's data folder: a fresh home may lack ~/.local as well.
bool makeFolderWithParents(const QString& path)
{
    if (posix_files::isDirectory(path))
        return true;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0 && !makeFolderWithParents(path.left(slash)))
        return false;
    return ::mkdir(posix_files::nativePath(path).constData(), 0700) == 0 || errno == EEXIST;
}

dev_t deviceOf(const QString& path)
{
    struct stat st { };
    return ::lstat(posix_files::nativePath(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

bool findTrash(const QString& path, TrashFolder& trash)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = dataHome + QStringLiteral("/Trash");
    const dev_t device = deviceOf(path);
    // Create the user's data folder first so its device can be compared.
    if (!dataHome.isEmpty() && makeFolderWithParents(dataHome) && deviceOf(dataHome) == device) {
        trash = { home, QString() };
        return prepareTrash(home);
    }
    const QString topDir = QStorageInfo(Path::fullPath(path)).rootPath();
    if (topDir.isEmpty()) {
        errno = EXDEV;
        return false;
    }
    const QString root = (topDir == QStringLiteral("/") ? QString() : topDir) + QStringLiteral("/.Trash-")
        + QString::number(::geteuid());
    trash = { root, topDir };
    return prepareTrash(root);
}

} // namespace

int FreedesktopTrash::moveToTrash(const QString& path)
{
    const QString fullPath = Path::fullPath(path);
    if (!posix_files::entryExists(fullPath))
        return ENOENT;
    TrashFolder trash;
    if (!findTrash(fullPath, trash))
        return -(errno ? errno : EIO);

    QString originalPath = fullPath;
    if (!trash.topDir.isEmpty() && trash.topDir != QStringLiteral("/"))
        originalPath = fullPath.mid(trash.topDir.size() + 1);
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(originalPath, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";

    // The info record claims the name: created exclusively, so two deletions of equally named
    // files never share one.
    const QString name = Path::lastComponent(fullPath);
    for (int n = 1; n < 10000; ++n) {
        const QString trashName = n == 1 ? name : name + QStringLiteral(".") + QString::number(n);
        const QByteArray info = posix_files::nativePath(
            trash.root + QStringLiteral("/info/") + trashName + QStringLiteral(".trashinfo"));
        const QByteArray target = posix_files::nativePath(trash.root + QStringLiteral("/files/") + trashName);
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -errno;
        }
        const bool written = ::write(fd, record.constData(), record.size()) == record.size();
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(info.constData());
            return -EIO;
        }
        // Named in the trash without replacing, also where the file system has no rename that
        // refuses an existing name (a FAT or exFAT stick).
        const std::error_code named = platform::files::nameWithoutReplacing(
            posix_files::nativePath(fullPath).constData(), target.constData());
        if (!named)
            return 0;
        ::unlink(info.constData());
        if (named.value() != EEXIST)
            return named.value();
    }
    return -EEXIST;
}

} // namespace tellora
