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

namespace {
// umask() can only be read by changing it, which would race with other threads creating
// files; Linux shows it in /proc instead.
mode_t currentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 022;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
        return static_cast<mode_t>(mask);
    }
    return 022;
}
} // namespace

TempFileTarget::TempFileTarget(std::filesystem::path target)
    : fTarget(std::move(target))
{
    if (fTarget.empty() || !fTarget.has_filename())
        throw WmfError(WmfError::Kind::WriteFailed, "no target file name");
    try {
        // A hidden name, so that folder views do not show a half-written sound.
        fFile = files::InProgressFile::createBeside(fTarget);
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
        ::fchmod(fFile.fd(), 0666 & ~currentUmask());
    if (::rename(fFile.path().c_str(), fTarget.c_str()) != 0) {
        const int err = errno;
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot rename the finished file to " + fTarget.string() + ": " + std::strerror(err), err);
    }
    // Held until it has its final name: until then it is in progress.
    fFile.release();
    fDone = true;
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
