#include "platform/files/WholeFileCommit.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::files {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows on the way to a file (SYMLOOP_MAX on Linux).
constexpr int kMaxLinks = 40;

// The file a save of path writes: path itself, or the file its symbolic links lead to (where that
// file is missing, the place it will be made). Nullopt, with errno set, when a link cannot be read
// or the chain does not end.
std::optional<fs::path> savedFileOf(fs::path path)
{
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        fs::path to = fs::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        path = to.is_absolute() ? std::move(to) : path.parent_path() / to;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A failure with the system's error: reason (when given) says it in the system's words, errno holds it.
bool failed(int error, QString* reason)
{
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    errno = error;
    return false;
}

} // namespace

bool commitWhole(QSaveFile& file, QString* reason)
{
    // A short write of a big block leaves pos() ahead of what the file holds; a failed flush of
    // the buffer sets the device's error.
    const bool whole = file.flush() && file.error() == QFileDevice::NoError && file.size() >= file.pos();
    const bool committed = whole ? file.commit() : false;
    if (!committed && reason)
        *reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("Not all of the file could be written");
    if (!whole) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
    }
    return committed;
}

bool writeWhole(const std::filesystem::path& target, bool replace, const std::function<bool(int fd)>& fill,
    QString* reason)
{
    InProgressFile out;
    try {
        out = InProgressFile::createBeside(target, InProgressFile::Kind::Copy);
    } catch (const std::system_error& e) {
        return failed(e.code().value(), reason);
    }
    if (!fill(out.fd())) {
        const int error = errno;
        out.remove();
        return failed(error, reason);
    }
    if (const std::error_code placed = replace ? out.replace(target) : out.publishAs(target)) {
        out.remove();
        return failed(placed.value(), reason);
    }
    return true;
}

bool saveDocument(const QString& path, QByteArrayView bytes, QString* reason)
{
    const std::optional<fs::path> file = savedFileOf(QFile::encodeName(path).toStdString());
    if (!file)
        return failed(errno, reason);
    struct stat was { };
    const bool exists = ::stat(file->c_str(), &was) == 0;
    if (exists && S_ISDIR(was.st_mode))
        return failed(EISDIR, reason);
    // A file its user made read-only is not replaced behind the user's back.
    if (exists && ::access(file->c_str(), W_OK) != 0)
        return failed(errno, reason);
    // Gone or not, a leftover never stands in the way of the save.
    for (const fs::path& left : disposableBeside(*file))
        static_cast<void>(calls::unlink(left.c_str()));
    const auto fill = [&](int fd) {
        if (!writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size())))
            return false;
        if (exists)
            return takeOwnerAndMode(fd, was);
        struct stat made { };
        if (::fstat(fd, &made) != 0)
            return false;
        made.st_mode = modeOfNewFiles();
        return takeOwnerAndMode(fd, made);
    };
    if (writeWhole(*file, true, fill, reason))
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    // A name within a few letters of the longest its file system allows leaves no room for a
    // working name beside it: that file is saved as before, through Qt's own unnamed temporary
    // file, whose steps the seam does not see.
    QSaveFile direct(QFile::decodeName(QByteArray::fromStdString(file->string())));
    return saveWhole(direct, bytes, reason);
}

bool saveWhole(QSaveFile& file, QByteArrayView bytes, QString* reason)
{
    // Unbuffered: a buffered block that the disk takes only in part fails at the flush, where
    // the system's reason is already lost.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written < bytes.size()) {
        if (reason)
            *reason = file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("Not all of the file could be written");
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    return commitWhole(file, reason);
}

} // namespace platform::files
