#pragma once

#include <cstddef>
#include <sys/types.h>

struct statvfs;
struct statx;

// The file-system calls a take's end and its recovery make, through one door: by default each is
// the system's own call; a hook set by a test hears of every call before it is made and may answer
// in the system's place (a full disk, an I/O error, a file system that keeps no hard links, no
// birth times or no marks, a write that takes only part of what it was given), or end the process
// right after it. Each call counts as one step of the road it is made on.
//
// No Qt and no state besides the hook.
namespace platform::files {

enum class FileCall {
    Open, // a file opened or made (open, openat)
    OpenUnnamed, // a file made without a name in a folder (O_TMPFILE)
    Write,
    Fsync,
    Rename, // rename, which replaces what bears the name
    RenameNoReplace, // renameat2 RENAME_NOREPLACE
    Link, // link, linkat
    Unlink, // unlink, unlinkat, rmdir
    MakeFolder, // mkdir
    Truncate, // an open file cut to a length (ftruncate)
    Copy, // the start of a copy of one open file into another
    CopyRange, // a stretch of one open file copied into another by the kernel (copy_file_range)
    FolderSync, // a folder's entries made to reach the disk
    Statfs, // the room a file system has
    // Not steps of a road: what the file system keeps.
    Mark, // an extended attribute put on a file
    Birth, // a file's birth time asked for
};

// The name of a call, for tests that list their steps.
const char* nameOf(FileCall call);

class FileCallHook {
public:
    // What before() answers: make the call; or fail it with the errno given (a positive number).
    static constexpr int kMake = 0;
    // Write and CopyRange only: the call takes half of what it was given (at least one byte).
    static constexpr int kShortWrite = -1;
    // Write and CopyRange only: the call answers 0, having taken nothing (a device that takes no
    // more and says no more).
    static constexpr int kWroteNothing = -3;

    virtual ~FileCallHook() = default;
    // Before each call, with the path it names (for a write or a kernel copy, the path of the file
    // written, as the system tells it; empty when it cannot).
    virtual int before(FileCall call, const char* path) = 0;
    // After a call that was made, whatever it answered.
    virtual void after(FileCall, const char*) { }
    // After a write or a kernel copy that took bytes: the file written (its path, where the system
    // tells it) and how many bytes it took.
    virtual void wrote(const char*, std::size_t) { }
};

// The hook of the whole process (null: every call is the system's). The hook must outlive its
// setting.
void setFileCallHook(FileCallHook* hook);

// The calls. Each answers as the system call it stands for, with errno set on failure.
namespace calls {

int open(const char* path, int flags, mode_t mode = 0);
int openAt(int folder, const char* path, int flags, mode_t mode = 0);
ssize_t write(int fd, const void* data, std::size_t size);
int fsync(int fd);
int rename(const char* from, const char* to);
// A rename that refuses an existing name (renameat2 RENAME_NOREPLACE).
int renameNoReplace(const char* from, const char* to);
int link(const char* from, const char* to);
int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int unlink(const char* path);
int unlinkAt(int folder, const char* name, int flags);
int rmdir(const char* path);
int mkdir(const char* path, mode_t mode);
int ftruncate(int fd, off_t length);
// Tells the hook a copy begins; false, with errno set, when it fails there.
bool copyBegins(const char* path);
// copy_file_range(2) from the file open as in, at *inAt (its own position when null), into the
// file open as out at its position.
ssize_t copyRange(int in, off_t* inAt, int out, std::size_t size);
// Makes the entries of the folder open as fd reach the disk.
int syncFolder(int fd, const char* path);
int statvfs(const char* path, struct ::statvfs* st);
int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
// The mark put on the file at path itself, never on what a link there leads to.
int lsetxattr(const char* path, const char* name, const void* value, std::size_t size, int flags);
ssize_t lgetxattr(const char* path, const char* name, void* value, std::size_t size);
ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
int statx(int folder, const char* path, int flags, unsigned int mask, struct ::statx* st);

} // namespace calls

} // namespace platform::files
