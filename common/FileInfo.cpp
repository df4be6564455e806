/*
 * Answers questions about a file from its path and moves, deletes or trashes it. An object keeps
 * only a name and a full path, fixed at construction; existence, size and use are asked of the
 * file system at the time of the call, so two answers may differ. The name methods work on text
 * alone and share zavExtensionLength as their test for a double extension. For trashing, recycle
 * returns the code from FreedesktopTrash, and recycleOrReport turns a failure into a text for
 * ErrorHandler.
 */
#include "common/FileInfo.h"

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FreedesktopTrash.h"
#include "common/HeldOpenFiles.h"
#include "common/Path.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {
const QString kZav = QStringLiteral(".zav");

// Includes the dot, and a leading dot counts too: ".zav" is all extension, while "notes" has none.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool sameIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// fName is declared first and so initialized first; it must read fullName before the move empties
// it.
FileInfo::FileInfo(PrivateTag, QString fullName)
    : fName(Path::lastComponent(fullName))
    , fFullName(std::move(fullName))
{
}

IFileInfoPtr FileInfo::create(const QString& filename)
{
    return std::make_shared<FileInfo>(PrivateTag {}, Path::fullPath(filename));
}

IFileInfoPtr FileInfo::create(const IDirectoryInfoPtr& dir, const QString& offset)
{
    return std::make_shared<FileInfo>(
        PrivateTag {}, Path::combine(dir ? dir->FullName() : QString(), offset));
}

bool FileInfo::Exists() const
{
    return posix_files::isFile(fFullName);
}

QString FileInfo::Extension() const
{
    return extensionOf(fName);
}

qsizetype FileInfo::zavExtensionLength() const
{
    const QString last = Extension();
    if (last.isEmpty())
        return 0;
    // For "talk.zav.mp3" the last extension is ".mp3" and the inner one ".zav"; 4 + 4 is less than
    // the 12 characters of the name, so the result is 8. For ".zav.mp3" 8 is not less than 8, and
    // the result is 0.
    const QString inner = extensionOf(fName.chopped(last.size()));
    // At least one character must stand before ".zav": ".zav.mp3" is a hidden file named ".zav".
    if (sameIgnoringCase(inner, kZav) && inner.size() + last.size() < fName.size())
        return inner.size() + last.size();
    return 0;
}

QString FileInfo::ZavExtension() const
{
    return fName.right(zavExtensionLength());
}

// With ext ".mp3", "talk.mp3" becomes "talk.zav.mp3", "talk.zav" becomes "talk.zav.mp3", and
// "talk.wav" becomes "talk.wav.zav.mp3", its own extension kept. A name that already has the
// double extension comes back unchanged. Only the path is worked out; no file is renamed.
IFileInfoPtr FileInfo::withZavExtension(const QString& ext) const
{
    const QString last = Extension();
    if (sameIgnoringCase(last, ext)) {
        if (zavExtensionLength() > 0)
            return std::make_shared<FileInfo>(PrivateTag {}, fFullName);
        return std::make_shared<FileInfo>(PrivateTag {}, fFullName.chopped(last.size()) + kZav + ext);
    }
    if (sameIgnoringCase(last, kZav))
        return std::make_shared<FileInfo>(PrivateTag {}, fFullName + ext);
    return std::make_shared<FileInfo>(PrivateTag {}, fFullName + kZav + ext);
}

// "talk.zav.mp3" and "talk.mp3" both give "talk"; ".zav.mp3", which has no double extension, gives
// ".zav".
QString FileInfo::nameWithoutZavExtension() const
{
    const QString last = Extension();
    if (last.isEmpty())
        return fName;
    if (const qsizetype zavLength = zavExtensionLength())
        return fName.chopped(zavLength);
    return fName.chopped(last.size());
}

