#pragma once

#include <cstddef>
#include <filesystem>

namespace zavrec {

// The MP3 file being written. The bytes go to a new file beside the target, created exclusively;
// commit() renames it over the target. Until then the target is untouched, and a conversion
// that fails (or is abandoned) leaves no partial file behind and an older file as it was.
class Mp3OutputFile {
public:
    Mp3OutputFile() = default;
    ~Mp3OutputFile();
    Mp3OutputFile(const Mp3OutputFile&) = delete;
    Mp3OutputFile& operator=(const Mp3OutputFile&) = delete;

    // Creates the working file for target; false when the folder cannot take it.
    bool create(const std::filesystem::path& target);
    // Writes all of size bytes; false on a short or failed write.
    bool write(const void* data, std::size_t size);
    // Closes the working file; false when the last writes did not reach the disk.
    bool close();
    // The file being written, for steps that reopen it by name (the encoder's Info frame).
    const std::filesystem::path& workingPath() const { return fWorkingPath; }
    // Moves the closed working file onto the target; false when that fails (the working file
    // is then removed as well).
    bool commit();

private:
    void discard();

    std::filesystem::path fTarget;
    std::filesystem::path fWorkingPath;
    int fFile = -1;
};

} // namespace zavrec
