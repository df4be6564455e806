#include "adpcm/ConversionTarget.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

#include "platform/com/ErrnoResult.h"
#include "platform/files/FileOwner.h"

namespace zavrec {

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
    if (const std::error_code error = fWorking.replace(fTarget))
        return platform::com::resultFromErrno(error.value(), platform::com::FileAccess::Write);
    return media::S_OK;
}

} // namespace zavrec