qint64 FileInfo::Length() const
{
    struct stat st { };
    // A missing file and a folder both count as 0 bytes, so 0 does not prove that an empty file is
    // there.
    if (::stat(posix_files::nativePath(fFullName).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return st.st_size;
}

IDirectoryInfoPtr FileInfo::Directory() const
{
    const qsizetype slash = fFullName.lastIndexOf(u'/');
    if (slash < 0)
        return DirectoryInfo::create(QString());
    // For a file directly under the root, left(0) would be empty, so "/" is given outright.
    return DirectoryInfo::create(slash == 0 ? QStringLiteral("/") : fFullName.left(slash));
}

void FileInfo::deleteFile() const
{
    // unlink() removes a symbolic link itself, also one that points at a folder, and refuses a
    // real folder: what the program deletes through a file handle is never a folder tree.
    ::unlink(posix_files::nativePath(fFullName).constData());
}

int FileInfo::recycle() const
{
    const int result = FreedesktopTrash::moveToTrash(fFullName);
    // A file that is already gone is no failure worth logging. The code is negative when no trash
    // could be used and positive when the move into it failed, hence std::abs.
    if (result != 0 && result != ENOENT)
        qWarning(
            "Could not move %s to the trash: %s", qUtf8Printable(fFullName), std::strerror(std::abs(result)));
    return result;
}

QString trashFailureText(const QString& path, int error)
{
    QString text = translate("Can not move the file to the trash: ") + path + QStringLiteral(" (")
        + QString::fromLocal8Bit(std::strerror(std::abs(error))) + QStringLiteral(").");
    // The sign of the code is the only thing that tells a disk without usable trash from a failed
    // move, so callers must pass recycle's value unchanged.
    if (error < 0)
        text += QStringLiteral(" ") + translate("The disk that holds it has no usable trash.");
    return text + QStringLiteral(" ") + translate("The file was not deleted.");
}

bool recycleOrReport(const IFileInfoPtr& file)
{
    if (!file || !file->Exists())
        return true;
    const int error = file->recycle();
    // ENOENT means that the file vanished after the Exists check above; the caller wanted it gone,
    // so this counts as success.
    if (error != 0 && error != ENOENT) {
        ErrorHandler::instance().error(trashFailureText(file->FullName(), error));
        return false;
    }
    return true;
}

bool FileInfo::move(const IFileInfoPtr& target, bool overwrite) const
{
    if (!target)
        return false;
    // Callers get only true or false; an exception from moveFile ends here as false.
    try {
        return posix_files::moveFile(fFullName, target->FullName(), overwrite);
    } catch (...) {
        return false;
    }
}

QString FileInfo::mimetype() const
{
    static const QHash<QString, QString> types = {
        { QStringLiteral(".jpg"), QStringLiteral("image/jpeg") },
        { QStringLiteral(".jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral(".png"), QStringLiteral("image/png") },
        { QStringLiteral(".txt"), QStringLiteral("text/plain") },
        { QStringLiteral(".text"), QStringLiteral("text/plain") },
        { QStringLiteral(".html"), QStringLiteral("text/html") },
        { QStringLiteral(".htm"), QStringLiteral("text/html") },
        { QStringLiteral(".pdf"), QStringLiteral("application/pdf") },
        { QStringLiteral(".wma"), QStringLiteral("audio/x-ms-wma") },
        { QStringLiteral(".mp3"), QStringLiteral("audio/mpeg3") },
        { QStringLiteral(".wav"), QStringLiteral("audio/wav") },
        { QStringLiteral(".xml"), QStringLiteral("text/xml") },
    };
    // Looked up in lower case, so ".JPG" is found as well; an unlisted or absent extension gives
    // the general binary type.
    return types.value(Extension().toLower(), QStringLiteral("application/x-binary"));
}

// Compares the paths as text, case included; two links to one file are not equal.
bool FileInfo::equals(const IFileInfoPtr& obj) const
{
    return obj && obj->FullName() == fFullName;
}

bool FileInfo::isInUse(bool checkWrite, bool checkExecute) const
{
    if (!Exists())
        return false;
    // Asked first, because the open() below can succeed while another holder has the file open.
    if (held_open::isHeldOpen(fFullName))
        return true;
    // Starting a program takes no lock on Linux, so checkExecute adds nothing to the test.
    const QByteArray native = posix_files::nativePath(fFullName);
    const int fd = ::open(native.constData(), (checkWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    // Any failed open counts as in use, also one refused for lack of permission, such as a
    // read-only file with checkWrite.
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

} // namespace tellora
