#include "platform/registry/HiveFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/HiveText.h"

namespace platform::registry {

namespace fs = std::filesystem;

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fFd(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fFd; }
    void reset()
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
    }
    // close() reports late write errors of some file systems, so the write path checks it.
    bool close()
    {
        const int fd = fFd;
        fFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fFd;
};

[[noreturn]] void fail(const std::string& what, const fs::path& file, int error)
{
    throw RegistryError(what + " " + file.string() + ": " + std::strerror(error), std::strerror(error));
}

bool readWhole(int fd, std::string& out)
{
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool writeWhole(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would be tried for ever.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A hive kept as a symbolic link (a dotfiles checkout) is written where the link points, so the
// link survives the rename.
fs::path writeTarget(const fs::path& file)
{
    std::error_code ec;
    if (fs::is_symlink(file, ec)) {
        const fs::path target = fs::weakly_canonical(file, ec);
        if (!ec)
            return target;
    }
    return file;
}

// A temporary file beside the hive's target, named after it; -1 with errno when none can be made.
int createTemporaryBeside(const fs::path& target, std::string& path)
{
    path = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    return ::mkostemp(path.data(), O_CLOEXEC);
}

void createFolderOf(const fs::path& file)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw RegistryError(
            "cannot create the folder of " + file.string() + ": " + ec.message(), ec.message());
}

// The hive's lock lives in a side file: the hive itself is replaced on every write, and a lock
// on a file that has just been renamed away would exclude nobody.
int openLock(const fs::path& file, fs::path& lockPath)
{
    lockPath = file.string() + ".lock";
    return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void writeReplacing(const fs::path& file, const std::string& text)
{
    const fs::path target = writeTarget(file);
    std::string pattern;
    FileDescriptor temp(createTemporaryBeside(target, pattern));
    if (temp.get() < 0)
        fail("cannot create a temporary file beside", target, errno);
    const fs::path tempPath = pattern;
    try {
        // The settings are the user's alone: a hive once written readable by others is not kept so.
        if (::fchmod(temp.get(), 0600) != 0)
            fail("cannot set the mode of", tempPath, errno);
        if (!writeWhole(temp.get(), text))
            fail("cannot write", tempPath, errno);
        if (::fsync(temp.get()) != 0)
            fail("cannot flush", tempPath, errno);
        if (!temp.close())
            fail("cannot close", tempPath, errno);
        if (::rename(tempPath.c_str(), target.c_str()) != 0)
            fail("cannot replace", target, errno);
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // The rename is only durable once the folder is flushed; a failure here loses nothing.
    FileDescriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

} // namespace

HiveFile::Contents HiveFile::read(const fs::path& file)
{
    Contents contents;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        contents.state = errno == ENOENT ? State::Missing : State::Unreadable;
        return contents;
    }
    std::string text;
    if (!readWhole(fd.get(), text)) {
        contents.state = State::Unreadable;
        return contents;
    }
    HiveText::Parsed parsed = HiveText::parse(text);
    contents.root = std::move(parsed.root);
    contents.state = parsed.clean ? State::Clean : State::Damaged;
    contents.problem = std::move(parsed.problem);
    return contents;
}

std::string HiveFile::writeRefusal(const Contents& contents)
{
    switch (contents.state) {
    case State::Unreadable:
        return "cannot be read";
    case State::Damaged:
        return contents.problem.empty() ? std::string("has lines that cannot be read") : contents.problem;
    case State::Missing:
    case State::Clean:
        break;
    }
    return {};
}

std::string HiveFile::writeProblem(const fs::path& file)
{
    try {
        createFolderOf(file);
    } catch (const RegistryError& error) {
        return error.cause();
    }
    fs::path lockPath;
    if (FileDescriptor lock(openLock(file, lockPath)); lock.get() < 0)
        return std::strerror(errno);
    std::string temporary;
    FileDescriptor probe(createTemporaryBeside(writeTarget(file), temporary));
    if (probe.get() < 0)
        return std::strerror(errno);
    ::unlink(temporary.c_str());
    return {};
}

bool HiveFile::update(const fs::path& file, const std::function<bool(HiveKey&)>& change)
{
    createFolderOf(file);
    fs::path lockPath;
    FileDescriptor lock(openLock(file, lockPath));
    if (lock.get() < 0)
        fail("cannot open the lock file", lockPath, errno);
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            fail("cannot lock", lockPath, errno);
    }

    Contents contents = read(file);
    if (const std::string refusal = writeRefusal(contents); !refusal.empty())
        throw RegistryError("the registry hive " + file.string() + " " + refusal
                + "; not writing it, so that nothing in it is lost",
            refusal);

    if (!change(contents.root))
        return false;
    writeReplacing(file, HiveText::format(contents.root));
    return true;
}

} // namespace platform::registry
