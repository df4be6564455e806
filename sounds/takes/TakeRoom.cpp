/*
 * Computes the space a take needs and the space a folder's disk has left, both in bytes and so
 * directly comparable.
 */
#include "sounds/takes/TakeRoom.h"

#include "common/PosixFiles.h"
#include "platform/files/FileCalls.h"

#include <algorithm>
#include <sys/statvfs.h>

namespace tellora {

unsigned long long roomATakeNeeds(TRecorderMode mode, bool append, const IFileInfoPtr& continued)
{
    const unsigned long long files = mode == rmWav || append ? 2 : 1;
    unsigned long long room = files * kRoomForATake;
    // Continuing a 100 MiB sound needs 2 * 256 + 100 = 612 MiB; a negative length counts as 0,
    // since the cast would turn it into a huge number.
    if (append && continued && posix_files::isFile(continued->FullName()))
        room += static_cast<unsigned long long>(std::max<qint64>(continued->Length(), 0));
    return room;
}

std::optional<unsigned long long> roomAt(const QString& folder)
{
    struct statvfs fs { };
    if (platform::files::calls::statvfs(posix_files::nativePath(folder).constData(), &fs) != 0
        || fs.f_blocks == 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for root and counts in units of f_frsize, not f_bsize.
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

} // namespace tellora
