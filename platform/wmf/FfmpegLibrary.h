#pragma once

#include <string>

namespace platform::wmf::ff {

// FFmpeg is loaded when it is first called, not when a program starts: most starts of most
// programs (a photo shown, a window opened) never decode or write a sound, and FFmpeg's libraries
// with the codec libraries they bring are the largest part of what a program would map. The
// FFmpeg functions this layer calls are defined, with the headers' own prototypes, as forwarders
// (FfmpegForwarders.cpp) that find the real function here on their first call. The forwarders
// are hidden: each of our shared libraries keeps its own, which neither take the place of
// FFmpeg's functions in a program that links FFmpeg itself nor are exported.

// The FFmpeg libraries the system calls.
enum class Library { Avutil, Swresample, Avcodec, Avformat };

// The soname of `library` this build was compiled against.
const char* soname(Library library);

// The function `name` of `library`, loading the library on the first call. A library that
// cannot be loaded, or that lacks the function, throws WmfError (LibraryMissing), which names
// the library and says why; the next call tries again.
void* function(Library library, const char* name);

// Loads FFmpeg's four libraries now, those not loaded yet. Throws WmfError (LibraryMissing), naming
// the first that cannot be loaded: for a caller that must tell "FFmpeg is missing" from its own
// failures after one.
void loadAll();

// Whether FFmpeg's four libraries load (loadAll without the throw), for a caller that answers a
// missing FFmpeg with its own code before anything of its work fails for it; why, when given,
// gets the reason of a failure.
bool loads(std::string* why = nullptr);

// The shared library `soname`, loaded and kept for the life of the process (objects and threads
// of FFmpeg may outlive any one user). Throws WmfError (LibraryMissing) when it cannot be loaded.
void* load(const char* soname);

// The function `name` of the library `handle` (from load(soname)). Throws WmfError
// (LibraryMissing) when the library lacks it.
void* symbol(void* handle, const char* soname, const char* name);

} // namespace platform::wmf::ff
