#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testing_support {

// A small file system of its own over a folder, as a full USB stick or a nearly full partition
// meets a program: writes into it fail with "No space left on device" once it is full, while
// every other folder takes what it is given. Needs the right to mount (the test suite runs as
// root); mounted() says whether it could, why() why not. Unmounted when the object goes.
class SmallTmpfs {
public:
    SmallTmpfs(std::filesystem::path folder, std::size_t kibibytes)
        : fFolder(std::move(folder))
    {
        std::filesystem::create_directories(fFolder);
        const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
        fMounted = ::mount("tmpfs", fFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!fMounted)
            fWhy = std::strerror(errno);
    }
    ~SmallTmpfs()
    {
        if (fMounted)
            ::umount2(fFolder.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return fMounted; }
    const std::string& why() const { return fWhy; }
    const std::filesystem::path& folder() const { return fFolder; }

private:
    std::filesystem::path fFolder;
    bool fMounted = false;
    std::string fWhy;
};

} // namespace testing_support
