#include "platform/wmf/FfmpegLibrary.h"

#include <dlfcn.h>
#include <string>

#include "platform/wmf/WmfError.h"

namespace platform::wmf::ff {

namespace {

// The loader's text for the last failure, or `fallback`.
std::string loaderError(const char* fallback)
{
    const char* text = dlerror();
    return text ? text : fallback;
}

// Loaded once; a failed load is tried again by the next call (the static stays uninitialised).
void* handleOf(Library library)
{
    switch (library) {
    case Library::Avutil: {
        static void* const handle = load(soname(Library::Avutil));
        return handle;
    }
    case Library::Swresample: {
        static void* const handle = load(soname(Library::Swresample));
        return handle;
    }
    case Library::Avcodec: {
        static void* const handle = load(soname(Library::Avcodec));
        return handle;
    }
    case Library::Avformat: {
        static void* const handle = load(soname(Library::Avformat));
        return handle;
    }
    }
    return nullptr;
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
    // RTLD_LOCAL: FFmpeg's symbols stay out of the global scope, where they would take the place
    // of another copy's in a library loaded later.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw WmfError(WmfError::Kind::LibraryMissing,
            std::string("FFmpeg, which reads and writes sound files, cannot be loaded: ")
                + loaderError(soname));
    return handle;
}

void* symbol(void* handle, const char* soname, const char* name)
{
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
        throw WmfError(WmfError::Kind::LibraryMissing,
            std::string("FFmpeg's ") + soname + " has no function " + name + ": " + loaderError("not found"));
    return address;
}

void* function(Library library, const char* name)
{
    return symbol(handleOf(library), soname(library), name);
}

void loadAll()
{
    for (const Library library :
        { Library::Avutil, Library::Swresample, Library::Avcodec, Library::Avformat })
        handleOf(library);
}

bool loads(std::string* why)
{
    try {
        loadAll();
        return true;
    } catch (const WmfError& e) {
        if (why)
            *why = e.what();
        return false;
    }
}

} // namespace platform::wmf::ff
