// stalling_folder SOURCE MOUNTPOINT: a FUSE file system that shows the folder SOURCE at
// MOUNTPOINT, every call passed through. Tests stop it with SIGSTOP to make a share that stops
// answering (as an sshfs share does when its server stops): every file call on MOUNTPOINT then
// waits until SIGCONT. It runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT).
#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Absolute path of SOURCE, set once in main before fuse_main starts and only read by the handlers.
std::string gSource;

// FUSE hands over paths that begin with '/' at the mount's root, so plain joining is enough:
// "/a/b" under "/tmp/src" becomes "/tmp/src/a/b".
std::string real(const char* path)
{
    return gSource + path;
}

// Turns the -1 and errno of a system call into the negative errno that FUSE handlers return; zero
// and byte counts pass unchanged. It must take the call's value directly, before anything else can
// overwrite errno.
int result(int value)
{
    return value < 0 ? -errno : value;
}

int getattrOf(const char* path, struct stat* st, fuse_file_info*)
{
    // lstat describes a symbolic link itself, not the file it points to.
    return result(::lstat(real(path).c_str(), st));
}

int readdirOf(
    const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir)
        return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st { };
        st.st_ino = entry->d_ino;
        st.st_mode = DTTOIF(entry->d_type);
        // Passing offset 0 makes the library gather the whole listing in one call, which is why
        // the offset parameter is unused. A nonzero answer means that no further entry is
        // accepted.
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)))
            break;
    }
    ::closedir(dir);
    return 0;
}

int openOf(const char* path, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    // The descriptor travels in fh: read, write, fsync, truncate and release work on it without
    // looking up the path again, so they still reach the file after a rename or unlink.
    fi->fh = uint64_t(fd);
    return 0;
}

int createOf(const char* path, mode_t mode, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int readOf(const char*, char* buffer, size_t size, off_t at, fuse_file_info* fi)
{
    // pread takes its position from the request, so the descriptor's own offset plays no part. A
    // read at the end of the file gives 0.
    return result(int(::pread(int(fi->fh), buffer, size, at)));
}

int writeOf(const char*, const char* buffer, size_t size, off_t at, fuse_file_info* fi)
{
    return result(int(::pwrite(int(fi->fh), buffer, size, at)));
}

int releaseOf(const char*, fuse_file_info* fi)
{
    ::close(int(fi->fh));
    return 0;
}

int fsyncOf(const char*, int, fuse_file_info* fi)
{
    // The ignored int asks for a data-only sync; a full fsync covers that case as well.
    return result(::fsync(int(fi->fh)));
}

int unlinkOf(const char* path)
{
    return result(::unlink(real(path).c_str()));
}

int mkdirOf(const char* path, mode_t mode)
{
    return result(::mkdir(real(path).c_str(), mode));
}

int rmdirOf(const char* path)
{
    return result(::rmdir(real(path).c_str()));
}

int renameOf(const char* from, const char* to, unsigned int flags)
{
    // renameat2 rather than rename, so that flags such as RENAME_NOREPLACE reach the underlying
    // file system.
    return result(::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
}

int linkOf(const char* from, const char* to)
{
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int truncateOf(const char* path, off_t size, fuse_file_info* fi)
{
    // fi is null when the file is truncated by path without an open handle.
    return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int chmodOf(const char* path, mode_t mode, fuse_file_info*)
{
    return result(::chmod(real(path).c_str(), mode));
}

int utimensOf(const char* path, const timespec times[2], fuse_file_info*)
{
    // Sets the times of a symbolic link itself, in line with the lstat in getattrOf.
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int statfsOf(const char* path, struct statvfs* st)
{
    return result(::statvfs(real(path).c_str(), st));
}

int accessOf(const char* path, int mask)
{
    return result(::access(real(path).c_str(), mask));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stalling_folder SOURCE MOUNTPOINT\n");
        return 2;
    }
    // Made absolute before mounting, so the handlers do not depend on the working directory. A
    // SOURCE that does not exist ends the program here with 2.
    char* resolved = ::realpath(argv[1], nullptr);
    if (!resolved) {
        std::perror(argv[1]);
        return 2;
    }
    gSource = resolved;
    ::free(resolved);
    // Value-initialised, so a handler not set below is null, which tells libfuse that it is not
    // supplied.
    fuse_operations ops {};
    ops.getattr = getattrOf;
    ops.readdir = readdirOf;
    ops.open = openOf;
    ops.create = createOf;
    ops.read = readOf;
    ops.write = writeOf;
    ops.release = releaseOf;
    ops.fsync = fsyncOf;
    ops.unlink = unlinkOf;
    ops.mkdir = mkdirOf;
    ops.rmdir = rmdirOf;
    ops.rename = renameOf;
    ops.link = linkOf;
    ops.truncate = truncateOf;
    ops.chmod = chmodOf;
    ops.utimens = utimensOf;
    ops.statfs = statfsOf;
    ops.access = accessOf;
    // In the foreground, one thread: a stopped process answers nothing at all.
    char name[] = "stalling_folder";
    char foreground[] = "-f";
    char single[] = "-s";
    // Laid out like an argv: four arguments and a closing null that the count leaves out.
    char* fuseArgs[] = { name, foreground, single, argv[2], nullptr };
    return fuse_main(4, fuseArgs, &ops, nullptr);
}
