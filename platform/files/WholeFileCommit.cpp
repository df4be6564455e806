#include "platform/files/WholeFileCommit.h"

#include "platform/files/InProgressFile.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::files {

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
    const auto fail = [reason](int error) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        errno = error;
        return false;
    };
    InProgressFile out;
    try {
        out = InProgressFile::createBeside(target, InProgressFile::Kind::Copy);
    } catch (const std::system_error& e) {
        return fail(e.code().value());
    }
    if (!fill(out.fd())) {
        const int error = errno;
        out.remove();
        return fail(error);
    }
    if (const std::error_code placed = replace ? out.replace(target) : out.publishAs(target)) {
        out.remove();
        return fail(placed.value());
    }
    return true;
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
