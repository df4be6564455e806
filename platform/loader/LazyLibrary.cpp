#include "platform/loader/LazyLibrary.h"

#include <dlfcn.h>

namespace platform::loader {

namespace {

// The loader's text for its last failure, or `fallback`.
std::string loaderError(const char* fallback)
{
    const char* text = dlerror();
    return text ? text : fallback;
}

} // namespace

void* openLibrary(const char* soname, const char* name, const char* serves)
{
    // RTLD_LOCAL: the library's symbols stay out of the global scope, where they would take the
    // place of another copy's in a library loaded later.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw LibraryMissing(
            std::string(name) + ", which " + serves + ", cannot be loaded: " + loaderError(soname));
    return handle;
}

void* findFunction(void* handle, const char* soname, const char* name, const char* function)
{
    dlerror();
    void* address = dlsym(handle, function);
    if (!address)
        throw LibraryMissing(std::string(name) + "'s " + soname + " has no function " + function + ": "
            + loaderError("not found"));
    return address;
}

void* LazyLibrary::handle()
{
    if (void* loaded = fHandle.load(std::memory_order_acquire))
        return loaded;
    std::lock_guard lock(fMutex);
    if (void* loaded = fHandle.load(std::memory_order_relaxed))
        return loaded;
    void* opened = openLibrary(fSoname, fName, fServes);
    fHandle.store(opened, std::memory_order_release);
    return opened;
}

void* LazyLibrary::function(const char* function)
{
    return findFunction(handle(), fSoname, fName, function);
}

bool LazyLibrary::loads(std::string* why)
{
    try {
        handle();
        return true;
    } catch (const LibraryMissing& e) {
        if (why)
            *why = e.what();
        return false;
    }
}

} // namespace platform::loader
