#pragma once

#include <filesystem>
#include <initializer_list>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Takes capabilities out of (or back into) the calling thread's effective set: the test suite may
// run as root, whom permissions do not stop unless root gives up the capabilities that override
// them. False when the system refused.
inline bool setEffectiveCapabilities(std::initializer_list<int> capabilities, bool effective)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : capabilities) {
        if (effective)
            data[0].effective |= 1u << capability;
        else
            data[0].effective &= ~(1u << capability);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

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
        if (::geteuid() == 0 && setEffectiveCapabilities({ CAP_DAC_OVERRIDE }, false))
            fDropped = true;
    }
    ~ReadOnlyFolder()
    {
        if (fDropped)
            setEffectiveCapabilities({ CAP_DAC_OVERRIDE }, true);
        std::filesystem::permissions(fFolder, fOldPermissions);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path fFolder;
    std::filesystem::perms fOldPermissions {};
    bool fDropped = false;
};

// Makes a file unreadable and unwritable (mode 0) for as long as the object lives, as a file of
// another user's, or one a tool left so, meets its reader. For root the calling thread gives up
// the capabilities that override permissions and those that let it read anyway; they come back
// when the object goes.
class UnreadableFile {
public:
    explicit UnreadableFile(std::filesystem::path file)
        : fFile(std::move(file))
    {
        fOldPermissions = std::filesystem::status(fFile).permissions();
        std::filesystem::permissions(fFile, std::filesystem::perms::none);
        if (::geteuid() == 0 && setEffectiveCapabilities({ CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }, false))
            fDropped = true;
    }
    ~UnreadableFile()
    {
        if (fDropped)
            setEffectiveCapabilities({ CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }, true);
        std::filesystem::permissions(fFile, fOldPermissions);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::filesystem::path fFile;
    std::filesystem::perms fOldPermissions {};
    bool fDropped = false;
};

// For a program a test starts while a ReadOnlyFolder or an UnreadableFile holds: run in the child
// between fork and exec (QProcess::setChildProcessModifier). A program started as root gets back
// every capability at exec, the ones that override permissions too; taking them out of the
// child's bounding set keeps them out of the program, so read-only folders and unreadable files
// stop the program as they stop a user.
inline void keepPermissionsBindingAfterExec()
{
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

} // namespace testing_support
