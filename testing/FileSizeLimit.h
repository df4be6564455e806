#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testing_support {

// Limits the size of the files this process writes, so that a write fails part-way as on a full
// disk (SIGXFSZ is ignored, so the write returns an error instead of ending the process). Each
// test runs in a process of its own; the limit ends with the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit fOld {};
    void (*fOldHandler)(int) = nullptr;
};

} // namespace testing_support
