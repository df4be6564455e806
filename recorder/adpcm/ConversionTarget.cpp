#include "adpcm/ConversionTarget.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/com/ErrnoResult.h"
#include "platform/files/FileOwner.h"

namespace zavrec {

namespace {

// How long the conversion's thread keeps the committed file past its rename before it lets go:
// none unless the environment says so. A busy machine or a slow folder sync holds it up there for
// a while on its own; tests make it so for the readers that wait for the end.
std::chrono::milliseconds holdPastRename()
{
    const char* value = std::getenv(ConversionTarget::kHoldEnvironmentVariable);
    return std::chrono::milliseconds(value ? std::strtol(value, nullptr, 10) : 0);
}

} // namespace

ConversionTarget::ConversionTarget(std::filesystem::path target, platform::files::InProgressFile working)
    : fTarget(std::move(target))
    , fWorking(std::move(working))
{
}

ConversionTarget::~ConversionTarget()
{
    if (fWorking.isHeld())
        fWorking.remove();
}

media::HRESULT ConversionTarget::create(
    const std::filesystem::path& target, std::unique_ptr<ConversionTarget>& result)
{
    result.reset();
    if (target.filename().empty())
        return platform::com::resultFromErrno(EISDIR, platform::com::FileAccess::Write);
    try {
        // Hidden, beside the target, so the rename never crosses file systems.
        result.reset(new ConversionTarget(target, platform::files::InProgressFile::createBeside(target)));
        return media::S_OK;
    } catch (const std::system_error& e) {
        return platform::com::resultFromErrno(e.code().value(), platform::com::FileAccess::Write);
    }
}

media::HRESULT ConversionTarget::commit()
{
    if (!fWorking.isHeld())
        return media::S_OK;
    struct stat existing { };
    if (::stat(fTarget.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        platform::files::takeOwnerAndMode(fWorking.fd(), existing);
    else
        ::fchmod(fWorking.fd(), platform::files::modeOfNewFiles());
    // A second descriptor of the open file shares its lock, which then lasts until it is closed.
    const std::chrono::milliseconds hold = holdPastRename();
    const int held = hold.count() > 0 ? ::fcntl(fWorking.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    const std::error_code error = fWorking.replace(fTarget);
    if (held >= 0) {
        if (!error)
            std::this_thread::sleep_for(hold);
        ::close(held);
    }
    if (error)
        return platform::com::resultFromErrno(error.value(), platform::com::FileAccess::Write);
    return media::S_OK;
}

} // namespace zavrec
