#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testing/QuietProgram.h"

namespace testing_support {

// A FAT file system over a folder, as a USB stick meets a program through FUSE: no hard links
// (link() fails with EPERM), no extended attributes, no rename that refuses an existing name
// (renameat2 RENAME_NOREPLACE fails with EINVAL), no unnamed files. A fresh image of `mebibytes`
// beside the folder, made by mkfs.vfat and mounted by fusefat (packages dosfstools, fusefat);
// mounted() says whether that worked, why() why not. Unmounted when the object goes.
class FatStick {
public:
    FatStick(std::filesystem::path folder, int mebibytes = 32)
        : fFolder(std::move(folder))
        , fImage(fFolder.string() + ".img")
    {
        std::filesystem::create_directories(fFolder);
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
        if (!run({ "truncate", "-s", std::to_string(mebibytes) + "M", fImage.string() })
            || !run({ "mkfs.vfat", fImage.string() })) {
            fWhy = "cannot make a FAT image (mkfs.vfat of dosfstools)";
            return;
        }
        if (!run({ "fusefat", "-o", "rw+", fImage.string(), fFolder.string() })) {
            fWhy = "cannot mount a FAT image (fusefat, /dev/fuse)";
            return;
        }
        fMounted = true;
    }
    ~FatStick()
    {
        if (fMounted)
            run({ "fusermount", "-u", "-z", fFolder.string() });
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
    }
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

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
