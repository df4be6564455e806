#pragma once

#include "platform/files/InProgressFile.h"

#include <cstddef>
#include <filesystem>

namespace zavrec {

// The MP3 file being written. The bytes go to a working file beside the target, created
// exclusively and held locked as a platform::files::InProgressFile (so that a conversion killed
// half-way leaves a file any later start recognises as abandoned); commit() puts it over the
// target once its bytes reached the disk. Until then the target is untouched, and a conversion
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
    // Ends the writing through this object; false when the written bytes did not reach the disk.
    // The working file stays held, for steps that reopen it by name (the encoder's Info frame).
    bool close();
    // The file being written, for steps that reopen it by name.
    const std::filesystem::path& workingPath() const { return fFile.path(); }
    // Moves the closed working file onto the target, with the owner, group and mode of the file
    // it replaces (or the mode of any new file); false when that fails (the working file is then removed as
    // well).
    bool commit();

private:
    void discard();

    std::filesystem::path fTarget;
    platform::files::InProgressFile fFile;
    bool fClosed = false;
};

} // namespace zavrec
