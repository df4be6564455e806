#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testing/QuietProgram.h"

namespace testing_support {

// A folder on a file system that keeps no birth time of its files, as ext4 made with 128-byte
// inodes (what mke2fs makes below 512 MB), ext2/3 and NFS are: statx answers no STATX_BTIME, so a
// file's device and inode are all there is to tell it by, and an inode number freed by one file is
// given to the next. A fresh ext4 image with small inodes beside the folder, made by mkfs.ext4
// and mounted through a loop device (the test suite runs as root); mounted() says whether that
// worked, why() why not. Unmounted when the object goes.
class NoBirthFolder {
public:
    explicit NoBirthFolder(std::filesystem::path folder, int mebibytes = 8)
        : fFolder(std::move(folder))
        , fImage(fFolder.string() + ".img")
    {
        std::filesystem::create_directories(fFolder);
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
        if (!run({ "truncate", "-s", std::to_string(mebibytes) + "M", fImage.string() })
            || !run({ "mkfs.ext4", "-q", "-F", "-I", "128", fImage.string() })) {
            fWhy = "cannot make an ext4 image with small inodes (mkfs.ext4)";
            return;
        }
        if (!run({ "mount", "-o", "loop", fImage.string(), fFolder.string() })) {
            fWhy = "cannot mount an ext4 image through a loop device";
            return;
        }
        fMounted = true;
    }
    ~NoBirthFolder()
    {
        if (fMounted)
            ::umount2(fFolder.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
    }
    NoBirthFolder(const NoBirthFolder&) = delete;
    NoBirthFolder& operator=(const NoBirthFolder&) = delete;

    bool mounted() const { return fMounted; }
    const std::string& why() const { return fWhy; }
    const std::filesystem::path& folder() const { return fFolder; }

private:
    static bool run(const std::vector<std::string>& args) { return runQuietly(args); }

    std::filesystem::path fFolder;
    std::filesystem::path fImage;
    bool fMounted = false;
    std::string fWhy;
};

} // namespace testing_support
