#include "platform/files/WholeFileCommit.h"

#include <QSaveFile>
#include <QString>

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
