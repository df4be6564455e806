/*
 * Sets, reads and removes extended attributes on files; both readers share one step that turns the
 * system's answer into an optional string.
 */
#include "platform/files/FileMark.h"

#include "platform/files/FileCalls.h"

#include <cerrno>
#include <sys/xattr.h>

namespace platform::files {

namespace {

// A mark of ours is a few dozen bytes; anything longer is no mark of ours.
constexpr std::size_t kMaxMarkLength = 256;

// n is the length, as the value comes without a terminator: 0 gives an empty string, not nullopt,
// while a value over 256 bytes fails with ERANGE and reads as no mark.
std::optional<std::string> said(ssize_t n, const char* value)
{
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

} // namespace

bool putMark(int fd, const char* name, std::string_view value)
{
    // Flags of 0 make the mark or replace one already there.
    return calls::fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

void removeMark(int fd, const char* name)
{
    ::fremovexattr(fd, name);
}

std::optional<std::string> markOn(const std::filesystem::path& file, const char* name)
{
    char value[kMaxMarkLength];
    return said(calls::lgetxattr(file.c_str(), name, value, sizeof value), value);
}

std::optional<std::string> markOnOpen(int fd, const char* name)
{
    char value[kMaxMarkLength];
    return said(calls::fgetxattr(fd, name, value, sizeof value), value);
}

bool keepsMarks(const std::filesystem::path& file)
{
    char value[1];
    // Only ENOTSUP means no: an absent attribute (ENODATA), a value over one byte (ERANGE) or even
    // a missing file answers true.
    return !(
        calls::lgetxattr(file.c_str(), "user.tellora.probe", value, sizeof value) < 0 && errno == ENOTSUP);
}

} // namespace platform::files
