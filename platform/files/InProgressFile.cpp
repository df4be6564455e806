#include "platform/files/InProgressFile.h"

#include "platform/files/FileCalls.h"

#include "platform/files/FileIdentity.h"
#include "platform/files/FileMark.h"
#include "platform/files/NameWithoutReplacing.h"
#include "platform/files/NamingSteps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform::files {

namespace {

namespace fs = std::filesystem;

constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameLetterCount = sizeof kNameLetters - 1;
constexpr std::size_t kWholeSuffixLength = 6;
constexpr std::size_t kMaxCopyDigits = 8;
constexpr const char* kCopyMarker = ".copy-";
constexpr int kNameAttempts = 100;
// The system's mark on its working files: what the file is for and which file it was given to,
// "<kind> <device> <inode> <birth>" (FileIdentity; birth 0 where the file system keeps none). A
// copy of a working file made with its attributes (cp -a, rsync -X) carries the mark of another
// file and proves nothing; so does a mark of an older build, which named the kind alone.
constexpr const char* kMarkAttribute = "user.tellora.working";
constexpr std::string_view kMarkWhole = "whole";
constexpr std::string_view kMarkCopy = "copy";
constexpr std::string_view kMarkTake = "take";

std::string_view markOf(InProgressFile::Kind kind)
{
    switch (kind) {
    case InProgressFile::Kind::Whole:
        return kMarkWhole;
    case InProgressFile::Kind::Copy:
        return kMarkCopy;
    case InProgressFile::Kind::Take:
        return kMarkTake;
    }
    return kMarkWhole;
}

std::optional<InProgressFile::Kind> kindOf(std::string_view said)
{
    if (said == kMarkWhole)
        return InProgressFile::Kind::Whole;
    if (said == kMarkCopy)
        return InProgressFile::Kind::Copy;
    if (said == kMarkTake)
        return InProgressFile::Kind::Take;
    return std::nullopt;
}

std::optional<std::uint64_t> numberOf(std::string_view digits)
{
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

struct Mark {
    InProgressFile::Kind kind;
    FileIdentity identity;
};

// A mark of the present format, or nothing.
std::optional<Mark> parsed(std::string_view said)
{
    std::string_view fields[4];
    for (std::string_view& field : fields) {
        const std::size_t space = said.find(' ');
        field = said.substr(0, space);
        said = space == std::string_view::npos ? std::string_view() : said.substr(space + 1);
    }
    if (!said.empty())
        return std::nullopt;
    const auto kind = kindOf(fields[0]);
    const auto device = numberOf(fields[1]);
    const auto inode = numberOf(fields[2]);
    const auto birth = numberOf(fields[3]);
    if (!kind || !device || !inode || !birth || *inode == 0)
        return std::nullopt;
    return Mark { *kind, { *device, *inode, *birth } };
}

// A file system without extended attributes leaves the file unmarked: never cleaned up.
void mark(int fd, InProgressFile::Kind kind)
{
    const FileIdentity self = FileIdentity::ofOpen(fd);
    if (!self.isKnown())
        return;
    const std::string value = std::string(markOf(kind)) + ' ' + std::to_string(self.device) + ' '
        + std::to_string(self.inode) + ' ' + std::to_string(self.birth);
    static_cast<void>(putMark(fd, kMarkAttribute, value));
}

// Takes the mark off an open working file before it gets its final name, so that neither the
// finished file nor any copy of it made with its attributes carries it; gives it back when the
// file keeps its working name after all.
class Unmarked {
public:
    explicit Unmarked(int fd)
        : fFd(fd)
        , fMark(markOnOpen(fd, kMarkAttribute))
    {
        removeMark(fFd, kMarkAttribute);
    }
    void keep() { fMark.reset(); }
    ~Unmarked()
    {
        if (fMark)
            putMark(fFd, kMarkAttribute, *fMark);
    }
    Unmarked(const Unmarked&) = delete;
    Unmarked& operator=(const Unmarked&) = delete;

private:
    int fFd;
    std::optional<std::string> fMark;
};

std::error_code lastError()
{
    return { errno, std::generic_category() };
}

// Makes the entries of the folder holding file reach the disk; the error when they may not have.
std::error_code syncFolderOf(const fs::path& file)
{
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    const std::error_code synced
        = calls::syncFolder(fd, folder.c_str()) == 0 ? std::error_code() : lastError();
    ::close(fd);
    return synced;
}

std::uint64_t randomBits()
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    // Early in boot the kernel's pool may not be ready; names need to differ, not to be secret.
    static thread_local std::mt19937_64 fallback { std::random_device {}()
        ^ static_cast<unsigned>(::getpid()) };
    return fallback();
}

std::string workingName(const std::string& targetName, InProgressFile::Kind kind)
{
    std::uint64_t bits = randomBits();
    if (kind == InProgressFile::Kind::Copy) {
        char hex[kMaxCopyDigits + 1];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bits & 0xFFFFFFFFu));
        return "." + targetName + kCopyMarker + hex;
    }
    std::string name = "." + targetName + ".";
    for (std::size_t i = 0; i < kWholeSuffixLength; ++i) {
        name += kNameLetters[bits % kNameLetterCount];
        bits /= kNameLetterCount;
    }
    return name;
}

