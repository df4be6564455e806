#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform::loader {

// An outside library that cannot be loaded, or that lacks a function the tree calls. The text
// names the library, says what it serves and why it failed, in words a user can be shown.
class LibraryMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the shared library `soname` and keeps it for the life of the process (objects and threads
// of an outside library may outlive any one user of it). Its symbols stay out of the global
// scope. `name` and `serves` make the words of a failure: "PocketSphinx, which turns speech into
// text, cannot be loaded: <the loader's reason>". Throws LibraryMissing.
void* openLibrary(const char* soname, const char* name, const char* serves);

// The function `function` of the library `handle` opened from `soname`. Throws LibraryMissing:
// "<name>'s <soname> has no function <function>: <the loader's reason>".
void* findFunction(void* handle, const char* soname, const char* name, const char* function);

// A library that only some features need, loaded by its soname when one of them first calls it,
// never when a program starts: a photo shown, a window opened, most starts of most programs never
// hear speech, download, unpack a zip or play a sound, and the libraries those bring are a large
// part of what a program would otherwise map. The functions of such a library are defined, with
// its headers' own prototypes, as forwarders (Forwarding.h) that find the real function here on
// their first call. Safe to use from any thread; a failed load is tried again by the next call.
class LazyLibrary {
public:
    // The soname is the one the build compiled against (found at configure time); name and serves
    // are the words of openLibrary. All three are kept as given (string literals).
    constexpr LazyLibrary(const char* soname, const char* name, const char* serves) noexcept
        : fSoname(soname)
        , fName(name)
        , fServes(serves)
    {
    }
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    const char* soname() const { return fSoname; }

    // The library, loaded now or earlier. Throws LibraryMissing.
    void* handle();
    // The function `function` of the library, loading it first. Throws LibraryMissing.
    void* function(const char* function);
    // Loads the library now, for a feature that tells a missing library in its own words before
    // any of its work fails for it; `why` gets the reason of a failure when given.
    bool loads(std::string* why = nullptr);

private:
    const char* const fSoname;
    const char* const fName;
    const char* const fServes;
    std::mutex fMutex;
    std::atomic<void*> fHandle { nullptr };
};

} // namespace platform::loader
