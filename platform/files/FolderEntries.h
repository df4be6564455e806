#pragma once

#include <string>
#include <vector>

// The names in a folder, read through an open descriptor so that a clean-up walks the very
// folder it opened (never one a link or a rename put under its name meanwhile).
//
// No Qt and no state: any thread of any program may ask.
namespace platform::files {

// The names in the folder open as folderFd, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> namesIn(int folderFd);

} // namespace platform::files
