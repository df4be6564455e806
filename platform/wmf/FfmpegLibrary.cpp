/*
 * Finds FFmpeg's functions at run time, so that callers need not link its libraries. Requests by
 * Library value, from function() and loadAll(), share the four static objects in libraryOf().
 * load() and symbol() bypass these and work on a soname and handle the caller passes. Each of
 * these paths runs inside asWmfError(), so a missing library or function reaches callers as
 * WmfError.
 */
#include "platform/wmf/FfmpegLibrary.h"

#include "platform/loader/LazyLibrary.h"
#include "platform/wmf/WmfError.h"

#include <utility>

namespace platform::wmf::ff {

namespace {

constexpr const char* kName = "FFmpeg";
constexpr const char* kServes = "reads and writes sound files";

// FFmpeg's failures to load are the stand-in's own errors.
template <class Load> auto asWmfError(Load&& load)
{
    // Only LibraryMissing is translated, its text kept; any other exception passes through
    // unchanged.
    try {
        return std::forward<Load>(load)();
    } catch (const loader::LibraryMissing& e) {
        throw WmfError(WmfError::Kind::LibraryMissing, e.what());
    }
}

// Loaded once; a failed load is tried again by the next call.
loader::LazyLibrary& libraryOf(Library library)
{
    // The first call constructs all four, whichever library it asks for; initialisation of local
    // statics is thread-safe.
    static loader::LazyLibrary avutil(soname(Library::Avutil), kName, kServes);
    static loader::LazyLibrary swresample(soname(Library::Swresample), kName, kServes);
    static loader::LazyLibrary avcodec(soname(Library::Avcodec), kName, kServes);
    static loader::LazyLibrary avformat(soname(Library::Avformat), kName, kServes);
    switch (library) {
    case Library::Avutil:
        return avutil;
    case Library::Swresample:
        return swresample;
    case Library::Avcodec:
        return avcodec;
    case Library::Avformat:
        break;
    }
    return avformat;
}

} // namespace

const char* soname(Library library)
{
    // Read from the libraries the build found (see CMakeLists.txt).
    switch (library) {
    case Library::Avutil:
        return TELLORA_AVUTIL_SONAME;
    case Library::Swresample:
        return TELLORA_SWRESAMPLE_SONAME;
    case Library::Avcodec:
        return TELLORA_AVCODEC_SONAME;
    case Library::Avformat:
        return TELLORA_AVFORMAT_SONAME;
    }
    return "";
}

void* load(const char* soname)
{
    return asWmfError([&] { return loader::openLibrary(soname, kName, kServes); });
}

void* symbol(void* handle, const char* soname, const char* name)
{
    return asWmfError([&] { return loader::findFunction(handle, soname, kName, name); });
}

void* function(Library library, const char* name)
{
    return asWmfError([&] { return libraryOf(library).function(name); });
}

void loadAll()
{
    // Ordered so that each library follows those it depends on. The first failure ends the loop:
    // if Swresample throws, Avcodec and Avformat are not tried.
    for (const Library library :
        { Library::Avutil, Library::Swresample, Library::Avcodec, Library::Avformat })
        asWmfError([&] { return libraryOf(library).handle(); });
}

bool loads(std::string* why)
{
    try {
        loadAll();
        return true;
    } catch (const WmfError& e) {
        // `why` is written only on failure; after success it keeps its old content.
        if (why)
            *why = e.what();
        return false;
    }
}

} // namespace platform::wmf::ff
