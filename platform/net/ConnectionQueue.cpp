#include "platform/net/ConnectionQueue.h"

#include <QDir>
#include <QStringList>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace platform::net {

namespace {

quint16 peerPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

} // namespace

qint64 bytesNotTakenBy(quint16 port)
{
    // The descriptors are the network layer's, on its own thread: they are only looked at, and a
    // number that was closed and reused meanwhile is at worst counted once wrongly.
    qint64 total = 0;
    const QStringList descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    for (const QString& name : descriptors) {
        bool number = false;
        const int fd = name.toInt(&number);
        struct stat status { };
        if (!number || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) || peerPort(fd) != port)
            continue;
        int queued = 0;
        if (ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0)
            total += queued;
    }
    return total;
}

} // namespace platform::net
