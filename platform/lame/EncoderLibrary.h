#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace platform::lame {

// The seven entry points of the be* MP3 encoder interface (LameEncInterface.h).
inline constexpr std::array<const char*, 7> kEncoderEntryPoints = { "beInitStream", "beEncodeChunk",
    "beDeinitStream", "beCloseStream", "beVersion", "beWriteVBRHeader", "beWriteInfoTag" };

// An MP3 encoder library named by a path the user chose (or the settings hold, which may point at
// a downloaded file), opened only once it is known to be one: an absolute path to a shared
// library for this machine whose table exports all seven entry points; then loaded, and every
// entry point found in what was loaded. A library once loaded stays loaded for the rest of the
// process (unloading would run its static destructors under a conversion on another thread).
struct OpenedEncoderLibrary {
    enum class Failure {
        None,
        NotLoadable, // no such file, not a shared library for this machine, or the loader refused it
        LacksEntryPoints, // a library, but without the encoder's entry points
    };
    Failure failure = Failure::None;
    // What went wrong, naming the file: "the MP3 encoder library "<path>" lacks beVersion".
    std::string why;
    // The loaded library when failure is None.
    void* handle = nullptr;

    bool usable() const { return failure == Failure::None; }
};
OpenedEncoderLibrary openEncoderLibrary(const std::filesystem::path& path);

} // namespace platform::lame
