#include "mp3/Mp3OutputFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zavrec {

Mp3OutputFile::~Mp3OutputFile()
{
    discard();
}

bool Mp3OutputFile::create(const std::filesystem::path& target)
{
    discard();
    if (target.empty() || !target.has_filename())
        return false;
    std::error_code error;
    // A folder in the way cannot become the MP3 file; find that out before encoding.
    if (std::filesystem::is_directory(target, error))
        return false;

    std::random_device entropy;
    std::mt19937_64 random(entropy());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix)
            c = kLetters[random() % (sizeof kLetters - 1)];
        std::filesystem::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + "." + suffix + ".part");
        // Created as fopen("wb") would create the target, so the umask decides the mode.
        const int file = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            fFile = file;
            fWorkingPath = std::move(candidate);
            fTarget = target;
            // Replacing a file keeps the permissions its owner gave it.
            struct stat existing { };
            if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
                ::fchmod(fFile, existing.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool Mp3OutputFile::write(const void* data, std::size_t size)
{
    if (fFile < 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fFile, bytes, size);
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
    if (fFile < 0)
        return !fWorkingPath.empty();
    const int result = ::close(fFile);
    fFile = -1;
    return result == 0;
}

bool Mp3OutputFile::commit()
{
    if (fWorkingPath.empty() || !close())
        return false;
    if (std::rename(fWorkingPath.c_str(), fTarget.c_str()) != 0) {
        discard();
        return false;
    }
    fWorkingPath.clear();
    return true;
}

void Mp3OutputFile::discard()
{
    if (fFile >= 0)
        ::close(fFile);
    fFile = -1;
    if (!fWorkingPath.empty())
        ::unlink(fWorkingPath.c_str());
    fWorkingPath.clear();
}

} // namespace zavrec
