#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tellora::fuzz {

// Readers that take a path get the input through a file in a folder private to the process: the
// first call gives the process its own HOME, XDG folders and TMPDIR (testing/TestEnvironment), so
// no input reaches the user's settings or files, and removes them when the process ends.
std::filesystem::path scratchFolder();

// Writes the bytes to `name` in the scratch folder, replacing what stood there; gives its path.
std::filesystem::path writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> fileContent(const std::filesystem::path& file);

} // namespace tellora::fuzz
