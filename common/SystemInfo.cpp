#include "common/SystemInfo.h"

#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/Path.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {

// A name the file system takes has at most 255 bytes; ours are written in UTF-8. A working file
// is written through a temporary file beside it whose name adds ".XXXXXX", and a taken name gets
// "." and four digits: a name from outside gives way to both.
constexpr qsizetype kMaxNameBytes = 255 - 7 - 5;

// The longest start of text, in whole characters, of at most bytes bytes of UTF-8.
QString leadingBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = QStringView(text).mid(end, width).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    return text.left(end);
}

IDirectoryInfoPtr standardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? nullptr : DirectoryInfo::create(path);
}

QString runningBinary()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&runningBinary), &info) && info.dli_fname) {
        const QString object = QFile::decodeName(info.dli_fname);
        if (QFileInfo(object).fileName().contains(QStringLiteral(".so")))
            return QFileInfo(object).canonicalFilePath();
    }
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString refusal(const QString& folder, const char* reason)
{
    return translate("The working folder %1 cannot be used: %2").arg(folder, translate(reason));
}

// Makes the per-user folder or checks the one that is there. The checks run on an open handle
// of the folder itself (O_NOFOLLOW), so a name swapped for a link in between is caught as well.
void ensurePrivateFolder(const QString& folder)
{
    const QByteArray native = posix_files::nativePath(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw EInOutError(refusal(folder, "it cannot be created") + QStringLiteral(" (")
            + QString::fromLocal8Bit(std::strerror(errno)) + u')');
    struct stat own { };
    if (::lstat(native.constData(), &own) == 0 && S_ISLNK(own.st_mode))
        throw Exception(refusal(folder, "it is a symbolic link"));
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw Exception(refusal(folder, errno == ELOOP ? "it is a symbolic link" : "it is not a folder"));
    struct stat st { };
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || st.st_uid != ::geteuid()) {
        ::close(fd);
        throw Exception(refusal(folder, "it belongs to another user"));
    }
    if ((st.st_mode & 07777) != 0700)
        ::fchmod(fd, 0700);
    ::close(fd);
}

} // namespace

IDirectoryInfoPtr SystemInfo::getSpecialFolder(int folderId)
{
    switch (folderId & 0xff) { // the high byte holds flags, not the folder
    case 0: // desktop
    case 16: // desktop folder
        return standardFolder(QStandardPaths::DesktopLocation);
    case 5: // My Documents
    case 46: // common documents
        return standardFolder(QStandardPaths::DocumentsLocation);
    case 13: // My Music
    case 53: // common music
        return standardFolder(QStandardPaths::MusicLocation);
    case 14: // My Videos
    case 55: // common videos
        return standardFolder(QStandardPaths::MoviesLocation);
    case 39: // My Pictures
    case 54: // common pictures
        return standardFolder(QStandardPaths::PicturesLocation);
    case 26: // application data
    case 28: // local application data
    case 35: // common application data: no machine-wide folder is writable for a user here
        return standardFolder(QStandardPaths::GenericDataLocation);
    case 32: // internet cache
        return standardFolder(QStandardPaths::GenericCacheLocation);
    case 40: // the user's profile
        return standardFolder(QStandardPaths::HomeLocation);
    case 38: // program files
    case 42: // program files (x86)
    {
        const QString binary = runningBinary();
        if (binary.isEmpty())
            return nullptr;
        QDir root = QFileInfo(binary).absoluteDir();
        root.cdUp();
        return DirectoryInfo::create(root.absolutePath());
    }
    default:
        return nullptr;
    }
}

IDirectoryInfoPtr SystemInfo::getSpecialFolderOld(int folderId)
{
    return getSpecialFolder(folderId);
}

IDirectoryInfoPtr SystemInfo::MyDocuments()
{
    static std::mutex mutex;
    static IDirectoryInfoPtr documents;
    std::lock_guard lock(mutex);
    if (!documents)
        documents = getSpecialFolder(5);
    return documents;
}

IDirectoryInfoPtr SystemInfo::TempDir()
{
    static const IDirectoryInfoPtr temp = DirectoryInfo::create(QDir::tempPath());
    return temp;
}

IDirectoryInfoPtr SystemInfo::getWorkingDir(const QString& subDir)
{
    QStringList parts = QString(subDir).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            throw Exception(translate("A working folder must lie inside the program's folder: ") + subDir);
    }
    const IDirectoryInfoPtr temp = TempDir();
    if (parts.isEmpty())
        return temp;
    if (parts.front().compare(QStringLiteral("Tellora"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    const QString privateFolder
        = temp->FullName() + QStringLiteral("/Tellora-") + QString::number(::geteuid());
    ensurePrivateFolder(privateFolder);
    if (parts.isEmpty())
        return DirectoryInfo::create(privateFolder);
    // Below the private folder nobody else can plant anything, so plain creation is safe.
    const IDirectoryInfoPtr folder = DirectoryInfo::create(privateFolder + u'/' + parts.join(u'/'));
    folder->createDirectories();
    if (!folder->Exists())
        throw EInOutError(translate("Cannot create the folder ") + folder->FullName());
    return folder;
}

IFileInfoPtr SystemInfo::getTemporaryFile(
    const QString& subDir, const QString& prefix, const QString& extension)
{
    if (prefix.contains(u'/') || extension.contains(u'/'))
        throw Exception(translate("A temporary file name must not hold a folder: ") + prefix + extension);
    const IDirectoryInfoPtr folder = getWorkingDir(subDir);
    // Names come from outside too (an attachment's, a document's extension): one too long for the
    // file system gives way in its stem. Only an extension that alone would fill the name is cut.
    const QString suffix = leadingBytes(extension, kMaxNameBytes - 1);
    const QString stem = leadingBytes(prefix, kMaxNameBytes - suffix.toUtf8().size());
    // The name is taken by creating the file, so two callers can never be handed the same one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        IFileInfoPtr file = folder->uniqueFileName(stem, suffix);
        if (posix_files::createExclusive(file->FullName()))
            return file;
        if (errno != EEXIST)
            break;
    }
    throw EInOutError(translate("Cannot create a temporary file in ") + folder->FullName());
}

IFileInfoPtr SystemInfo::getTemporaryFile(const QString& subDir, const QString& filename)
{
    return getTemporaryFile(
        subDir, Path::GetFileNameWithoutExtension(filename), Path::getExtension(filename));
}

IDirectoryInfoPtr SystemInfo::getProgramFilesFolder()
{
    return getSpecialFolder(38);
}

QString SystemInfo::getWindowsSystemDir()
{
    return QStringLiteral("/usr/bin");
}

QString SystemInfo::getComputerName()
{
    return QSysInfo::machineHostName().section(u'.', 0, 0).left(15);
}

} // namespace tellora
