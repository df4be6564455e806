#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The suite's marks on its own files: extended attributes of the "user." name space that say what
// a file is to the suite (a working file, a reservation) and who holds it, so that a later start
// tells a file the suite left behind from a file of the user's. Where the file system keeps no
// extended attributes, files carry no mark. No Qt: any layer may ask.
namespace platform::files {

// Gives the open file the mark `name` saying `value`; false where the file system keeps no marks
// (or refuses this one).
bool putMark(int fd, const char* name, std::string_view value);

// Takes the mark `name` off the open file.
void removeMark(int fd, const char* name);

// What the mark `name` on file says (never following a link); nullopt when it carries none, is
// missing, or its file system keeps no marks.
std::optional<std::string> markOn(const std::filesystem::path& file, const char* name);

// The same of an open file.
std::optional<std::string> markOnOpen(int fd, const char* name);

// Whether file's file system keeps marks at all (false where it answers ENOTSUP: a FAT stick).
bool keepsMarks(const std::filesystem::path& file);

} // namespace platform::files
