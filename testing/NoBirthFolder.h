#pragma once

#include <filesystem>
#include <sys/mount.h>

#include "testing/ImageFolder.h"

namespace testing_support {

// A folder on a file system that keeps no birth time of its files, as ext4 made with 128-byte
// inodes (what mke2fs makes below 512 MB), ext2/3 and NFS are: statx answers no STATX_BTIME, so a
// file's device and inode are all there is to tell it by, and an inode number freed by one file is
// given to the next. A fresh ext4 image with small inodes, made by mkfs.ext4 and mounted through a
// loop device (the test suite runs as root).
class NoBirthFolder : public ImageFolder {
public:
    explicit NoBirthFolder(std::filesystem::path folder, int mebibytes = 8)
        : ImageFolder(std::move(folder), mebibytes,
            { [](const std::string& image) {
                 return std::vector<std::string> { "mkfs.ext4", "-q", "-F", "-I", "128", image };
             },
                "cannot make an ext4 image with small inodes (mkfs.ext4)",
                [](const std::string& image, const std::string& at) {
                    return std::vector<std::string> { "mount", "-o", "loop", image, at };
                },
                "cannot mount an ext4 image through a loop device",
                [](const std::filesystem::path& at) { ::umount2(at.c_str(), MNT_DETACH); } })
    {
    }
};

} // namespace testing_support
