#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tellora::fuzz {

// Writes a zip file of these entries (name, content), deflated, replacing what stood there: an
// office package around a part the fuzzer made, so that its mutations reach the XML readers
// instead of stopping at the zip's checksums. Throws std::runtime_error when it cannot.
void writeZipPackage(
    const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace tellora::fuzz
