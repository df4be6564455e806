#include "platform/files/FileCalls.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::files {

// One hook for the whole process, however many of its libraries hold a copy of this code: the
// variable is visible to the dynamic linker, which binds every copy to one of them.
__attribute__((visibility("default"))) std::atomic<FileCallHook*> gFileCallHook { nullptr };

namespace {

// How much of what a writing call was given it takes.
enum class Taken { All, Half, Nothing };

// Asks the hook; answers the errno to fail with (0: make the call).
int asked(FileCall call, const char* path, Taken* taken = nullptr)
{
    FileCallHook* hook = gFileCallHook.load();
    if (!hook)
        return 0;
    const int answer = hook->before(call, path ? path : "");
    if (answer == FileCallHook::kShortWrite || answer == FileCallHook::kWroteNothing) {
        if (taken)
            *taken = answer == FileCallHook::kShortWrite ? Taken::Half : Taken::Nothing;
        return 0;
    }
    return answer > 0 ? answer : 0;
}

// Where the file open as fd is, for a hook that tells file systems apart; empty without a hook.
std::string pathOfOpen(int fd)
{
    if (!gFileCallHook.load())
        return {};
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void made(FileCall call, const char* path)
{
    if (FileCallHook* hook = gFileCallHook.load())
        hook->after(call, path ? path : "");
}

// The call made, or failed as the hook answers; the hook told after a made call, errno kept.
template <class Call> auto through(FileCall call, const char* path, Call make)
{
    if (const int error = asked(call, path)) {
        errno = error;
        return decltype(make())(-1);
    }
    const auto result = make();
    const int error = errno;
    made(call, path);
    errno = error;
    return result;
}

// A call that writes size bytes, made with as many as the hook lets it take (make(n) writes n):
// failed as the hook answers, or answering 0 where the hook says it takes nothing.
template <class Make> ssize_t writing(FileCall call, const char* path, std::size_t size, Make make)
{
    Taken taken = Taken::All;
    if (const int error = asked(call, path, &taken)) {
        errno = error;
        return -1;
    }
    if (taken == Taken::Nothing)
        return 0;
    if (taken == Taken::Half && size > 1)
        size /= 2;
    const ssize_t result = make(size);
    const int error = errno;
    made(call, path);
    if (FileCallHook* hook = gFileCallHook.load(); hook && result > 0)
        hook->wrote(path ? path : "", static_cast<std::size_t>(result));
    errno = error;
    return result;
}

} // namespace

const char* nameOf(FileCall call)
{
    switch (call) {
    case FileCall::Open:
        return "open";
    case FileCall::OpenUnnamed:
        return "open-unnamed";
    case FileCall::Write:
        return "write";
    case FileCall::Fsync:
        return "fsync";
    case FileCall::Rename:
        return "rename";
    case FileCall::RenameNoReplace:
        return "rename-no-replace";
    case FileCall::Link:
        return "link";
    case FileCall::Unlink:
        return "unlink";
    case FileCall::MakeFolder:
        return "make-folder";
    case FileCall::Truncate:
        return "truncate";
    case FileCall::Copy:
        return "copy";
    case FileCall::CopyRange:
        return "copy-range";
    case FileCall::FolderSync:
        return "folder-sync";
    case FileCall::Statfs:
        return "statfs";
    case FileCall::Mark:
        return "mark";
    case FileCall::Birth:
        return "birth";
    }
    return "?";
}

void setFileCallHook(FileCallHook* hook)
{
    gFileCallHook.store(hook);
}

namespace calls {

int open(const char* path, int flags, mode_t mode)
{
    const FileCall call = (flags & O_TMPFILE) == O_TMPFILE ? FileCall::OpenUnnamed : FileCall::Open;
    return through(call, path, [&] { return ::open(path, flags, mode); });
}

int openAt(int folder, const char* path, int flags, mode_t mode)
{
    return through(FileCall::Open, path, [&] { return ::openat(folder, path, flags, mode); });
}

ssize_t write(int fd, const void* data, std::size_t size)
{
    // The file's path: a hook may tell file systems apart by it.
    const std::string path = pathOfOpen(fd);
    return writing(
        FileCall::Write, path.c_str(), size, [&](std::size_t taken) { return ::write(fd, data, taken); });
}

int fsync(int fd)
{
    return through(FileCall::Fsync, nullptr, [&] { return ::fsync(fd); });
}

int rename(const char* from, const char* to)
{
    return through(FileCall::Rename, to, [&] { return ::rename(from, to); });
}

int renameNoReplace(const char* from, const char* to)
{
    return through(FileCall::RenameNoReplace, to,
        [&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
}

int link(const char* from, const char* to)
{
    return through(FileCall::Link, to, [&] { return ::link(from, to); });
}

int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return through(FileCall::Link, to, [&] { return ::linkat(fromFolder, from, toFolder, to, flags); });
}

int unlink(const char* path)
{
    return through(FileCall::Unlink, path, [&] { return ::unlink(path); });
}

int unlinkAt(int folder, const char* name, int flags)
{
    return through(FileCall::Unlink, name, [&] { return ::unlinkat(folder, name, flags); });
}

int rmdir(const char* path)
{
    return through(FileCall::Unlink, path, [&] { return ::rmdir(path); });
}

int mkdir(const char* path, mode_t mode)
{
    return through(FileCall::MakeFolder, path, [&] { return ::mkdir(path, mode); });
}

int ftruncate(int fd, off_t length)
{
    // The file's path: a hook may tell file systems apart by it.
    const std::string path = pathOfOpen(fd);
    return through(FileCall::Truncate, path.c_str(), [&] { return ::ftruncate(fd, length); });
}

bool copyBegins(const char* path)
{
    return through(FileCall::Copy, path, [] { return 0; }) == 0;
}

ssize_t copyRange(int in, off_t* inAt, int out, std::size_t size)
{
    // The target's path: a hook may tell file systems apart by it.
    const std::string path = pathOfOpen(out);
    return writing(FileCall::CopyRange, path.c_str(), size,
        [&](std::size_t taken) { return ::copy_file_range(in, inAt, out, nullptr, taken, 0); });
}

int syncFolder(int fd, const char* path)
{
    return through(FileCall::FolderSync, path, [&] { return ::fsync(fd); });
}

int statvfs(const char* path, struct ::statvfs* st)
{
    return through(FileCall::Statfs, path, [&] { return ::statvfs(path, st); });
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    if (const int error = asked(FileCall::Mark, pathOfOpen(fd).c_str())) {
        errno = error;
        return -1;
    }
    return ::fsetxattr(fd, name, value, size, flags);
}

int lsetxattr(const char* path, const char* name, const void* value, std::size_t size, int flags)
{
    if (const int error = asked(FileCall::Mark, path)) {
        errno = error;
        return -1;
    }
    return ::lsetxattr(path, name, value, size, flags);
}

ssize_t lgetxattr(const char* path, const char* name, void* value, std::size_t size)
{
    if (const int error = asked(FileCall::Mark, path)) {
        errno = error;
        return -1;
    }
    return ::lgetxattr(path, name, value, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size)
{
    if (const int error = asked(FileCall::Mark, pathOfOpen(fd).c_str())) {
        errno = error;
        return -1;
    }
    return ::fgetxattr(fd, name, value, size);
}

int statx(int folder, const char* path, int flags, unsigned int mask, struct ::statx* st)
{
    const int result = ::statx(folder, path, flags, mask, st);
    // A file system that keeps no birth time answers without it.
    const std::string named = *path ? std::string(path) : pathOfOpen(folder);
    if (result == 0 && asked(FileCall::Birth, named.c_str()) != 0) {
        st->stx_mask &= ~static_cast<unsigned int>(STATX_BTIME);
        st->stx_btime = {};
    }
    return result;
}

} // namespace calls

} // namespace platform::files
