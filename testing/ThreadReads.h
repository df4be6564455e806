#pragma once

#include <QFile>

namespace testing_support {

// How many bytes the calling thread has read from files (and pipes) since it started, as the
// system counts them; -1 where the system does not tell.
inline qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace testing_support
