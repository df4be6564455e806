#pragma once

#include "platform/files/FileCalls.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// The file-system calls of a stretch of a program's work (a take's end, a start's recovery),
// counted as steps, with one fault at one of them: an errno the call answers instead of being made,
// a write that takes half of what it was given or nothing, or the process killed right after the
// call (as a power loss ends it). It can also make the file system of a folder look FAT-like (no
// hard links, no rename that refuses a name, no kernel copy, no marks, no birth times), or
// read-only. It counts the bytes written under a folder, to tell how often its disk took them.
class FileStepFaults final : public platform::files::FileCallHook {
public:
    // What happens at the chosen step: an errno, kShortWrite, kWroteNothing, or kKill.
    static constexpr int kKill = -2;

    struct Step {
        platform::files::FileCall call;
        std::string path;
    };

    FileStepFaults() { platform::files::setFileCallHook(this); }
    ~FileStepFaults() override { platform::files::setFileCallHook(nullptr); }
    FileStepFaults(const FileStepFaults&) = delete;
    FileStepFaults& operator=(const FileStepFaults&) = delete;

    // The file system of folder looks like FAT (empty: none does).
    void fatLikeUnder(const std::string& folder)
    {
        std::lock_guard guard(fLock);
        fFatUnder = folder.empty() ? std::string() : folder + '/';
    }

    // Every new name under folder refused as a read-only file system refuses it (empty: none).
    void refuseUnder(const std::string& folder)
    {
        std::lock_guard guard(fLock);
        fRefused = folder.empty() ? std::string() : folder + '/';
    }

    // The disk of folder fails once files under it took `bytes` from now on, as a stick pulled out
    // (or failing) while it is written: every call on a path under it after the write that took it
    // there answers `fault`; with kKill the process ends right after that write instead (empty
    // folder: no disk fails).
    void failUnderAfter(const std::string& folder, std::uint64_t bytes, int fault)
    {
        std::lock_guard guard(fLock);
        fFailingUnder = folder.empty() ? std::string() : folder + '/';
        fFailingAfter = bytes;
        fFailingFault = fault;
        fFailingTook = 0;
    }

    // From now on the calls count, from 0; at step `at` (-1: none) fault happens.
    void arm(int at = -1, int fault = 0)
    {
        std::lock_guard guard(fLock);
        fArmed = true;
        fAt = at;
        fFault = fault;
        fSteps.clear();
        fWritten.clear();
        fStruck = false;
    }
    void disarm()
    {
        std::lock_guard guard(fLock);
        fArmed = false;
    }
    std::vector<Step> steps() const
    {
        std::lock_guard guard(fLock);
        return fSteps;
    }
    // The bytes written (by writes and kernel copies) since arm() into files under folder: what
    // its disk took.
    std::uint64_t bytesWrittenUnder(const std::string& folder) const
    {
        std::lock_guard guard(fLock);
        std::uint64_t bytes = 0;
        for (const auto& [path, n] : fWritten)
            if (under(folder + '/', path.c_str()))
                bytes += n;
        return bytes;
    }
    // Whether the fault happened.
    bool struck() const
    {
        std::lock_guard guard(fLock);
        return fStruck;
    }

    int before(platform::files::FileCall call, const char* path) override
    {
        using platform::files::FileCall;
        std::lock_guard guard(fLock);
        if (fFailingTook >= fFailingAfter && fFailingFault > 0 && under(fFailingUnder, path)
            && call != FileCall::Mark && call != FileCall::Birth)
            return fFailingFault;
        const bool fat = under(fFatUnder, path);
        if (call == FileCall::Mark || call == FileCall::Birth)
            return fat ? ENOTSUP : kMake;
        if (fat && call == FileCall::RenameNoReplace)
            return EINVAL;
        if (fat && call == FileCall::OpenUnnamed)
            return EOPNOTSUPP;
        if (fat && call == FileCall::Link)
            return EPERM;
        if (fat && call == FileCall::CopyRange)
            return EOPNOTSUPP;
        // A folder opened (to be read, as no folder is opened otherwise) is no new name: a read-only
        // file system opens it.
        if (under(fRefused, path) && !(call == FileCall::Open && isFolder(path))
            && (call == FileCall::Open || call == FileCall::OpenUnnamed || call == FileCall::Rename
                || call == FileCall::RenameNoReplace || call == FileCall::Link
                || call == FileCall::MakeFolder))
            return EROFS;
        if (!fArmed)
            return kMake;
        const int step = static_cast<int>(fSteps.size());
        fSteps.push_back({ call, path });
        if (step != fAt || fFault == kKill)
            return kMake;
        // A write that takes part, or nothing, is no fault of any other call.
        if ((fFault == kShortWrite || fFault == kWroteNothing) && call != FileCall::Write
            && call != FileCall::CopyRange)
            return kMake;
        fStruck = true;
        return fFault;
    }

    void wrote(const char* path, std::size_t bytes) override
    {
        std::lock_guard guard(fLock);
        if (fArmed)
            fWritten[path] += bytes;
        if (!under(fFailingUnder, path))
            return;
        fFailingTook += bytes;
        if (fFailingFault == kKill && fFailingTook >= fFailingAfter)
            ::kill(::getpid(), SIGKILL);
    }

    void after(platform::files::FileCall, const char*) override
    {
        bool kill = false;
        {
            std::lock_guard guard(fLock);
            kill = fArmed && fFault == kKill && static_cast<int>(fSteps.size()) - 1 == fAt;
        }
        if (kill)
            ::kill(::getpid(), SIGKILL);
    }

private:
    static bool isFolder(const char* path)
    {
        struct stat st { };
        return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
    }

    // Whether path is folder (given with its '/') or lies in it.
    static bool under(const std::string& folder, const char* path)
    {
        return !folder.empty() && (std::string(path) + '/').rfind(folder, 0) == 0;
    }

    std::string fFatUnder;
    mutable std::mutex fLock;
    bool fArmed = false;
    int fAt = -1;
    int fFault = 0;
    bool fStruck = false;
    std::vector<Step> fSteps;
    std::map<std::string, std::uint64_t> fWritten;
    std::string fRefused;
    std::string fFailingUnder;
    std::uint64_t fFailingAfter = 0;
    int fFailingFault = 0;
    std::uint64_t fFailingTook = 0;
};

} // namespace testing_support
