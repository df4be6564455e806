#include "platform/files/HandedFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::files::handed {

namespace {

struct HandedEntry {
    int fd = -1; // -1: awaited, nothing made yet
    bool given = false; // made by the program (else by a writer)
    std::filesystem::path name;
};

struct HandedTable {
    std::mutex lock;
    std::map<std::string, HandedEntry> entries;
    std::function<void(const std::filesystem::path&)> observer;
};

// Tells the table's observer, outside the table's lock.
void observeHanded(HandedTable& t, const std::filesystem::path& name)
{
    std::function<void(const std::filesystem::path&)> observer;
    {
        std::lock_guard guard(t.lock);
        observer = t.observer;
    }
    if (observer)
        observer(name);
}

std::string handedKey(const std::filesystem::path& path)
{
    return path.lexically_normal().string();
}

void forgetHanded(HandedEntry& entry)
{
    if (entry.fd >= 0)
        ::close(entry.fd);
    entry.fd = -1;
}

} // namespace

// This copy's own table. One table serves the whole process: the first copy of this code the
// process knows by name (the program's; a component such as the recorder keeps its names to
// itself) serves every other copy, which asks for it by that name. Made at first use and never
// freed (a writer's thread may ask while the process ends).
extern "C" __attribute__((visibility("default"))) void* tellora_handed_files()
{
    static auto* const own = new HandedTable();
    return own;
}

namespace {

using GetHandedTable = void* (*)();

// The first loaded object that offers the table by name: the program's own scope first; a
// program that loads the suite's libraries privately (a host that loads the office add-in) offers
// it only from inside those, so every loaded object is asked, in the order of loading.
GetHandedTable firstHandedTableOffered()
{
    constexpr const char* kName = "tellora_handed_files";
    if (void* global = ::dlsym(RTLD_DEFAULT, kName))
        return reinterpret_cast<GetHandedTable>(global);
    std::vector<std::string> loaded;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* names) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        void* object = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!object)
            continue;
        void* offered = ::dlsym(object, kName);
        // Loaded before, it stays loaded as long as this process runs.
        ::dlclose(object);
        if (offered)
            return reinterpret_cast<GetHandedTable>(offered);
    }
    return nullptr;
}

HandedTable& handedTable()
{
    static auto* const shared = [] {
        const GetHandedTable first = firstHandedTableOffered();
        return static_cast<HandedTable*>(first ? first() : tellora_handed_files());
    }();
    return *shared;
}

} // namespace

void give(const std::filesystem::path& path, int fd)
{
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0)
        return;
    HandedTable& t = handedTable();
    {
        std::lock_guard guard(t.lock);
        HandedEntry& entry = t.entries[handedKey(path)];
        forgetHanded(entry);
        entry = { own, true, path };
    }
    observeHanded(t, path);
}

int openGiven(const std::filesystem::path& path)
{
    HandedTable& t = handedTable();
    std::lock_guard guard(t.lock);
    const auto found = t.entries.find(handedKey(path));
    if (found == t.entries.end() || !found->second.given || found->second.fd < 0)
        return -1;
    // Opened anew through the process's view of the open file, so that the writer's position is
    // its own; where there is no such view, the open file itself (the writer writes at offsets).
    const std::filesystem::path self = nameOfOpen(found->second.fd);
    const int fd = self.empty() ? -1 : ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    return fd >= 0 ? fd : ::fcntl(found->second.fd, F_DUPFD_CLOEXEC, 0);
}

void await(const std::filesystem::path& path)
{
    HandedTable& t = handedTable();
    std::lock_guard guard(t.lock);
    HandedEntry& entry = t.entries[handedKey(path)];
    forgetHanded(entry);
    entry = { -1, false, {} };
}

namespace {

bool keepMade(HandedTable& t, const std::filesystem::path& path, int fd, const std::filesystem::path& name)
{
    const auto found = t.entries.find(handedKey(path));
    if (found == t.entries.end() || found->second.given)
        return false;
    // Opened anew, read-only: a descriptor of the writer's own open file would keep the lock the
    // writer holds on it (platform/files/InProgressFile.h) after the writer let go of it.
    const std::filesystem::path self = nameOfOpen(fd);
    const int own = self.empty() ? -1 : ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (own < 0)
        return false;
    forgetHanded(found->second);
    found->second = { own, false, name };
    return true;
}

} // namespace

void made(const std::filesystem::path& path, int fd, const std::filesystem::path& name)
{
    HandedTable& t = handedTable();
    {
        std::lock_guard guard(t.lock);
        if (!keepMade(t, path, fd, name))
            return;
    }
    observeHanded(t, name);
}

void setObserver(std::function<void(const std::filesystem::path& name)> observer)
{
    HandedTable& t = handedTable();
    std::lock_guard guard(t.lock);
    t.observer = std::move(observer);
}

std::optional<Made> madeFor(const std::filesystem::path& path)
{
    HandedTable& t = handedTable();
    std::lock_guard guard(t.lock);
    const auto found = t.entries.find(handedKey(path));
    if (found == t.entries.end() || found->second.given || found->second.fd < 0)
        return std::nullopt;
    // Read-only, a position of its own.
    const std::filesystem::path self = nameOfOpen(found->second.fd);
    int fd = self.empty() ? -1 : ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fd = ::fcntl(found->second.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    return Made { fd, found->second.name };
}

void withdraw(const std::filesystem::path& path)
{
    HandedTable& t = handedTable();
    std::lock_guard guard(t.lock);
    const auto found = t.entries.find(handedKey(path));
    if (found == t.entries.end())
        return;
    forgetHanded(found->second);
    t.entries.erase(found);
}

std::filesystem::path nameOfOpen(int fd)
{
    if (fd < 0)
        return {};
    std::filesystem::path self = "/proc/self/fd/" + std::to_string(fd);
    struct stat viaName { };
    struct stat open { };
    // The view shows this very file (a /proc of another process namespace would not).
    if (::stat(self.c_str(), &viaName) != 0 || ::fstat(fd, &open) != 0 || viaName.st_dev != open.st_dev
        || viaName.st_ino != open.st_ino)
        return {};
    return self;
}

} // namespace platform::files::handed
