#pragma once
// Photo-like JPEGs of 4000 x 3000 (12 megapixels) for the picture benchmarks.

#include <filesystem>
#include <vector>

namespace bench {

// The files photo0.jpg ... photo<count-1>.jpg in folder, made where missing. They are made in a
// child process, so the picture drawn for each does not count in the caller's peak memory.
// Exits the program when they cannot be written.
std::vector<std::filesystem::path> makePhotos(const std::filesystem::path& folder, int count);

// The .jpg files of folder, sorted by name.
std::vector<std::filesystem::path> photosIn(const std::filesystem::path& folder);

} // namespace bench
