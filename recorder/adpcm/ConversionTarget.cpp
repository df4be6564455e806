#include "adpcm/ConversionTarget.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "platform/com/ErrnoResult.h"

namespace zavrec {

namespace {
constexpr int kAttempts = 100;
}

ConversionTarget::ConversionTarget(std::filesystem::path target, std::filesystem::path working)
    : fTarget(std::move(target))
    , fWorking(std::move(working))
{
}

ConversionTarget::~ConversionTarget()
{
    if (!fCommitted)
        ::unlink(fWorking.c_str());
}

media::HRESULT ConversionTarget::create(
    const std::filesystem::path& target, std::unique_ptr<ConversionTarget>& result)
{
    result.reset();
    if (target.filename().empty())
        return platform::com::resultFromErrno(EISDIR, platform::com::FileAccess::Write);
    std::random_device seed;
    std::mt19937 random(seed());
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x.part", static_cast<unsigned>(random() & 0xFFFFFF));
        // Hidden, beside the target, so the rename never crosses file systems.
        std::filesystem::path working = target.parent_path() / ("." + target.filename().string() + suffix);
        const int fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            result.reset(new ConversionTarget(target, std::move(working)));
            return media::S_OK;
        }
        error = errno;
    }
    return platform::com::resultFromErrno(error, platform::com::FileAccess::Write);
}

media::HRESULT ConversionTarget::commit()
{
    if (fCommitted)
        return media::S_OK;
    if (::rename(fWorking.c_str(), fTarget.c_str()) != 0)
        return platform::com::resultFromErrno(errno, platform::com::FileAccess::Write);
    fCommitted = true;
    return media::S_OK;
}

} // namespace zavrec
