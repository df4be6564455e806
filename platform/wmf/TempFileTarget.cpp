#include "platform/wmf/TempFileTarget.h"

#include "platform/wmf/WmfError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    std::filesystem::path folder = fTarget.parent_path();
    if (folder.empty())
        folder = ".";
    // A hidden name, so that folder views do not show a half-written sound.
    std::string pattern = (folder / ("." + fTarget.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int err = errno;
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot create a file beside " + fTarget.string() + ": " + std::strerror(err), err);
    }
    ::close(fd);
    fTemp = name.data();
}

TempFileTarget::~TempFileTarget()
{
    if (!fCommitted && !fTemp.empty())
        ::unlink(fTemp.c_str());
}

void TempFileTarget::commit()
{
    if (fCommitted)
        return;
    // mkstemp made the file private; a finished sound gets the permissions any new file gets.
    ::chmod(fTemp.c_str(), 0666 & ~currentUmask());
    if (::rename(fTemp.c_str(), fTarget.c_str()) != 0) {
        const int err = errno;
        throw WmfError(WmfError::Kind::WriteFailed,
            "cannot rename the finished file to " + fTarget.string() + ": " + std::strerror(err), err);
    }
    fCommitted = true;
}

} // namespace platform::wmf
