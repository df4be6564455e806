#include "platform/files/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

std::vector<std::string> namesIn(int folderFd)
{
    std::vector<std::string> names;
    // A fresh opening of the folder: a dup would share the read position of an earlier pass.
    const int copy = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace platform::files
