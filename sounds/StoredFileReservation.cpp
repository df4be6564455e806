#include "sounds/StoredFileReservation.h"

#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "platform/files/FileMark.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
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

// Marks a reservation as the suite's, naming the process that holds it: "<boot id> <pid>".
constexpr const char* kReservedAttribute = "user.tellora.reserved";

QByteArray bootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
    }();
    return id;
}

// Creates the empty reservation, exclusively, with the mode any new file of the user's gets (0666
// less the umask): writers that fill a file in place (the MP3 encoder) keep the mode they find.
// Where the file system keeps extended attributes it carries the suite's mark, so that a later
// start tells a reservation its take left behind from an empty file of the user's.
bool createReservation(const QString& path)
{
    const int fd
        = ::open(posix_files::nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const QByteArray mark = bootId() + ' ' + QByteArray::number(::getpid());
    static_cast<void>(platform::files::putMark(fd, kReservedAttribute, mark.toStdString()));
    ::close(fd);
    return true;
}

// Whether the process a reservation's mark names may still be running (the same boot, a process
// of that id alive): its take may still fill it.
bool holderMayRun(const QByteArray& mark)
{
    const QList<QByteArray> parts = mark.split(' ');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[0] != bootId())
        return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max()
        && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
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

bool StoredFileReservation::isAbandoned(const QString& path)
{
    const QByteArray native = posix_files::nativePath(path);
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return false;
    const std::optional<std::string> mark = platform::files::markOn(native.constData(), kReservedAttribute);
    return mark && !mark->empty() && !holderMayRun(QByteArray::fromStdString(*mark));
}

int StoredFileReservation::removeAbandonedIn(const QString& folder)
{
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().size() != 0 || !isAbandoned(path))
            continue;
        if (::unlink(posix_files::nativePath(path).constData()) == 0) {
            qCInfo(lcSoundMgr) << "removed the empty reservation of a take that ended before it was stored:"
                               << path;
            ++removed;
        }
    }
    return removed;
}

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
