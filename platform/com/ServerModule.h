#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace platform::com {

// The lock count of the server library this code is linked into: every live ComObject and every
// LockServer(TRUE) holds one. platform_com is built with hidden symbols, so each shared library
// that links it counts for itself, and one server's objects never keep another loaded.
class ServerModule {
public:
    static void lock() noexcept;
    static void unlock() noexcept;
    static long lockCount() noexcept;
    // What DllCanUnloadNow answers: S_FALSE while anything holds the library, else S_OK.
    static HRESULT canUnloadNow() noexcept;

    // The file of the shared library (or program) this code is linked into, as the dynamic
    // loader names it, made absolute. DllRegisterServer writes it as InprocServer32.
    static std::filesystem::path path();
    // The file of the library that holds `address` (a function or object of it); empty when the
    // address belongs to no loaded file.
    static std::filesystem::path pathOf(const void* address);
};

} // namespace platform::com
