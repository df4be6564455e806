/*
 * Removes what ended programs left in a folder, judging each file by its mark or by the
 * in-progress file helpers and not by its name alone. Abandoned working files come ready listed
 * from those helpers. For a reservation the path leads from the file's attribute to the boot and
 * process it names, and the file goes only when that process can no longer be running.
 */
#include "sounds/takes/TakeLeftovers.h"

#include "common/PosixFiles.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileMark.h"
#include "platform/files/InProgressFile.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {
// Declared in tellora itself: inside TakeLeftovers the macro would declare a different function
// from the category the other files use.
Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)
}

namespace tellora::TakeLeftovers {

namespace {

// The mark of an earlier build's reservation: "<boot id> <pid>" of the process that held it.
constexpr const char* kReservedAttribute = "user.tellora.reserved";

QByteArray bootId()
{
    // Read once per process, since the id stays the same until the machine restarts. It is empty
    // when the file cannot be opened, and holderMayRun matches no mark against an empty id.
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
    }();
    return id;
}

} // namespace

bool holderMayRun(const QByteArray& mark)
{
    // A process id means something only within one boot, so the boot id is compared before the id
    // is looked up. A mark that is not exactly two parts names no holder.
    const QList<QByteArray> parts = mark.split(' ');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[0] != bootId())
        return false;
    bool ok = false;
    // The id must be above 0, because kill takes 0 and negative numbers for groups of processes,
    // and must fit pid_t, or the cast could turn it into another process's id.
    const qint64 pid = parts[1].toLongLong(&ok);
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means it exists but
    // belongs to another user, so it counts as running.
    return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max()
        && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QStringList removeAbandoned(const QString& folder)
{
    QStringList removed;
    for (const std::filesystem::path& file :
        platform::files::abandonedIn(QFile::encodeName(folder).toStdString())) {
        if (platform::files::calls::unlink(file.c_str()) == 0)
            removed << QFile::decodeName(file.c_str());
    }
    return removed;
}

namespace {

// The mark of the empty regular file at path as an earlier build's reservation; none for anything
// else.
std::optional<QByteArray> reservationMark(const QString& path)
{
    const QByteArray native = posix_files::nativePath(path);
    struct stat st { };
    // lstat looks at the entry itself, so a link to an empty file is no reservation. A file with
    // even one byte is refused before its mark is read.
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return std::nullopt;
    const std::optional<std::string> mark = platform::files::markOn(native.constData(), kReservedAttribute);
    if (!mark || mark->empty())
        return std::nullopt;
    return QByteArray::fromStdString(*mark);
}

} // namespace

bool isReservation(const QString& path)
{
    return reservationMark(path).has_value();
}

bool isAbandonedReservation(const QString& path)
{
    const std::optional<QByteArray> mark = reservationMark(path);
    return mark && !holderMayRun(*mark);
}

QStringList removeAbandonedReservations(const QString& folder)
{
    QStringList removed;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The size is a cheap first test that spares files with content the attribute lookup;
        // reservationMark checks it again on the file as it is just before removal.
        if (it.fileInfo().size() != 0 || !isAbandonedReservation(path))
            continue;
        if (platform::files::calls::unlink(posix_files::nativePath(path).constData()) == 0) {
            qCInfo(lcSoundMgr) << "removed the empty reservation of a take that ended before it was stored:"
                               << path;
            removed << path;
        }
    }
    return removed;
}

} // namespace tellora::TakeLeftovers
