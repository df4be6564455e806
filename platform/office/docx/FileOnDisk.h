#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <sys/stat.h>

namespace platform::office {

// What a user's file on disk was when the office program read or last wrote it: which file stood
// under its name (device and inode), its length and its modification time. Another program that
// writes the file, in place or through a new file renamed over it, changes one of them; the
// office program then knows that saving would replace what that program wrote.
struct FileOnDisk {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileOnDisk&) const = default;

    // Nothing stands under the name (or it cannot be asked about).
    bool missing() const { return size < 0; }

    static FileOnDisk of(const struct stat& st)
    {
        return { std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec };
    }
    // The file path names now.
    static FileOnDisk of(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? of(st) : FileOnDisk {};
    }
    // The file open as fd (the very one read, whatever its name names meanwhile).
    static FileOnDisk ofOpen(int fd)
    {
        struct stat st;
        return fd >= 0 && ::fstat(fd, &st) == 0 ? of(st) : FileOnDisk {};
    }
};

} // namespace platform::office
