#include "common/FileStamp.h"

#include "common/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tellora {

FileStamp FileStamp::of(const QString& path)
{
    struct statx st { };
    if (::statx(AT_FDCWD, posix_files::nativePath(path).constData(), 0,
            STATX_INO | STATX_BTIME | STATX_SIZE | STATX_MTIME, &st)
        != 0)
        return {};
    return { FileIdentity::from(st), qint64(st.stx_size),
        qint64(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec };
}

FileIdentity fileIdentityOf(const QString& path)
{
    return path.isEmpty() ? FileIdentity {}
                          : FileIdentity::of(std::string(posix_files::nativePath(path).constData()));
}

} // namespace tellora
