// zavregsvr [-u] <library.so>: registers an in-process server (or unregisters it with -u) by
// calling its DllRegisterServer (DllUnregisterServer), as regsvr32 does on Windows.

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "platform/com/ServerExports.h"

namespace {

enum ExitCode { kSuccess = 0, kUsage = 2, kCannotLoad = 3, kNoExport = 4, kCallFailed = 5 };

int usage()
{
    std::fprintf(stderr,
        "usage: zavregsvr [-u] <library.so>\n"
        "  registers an in-process COM server; -u unregisters it\n");
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool optionsEnded = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool option = !optionsEnded && !argument.empty() && argument[0] == '-';
        if (option && argument == "--")
            optionsEnded = true; // what follows is the library, even a name starting with '-'
        else if (option && (argument == "-u" || argument == "--unregister"))
            unregister = true;
        else if (option && (argument == "-h" || argument == "--help"))
            return usage();
        else if (!option && !library && !argument.empty())
            library = argv[i];
        else
            return usage();
    }
    if (!library)
        return usage();

    // The server writes the path it was loaded from into the registry, so it must be loaded by
    // its absolute path (a bare name would also make the loader search the library path
    // instead of opening the file named).
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(library, ec).lexically_normal();
    if (ec || !std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "zavregsvr: %s: no such file\n", library);
        return kCannotLoad;
    }

    // Like every host, the tool never unloads a server: its libraries may keep threads or
    // state from their initialisers until the process ends.
    void* const handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        std::fprintf(
            stderr, "zavregsvr: cannot load %s: %s\n", path.c_str(), error ? error : "unknown error");
        return kCannotLoad;
    }

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<platform::com::DllRegisterServerFunction>(::dlsym(handle, entry));
    if (!function) {
        std::fprintf(
            stderr, "zavregsvr: %s does not export %s; it is not a COM server\n", path.c_str(), entry);
        return kNoExport;
    }

    const HRESULT hr = function();
    if (FAILED(hr)) {
        std::fprintf(stderr, "zavregsvr: %s in %s failed with 0x%08X\n", entry, path.c_str(),
            static_cast<unsigned>(hr));
        return kCallFailed;
    }
    std::printf("%s in %s succeeded.\n", entry, path.c_str());
    return kSuccess;
}
