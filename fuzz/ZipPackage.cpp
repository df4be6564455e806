/*
 * Builds a zip from in-memory entries with libzip and throws when a step fails, letting go of an
 * opened archive first.
 */
#include "fuzz/ZipPackage.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace tellora::fuzz {

void writeZipPackage(
    const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + file.string());
    for (const auto& [name, content] : entries) {
        // The final 0 leaves the buffer with the caller, so entries must stay alive until
        // zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // A source that was not added still belongs to the caller; freeing null does nothing.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to " + file.string());
        }
    }
    // The buffers are read when the archive is written, here.
    if (zip_close(archive) < 0) {
        // A failed zip_close leaves the archive open.
        zip_discard(archive);
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace tellora::fuzz