[[noreturn]] void throwErrno(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

void lockHeld(int fd)
{
    // Blocking: a file of our own making is held by nobody but, at most, an asker for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
}

bool isNameLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::optional<std::string> plausibleTarget(std::string target)
{
    if (target.empty() || target == "." || target == "..")
        return std::nullopt;
    return target;
}

// The system's mark says it is a working file, or its file system keeps no marks at all (a FAT
// stick), where the name and the lock are all there is to go by. A file without the mark on a file
// system that keeps them is no working file of the system's: a finished file, or a user's copy.
bool markedOrUnmarkable(const fs::path& file)
{
    return workingMark(file) || !keepsMarks(file);
}

bool isDisposable(const fs::path& file)
{
    const auto kind = workingMark(file);
    return kind && *kind != InProgressFile::Kind::Take;
}

std::vector<fs::path> abandonedWhere(
    const fs::path& folder, const std::optional<std::string>& target, bool onlyDisposable)
{
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return found;
    for (const fs::directory_entry& entry : entries) {
        const auto of = workingFileTarget(entry.path().filename().string());
        if (of && (!target || *of == *target)
            && (onlyDisposable ? isDisposable(entry.path()) : markedOrUnmarkable(entry.path()))
            && isAbandoned(entry.path()))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

InProgressFile::InProgressFile(std::filesystem::path path, int fd)
    : fPath(std::move(path))
    , fFd(fd)
{
}

InProgressFile::InProgressFile(InProgressFile&& other) noexcept
    : fPath(std::move(other.fPath))
    , fFd(std::exchange(other.fFd, -1))
{
}

InProgressFile& InProgressFile::operator=(InProgressFile&& other) noexcept
{
    if (this != &other) {
        release();
        fPath = std::move(other.fPath);
        fFd = std::exchange(other.fFd, -1);
    }
    return *this;
}

InProgressFile::~InProgressFile()
{
    release();
}

std::filesystem::path InProgressFile::nameBeside(const std::filesystem::path& target, Kind kind)
{
    if (target.empty() || !target.has_filename())
        throwErrno(EINVAL, "no target file name");
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    return folder / workingName(target.filename().string(), kind);
}

InProgressFile InProgressFile::createAs(const std::filesystem::path& name, Kind kind)
{
    fs::path folder = name.parent_path();
    if (folder.empty())
        folder = ".";
    // Made unnamed, locked, then given its name: nobody ever finds it under the name unlocked.
    const int unnamed = calls::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        lockHeld(unnamed);
        mark(unnamed, kind);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (calls::linkAt(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return InProgressFile(name, unnamed);
        const int error = errno;
        ::close(unnamed);
        // Without /proc the unnamed file cannot be named: made with its name instead, below.
        if (error != ENOENT)
            throwErrno(error, "cannot create " + name.string());
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // EOPNOTSUPP: a file system without unnamed files; EISDIR, EINVAL: an old kernel.
        throwErrno(errno, "cannot create " + name.string());
    }
    const int fd = calls::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throwErrno(errno, "cannot create " + name.string());
    lockHeld(fd);
    mark(fd, kind);
    return InProgressFile(name, fd);
}

InProgressFile InProgressFile::createBeside(const std::filesystem::path& target, Kind kind)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        try {
            return createAs(nameBeside(target, kind), kind);
        } catch (const std::system_error& e) {
            if (e.code().value() != EEXIST)
                throwErrno(e.code().value(), "cannot create a file beside " + target.string());
        }
    }
    throwErrno(EEXIST, "no free name beside " + target.string());
}

void InProgressFile::release()
{
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
}

void InProgressFile::remove()
{
    if (fFd >= 0 && !fPath.empty())
        calls::unlink(fPath.c_str());
    release();
}

std::error_code InProgressFile::publishAs(const std::filesystem::path& target, std::error_code* folderSync)
{
    if (fFd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    // The mark comes off once the bytes are on the disk, just before the name: a kill before it
    // leaves a marked working file, which the sweep knows for one.
    if (calls::fsync(fFd) != 0)
        return lastError();
    reachedNamingStep(NamingStep::Synced);
    Unmarked unmarked(fFd);
    reachedNamingStep(NamingStep::Unmarked);
    if (const std::error_code error = nameWithoutReplacing(fPath, target))
        return error;
    unmarked.keep();
    const std::error_code synced = syncFolderOf(target);
    if (folderSync)
        *folderSync = synced;
    fPath = target;
    release();
    return {};
}

std::error_code InProgressFile::replace(const std::filesystem::path& target, std::error_code* folderSync)
{
    if (fFd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (calls::fsync(fFd) != 0)
        return lastError();
    reachedNamingStep(NamingStep::Synced);
    Unmarked unmarked(fFd);
    reachedNamingStep(NamingStep::Unmarked);
    if (calls::rename(fPath.c_str(), target.c_str()) != 0)
        return lastError();
    unmarked.keep();
    const std::error_code synced = syncFolderOf(target);
    if (folderSync)
        *folderSync = synced;
    fPath = target;
    // Held until it has its final name: until then it is in progress.
    release();
    return {};
}

std::optional<InProgressFile::Kind> workingMark(const std::filesystem::path& file)
{
    const std::optional<std::string> said = markOn(file, kMarkAttribute);
    const std::optional<Mark> mark = said ? parsed(*said) : std::nullopt;
    // Where the file system keeps no birth time, device and inode prove nothing (a backup restored
    // onto a freed inode carries the mark it was copied with): such a file is no leftover of ours.
    if (!mark || !mark->identity.sameFileAs(FileIdentity::of(file)))
        return std::nullopt;
    return mark->kind;
}

void markAsWorking(const std::filesystem::path& file, InProgressFile::Kind kind)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        mark(fd, kind);
    ::close(fd);
}

bool isAbandoned(const std::filesystem::path& file)
{
    // O_NONBLOCK: a pipe under such a name must not hold the asker up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    bool abandoned = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
        abandoned = rc == 0;
    }
    ::close(fd); // gives the lock back at once
    return abandoned;
}

std::optional<std::string> workingFileTarget(const std::string& fileName)
{
    if (fileName.size() < 2 || fileName[0] != '.')
        return std::nullopt;
    const std::size_t copy = fileName.rfind(kCopyMarker);
    if (copy != std::string::npos && copy > 1) {
        const std::string digits = fileName.substr(copy + std::char_traits<char>::length(kCopyMarker));
        if (!digits.empty() && digits.size() <= kMaxCopyDigits
            && std::all_of(digits.begin(), digits.end(), isLowerHex))
            return plausibleTarget(fileName.substr(1, copy - 1));
    }
    const std::size_t dot = fileName.rfind('.');
    if (dot == 0 || fileName.size() - dot - 1 != kWholeSuffixLength
        || !std::all_of(
            fileName.begin() + static_cast<std::ptrdiff_t>(dot) + 1, fileName.end(), isNameLetter))
        return std::nullopt;
    return plausibleTarget(fileName.substr(1, dot - 1));
}

std::vector<std::filesystem::path> abandonedBeside(const std::filesystem::path& target)
{
    if (!target.has_filename())
        return {};
    return abandonedWhere(target.parent_path(), target.filename().string(), false);
}

std::vector<std::filesystem::path> disposableBeside(const std::filesystem::path& target)
{
    if (!target.has_filename())
        return {};
    return abandonedWhere(target.parent_path(), target.filename().string(), true);
}

std::vector<std::filesystem::path> abandonedIn(const std::filesystem::path& folder)
{
    return abandonedWhere(folder, std::nullopt, true);
}

} // namespace platform::files
