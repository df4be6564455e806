#include "platform/wmf/TempFileTarget.h"

#include "platform/files/FileOwner.h"
#include "platform/wmf/WmfError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::wmf {

TempFileTarget::TempFileTarget(std::filesystem::path target, files::InProgressFile::Kind kind)
    : fTarget(std::move(target))
{
    if (fTarget.empty() || !fTarget.has_filename())
        throw WmfError(WmfError::Kind::WriteFailed, "no target file name");
    try {
        // A hidden name, so that folder views do not show a half-written sound.
        fFile = files::InProgressFile::createBeside(fTarget, kind);
    } catch (const std::system_error& e) {
        const int err = e.code().value();
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot create a file beside " + fTarget.string() + ": " + std::strerror(err), err);
    }
}

TempFileTarget::~TempFileTarget()
{
    if (!fDone)
        fFile.remove();
}

void TempFileTarget::commit()
{
    if (fDone)
        return;
    // The temporary file was made private. A finished sound that takes the place of a file is
    // still the user's file: it keeps that file's owner, group and mode; a new one gets the
    // permissions any new file gets.
    struct stat replaced { };
    if (::stat(fTarget.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        files::takeOwnerAndMode(fFile.fd(), replaced);
    else
        ::fchmod(fFile.fd(), files::modeOfNewFiles());
    if (const std::error_code error = fFile.replace(fTarget)) {
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot rename the finished file to " + fTarget.string() + ": " + error.message(), error.value());
    }
    fDone = true;
}

bool TempFileTarget::commitAsNew()
{
    if (fDone)
        return true;
    ::fchmod(fFile.fd(), files::modeOfNewFiles());
    const std::error_code error = fFile.publishAs(fTarget);
    if (error == std::errc::file_exists)
        return false;
    if (error) {
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot put the finished file in place as " + fTarget.string() + ": " + error.message(),
            error.value());
    }
    fDone = true;
    return true;
}

void TempFileTarget::abandon(std::optional<std::uintmax_t> keepBytes)
{
    if (fDone)
        return;
    if (keepBytes && ::ftruncate(fFile.fd(), static_cast<off_t>(*keepBytes)) != 0) {
        // What is past the last whole piece stays; readers stop at it.
    }
    fFile.release();
    fDone = true;
}

} // namespace platform::wmf
