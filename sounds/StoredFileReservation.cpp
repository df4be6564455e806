#include "sounds/StoredFileReservation.h"

#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

constexpr QLatin1String kZav(".zav");

// The n-th name of the family of name ("message7.wma": message8.wma, message9.wma, …; a stem
// ending in ".zav" takes its number before it).
QString familyName(const QString& name, const QString& extension, qint64 n)
{
    QString stem = name.left(name.size() - extension.size());
    if (stem.endsWith(kZav, Qt::CaseInsensitive)) {
        stem.chop(kZav.size());
        return stem + u'.' + QString::number(n) + kZav + extension;
    }
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    return stem + QString::number(n) + extension;
}

// Where the family's numbers start: after the number the name already carries.
qint64 firstNumber(const QString& name, const QString& extension)
{
    QString stem = name.left(name.size() - extension.size());
    if (stem.endsWith(kZav, Qt::CaseInsensitive))
        return 1;
    int digits = 0;
    while (digits < stem.size() && stem.at(stem.size() - 1 - digits).isDigit())
        ++digits;
    bool ok = false;
    const qint64 current = stem.right(digits).toLongLong(&ok);
    return ok && digits > 0 && digits < 12 ? current + 1 : 1;
}

// Creates the empty reservation, exclusively, with the mode any new file of the user's gets (0666
// less the umask): writers that fill a file in place (the MP3 encoder) keep the mode they find.
bool createReservation(const QString& path)
{
    const int fd
        = ::open(posix_files::nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool isInPrivateWorkingFolder(const QString& path)
{
    try {
        const QString root = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
        return QFileInfo(path).absoluteFilePath().startsWith(root + u'/');
    } catch (...) {
        return false;
    }
}

} // namespace

IFileInfoPtr StoredFileReservation::nextFreeName(const IFileInfoPtr& wanted)
{
    const QString folder = QFileInfo(wanted->FullName()).absolutePath();
    const QString name = wanted->Name();
    const QString extension = wanted->Extension();
    for (qint64 n = firstNumber(name, extension);; ++n) {
        const QString candidate = folder + u'/' + familyName(name, extension, n);
        if (!posix_files::entryExists(candidate))
            return FileInfo::create(candidate);
    }
}

StoredFileReservation StoredFileReservation::reserve(
    const IFileInfoPtr& wanted, const IFileInfoPtr& fromCaller, bool mayReplace)
{
    if (!wanted)
        return {};
    const QString path = wanted->FullName();
    if (createReservation(path))
        return { wanted, true };
    const int why = errno;
    if (why == EEXIST && mayReplace && posix_files::isFile(path))
        return { wanted, false };
    if (why == EEXIST && fromCaller && wanted->equals(fromCaller) && posix_files::isFile(path)
        && QFileInfo(path).size() == 0 && isInPrivateWorkingFolder(path))
        return { wanted, false };
    if (why != EEXIST) {
        // The folder takes no new file (read-only, gone): the take goes on and ends in a rescue.
        qCWarning(lcSoundMgr) << "cannot reserve" << path << ":" << std::strerror(why);
        return { wanted, false };
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const IFileInfoPtr candidate = nextFreeName(wanted);
        if (createReservation(candidate->FullName()))
            return { candidate, true };
        if (errno != EEXIST)
            break;
    }
    qCWarning(lcSoundMgr) << "no free name beside" << path;
    return { wanted, false };
}

} // namespace tellora
