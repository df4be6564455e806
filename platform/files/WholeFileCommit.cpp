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

} // namespace platform::files
