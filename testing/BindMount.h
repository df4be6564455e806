#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testing_support {

// A folder shown again at another place through a bind mount, as containers, sandboxes and
// bind-mounted homes show one: the same file system and device at both places, yet a rename from
// one mount into the other fails with "Invalid cross-device link". Needs the right to mount (the
// test suite runs as root); mounted() says whether it could, why() why not. Unmounted when the
// object goes.
class BindMount {
public:
    BindMount(const std::filesystem::path& source, std::filesystem::path at)
        : fAt(std::move(at))
    {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(fAt);
        fMounted = ::mount(source.c_str(), fAt.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!fMounted)
            fWhy = std::strerror(errno);
    }
    ~BindMount()
    {
        if (fMounted)
            ::umount2(fAt.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return fMounted; }
    const std::string& why() const { return fWhy; }
    const std::filesystem::path& folder() const { return fAt; }

private:
    std::filesystem::path fAt;
    bool fMounted = false;
    std::string fWhy;
};

// A folder on a disk mounted read-only, as a write-protected stick meets a program: it reads as
// before, and whatever would write in it fails with "Read-only file system". The folder is
// bind-mounted onto itself and that mount made read-only; the folder's file system elsewhere is
// as it was. Needs the right to mount; mounted() says whether it could, why() why not.
// Unmounted when the object goes.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(std::filesystem::path folder)
        : fFolder(std::move(folder))
    {
        if (::mount(fFolder.c_str(), fFolder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            fWhy = std::strerror(errno);
            return;
        }
        fMounted = true;
        if (::mount(nullptr, fFolder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            fWhy = std::strerror(errno);
            ::umount2(fFolder.c_str(), MNT_DETACH);
            fMounted = false;
        }
    }
    ~ReadOnlyMount()
    {
        if (fMounted)
            ::umount2(fFolder.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool mounted() const { return fMounted; }
    const std::string& why() const { return fWhy; }

private:
    std::filesystem::path fFolder;
    bool fMounted = false;
    std::string fWhy;
};

} // namespace testing_support
