#pragma once

#include <filesystem>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Makes a folder read-only for as long as the object lives, as a user meets one: nothing can be
// created, renamed or removed in it. The test suite may run as root, whom permissions do not
// stop, so for root the calling thread also gives up the capability that overrides them
// (threads it starts meanwhile inherit that); both come back when the object goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder)
        : fFolder(std::move(folder))
    {
        namespace fs = std::filesystem;
        fOldPermissions = fs::status(fFolder).permissions();
        fs::permissions(fFolder,
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
        if (::geteuid() == 0 && capabilities(false))
            fDropped = true;
    }
    ~ReadOnlyFolder()
    {
        if (fDropped)
            capabilities(true);
        std::filesystem::permissions(fFolder, fOldPermissions);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    // Takes CAP_DAC_OVERRIDE out of (or back into) the calling thread's effective set.
    static bool capabilities(bool effective)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        if (effective)
            data[0].effective |= 1u << CAP_DAC_OVERRIDE;
        else
            data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::filesystem::path fFolder;
    std::filesystem::perms fOldPermissions {};
    bool fDropped = false;
};

// For a program a test starts while a ReadOnlyFolder holds: run in the child between fork and
// exec (QProcess::setChildProcessModifier). A program started as root gets back every capability
// at exec, the one that overrides permissions too; taking it out of the child's bounding set
// keeps it out of the program, so read-only folders stop the program as they stop a user.
inline void keepPermissionsBindingAfterExec()
{
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
}

} // namespace testing_support
