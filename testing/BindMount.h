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

} // namespace testing_support
