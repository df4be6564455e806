/*
 * Proves that a path can be read and is a regular file, then keeps only the name and an open flag;
 * no descriptor stays held, so the reader opens the file again by name.
 */
#include "platform/speech/SpFileStream.h"

#include "platform/speech/SpeechError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::speech {

void SpFileStream::open(const std::filesystem::path& file)
{
    close();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SpeechError("Cannot open file \"" + file.string() + "\": " + std::strerror(errno));
    // A folder opens read-only without an error too, so the type is checked.
    struct stat info { };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        throw SpeechError("Cannot open file \"" + file.string() + "\": not a file");
    fFile = file;
    fOpen = true;
}

void SpFileStream::close()
{
    fOpen = false;
}

} // namespace platform::speech
