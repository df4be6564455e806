#pragma once

#include <sys/stat.h>

// The owner, group and mode of a file that takes the place of another.
//
// No Qt and no state: any thread of any program may ask.
namespace platform::files {

// A file put in the place of an existing one is still the user's file: the new file (fd, open
// for writing or not) takes the owner and group of the file it replaces, where this process may
// give them (root gives any; another user only a group of its own, so the group is tried alone
// when both cannot be given), and then its mode (set after the owner: a change of owner clears
// the set-user-id bits). of: what stat said of the file replaced. False when the mode could not
// be set; an owner or group that may not be given is no failure, nor a mode on a file system that
// keeps none (FAT, exFAT).
bool takeOwnerAndMode(int fd, const struct stat& of);

// The mode any new file of the user's gets: 0666 less the process's umask (read without changing
// it, so other threads creating files meanwhile are not affected).
mode_t modeOfNewFiles();

} // namespace platform::files
