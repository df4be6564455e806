/*
 * Collects output in a working file beside the target and puts it in the target's place only on
 * commit. The order is create, write as often as needed, close, then commit; fFile holds the
 * working file and fClosed bars writes after close. Destruction discards a file that is still
 * held.
 */
#include "mp3/Mp3OutputFile.h"

#include "platform/files/FileOwner.h"

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zavrec {

Mp3OutputFile::~Mp3OutputFile()
{
    discard();
}

bool Mp3OutputFile::create(const std::filesystem::path& target)
{
    discard();
    // A path ending in a slash, such as "music/", has no file name and is refused.
    if (target.empty() || !target.has_filename())
        return false;
    std::error_code error;
    // A folder in the way cannot become the MP3 file; find that out before encoding.
    if (std::filesystem::is_directory(target, error))
        return false;
    try {
        fFile = platform::files::InProgressFile::createBeside(target);
    } catch (const std::system_error&) {
        return false;
    }
    fTarget = target;
    fClosed = false;
    return true;
}

bool Mp3OutputFile::write(const void* data, std::size_t size)
{
    if (!fFile.isHeld() || fClosed)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A write may take only part: of 1,000 bytes perhaps 600, then the other 400.
    while (size > 0) {
        const ssize_t n = ::write(fFile.fd(), bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Mp3OutputFile::close()
{
    if (!fFile.isHeld())
        return false;
    fClosed = true;
    // The descriptor stays open, because commit syncs again to cover bytes added by path in the
    // meantime.
    return ::fsync(fFile.fd()) == 0;
}

bool Mp3OutputFile::commit()
{
    if (!fFile.isHeld() || !close())
        return false;
    // Replacing a file keeps its owner, group and mode; a new one gets the mode of any new file.
    struct stat existing { };
    if (::stat(fTarget.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        platform::files::takeOwnerAndMode(fFile.fd(), existing);
    else
        ::fchmod(fFile.fd(), platform::files::modeOfNewFiles());
    // A true answer means the replacement failed.
    if (fFile.replace(fTarget)) {
        discard();
        return false;
    }
    return true;
}

void Mp3OutputFile::discard()
{
    if (fFile.isHeld())
        fFile.remove();
    fClosed = false;
}

} // namespace zavrec
