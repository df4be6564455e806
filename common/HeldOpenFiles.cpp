#include "common/HeldOpenFiles.h"

#include "common/PosixFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace tellora::held_open {

namespace {

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

// The device of each mount of this process's mount namespace, by mount id (/proc/self/mountinfo).
std::map<long, dev_t> mountDevices()
{
    std::map<long, dev_t> devices;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return devices;
    std::string text;
    char buffer[8192];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(fd);
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        unsigned major = 0;
        unsigned minor = 0;
        long id = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + at, "%ld %ld %u:%u", &id, &parent, &major, &minor) == 4)
            devices[id] = makedev(major, minor);
        at = end + 1;
    }
    return devices;
}

// The mount id and inode an fdinfo file gives; false when it gives no inode (older kernels).
bool mountAndInode(const std::string& fdinfo, long* mount, unsigned long long* inode)
{
    const int fd = ::open(fdinfo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    const char* mountLine = std::strstr(text, "mnt_id:");
    const char* inodeLine = std::strstr(text, "\nino:");
    if (!mountLine || !inodeLine)
        return false;
    *mount = std::strtol(mountLine + 7, nullptr, 10);
    *inode = std::strtoull(inodeLine + 5, nullptr, 10);
    return true;
}

} // namespace

bool isHeldOpen(const QString& path)
{
    const QByteArray native = posix_files::nativePath(path);
    struct stat wanted { };
    if (::stat(native.constData(), &wanted) != 0)
        return false;
    // The path a link of a process's open file names for it: the file's own, its links resolved.
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(native.constData(), nullptr), std::free);
    const std::string canonical = resolved ? std::string(resolved.get()) : std::string();
    const std::map<long, dev_t> devices = mountDevices();

    Folder proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return false;
    std::string linked(4096, '\0');
    while (const dirent* process = ::readdir(proc.get())) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        const std::string base = std::string("/proc/") + process->d_name;
        Folder fds(::opendir((base + "/fd").c_str()), ::closedir);
        if (!fds)
            continue; // gone meanwhile, or another user's process
        while (const dirent* entry = ::readdir(fds.get())) {
            if (entry->d_name[0] == '.')
                continue;
            // Neither the link nor the fdinfo is followed into the open file's file system.
            long mount = 0;
            unsigned long long inode = 0;
            if (mountAndInode(base + "/fdinfo/" + entry->d_name, &mount, &inode) && inode == wanted.st_ino) {
                const auto device = devices.find(mount);
                if (device != devices.end() && device->second == wanted.st_dev)
                    return true;
            }
            const ssize_t length
                = ::readlink((base + "/fd/" + entry->d_name).c_str(), linked.data(), linked.size());
            if (!canonical.empty() && length == ssize_t(canonical.size())
                && linked.compare(0, size_t(length), canonical) == 0)
                return true;
        }
    }
    return false;
}

void awayFromWindowThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return work();
    // Whether work is done, shared with its thread.
    struct Done {
        std::mutex mutex;
        bool done = false;
    };
    const auto done = std::make_shared<Done>();
    std::thread([done, &work] {
        work();
        // Wakes the loop below, which waits for events of the window's thread. Posted while the
        // lock is held: the caller returns only once it sees work done, so the application (which
        // the program may end right after) is still there while the wake is posted.
        const std::lock_guard lock(done->mutex);
        done->done = true;
        if (QCoreApplication* running = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                running, [] {}, Qt::QueuedConnection);
    }).detach();
    QEventLoop loop;
    for (;;) {
        {
            const std::lock_guard lock(done->mutex);
            if (done->done)
                return;
        }
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace tellora::held_open
