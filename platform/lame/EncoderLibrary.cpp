#include "platform/lame/EncoderLibrary.h"

#include "platform/lame/ElfExports.h"

#include <dlfcn.h>

namespace platform::lame {

namespace {

OpenedEncoderLibrary failed(OpenedEncoderLibrary::Failure failure, std::string why)
{
    return { failure, std::move(why), nullptr };
}

} // namespace

OpenedEncoderLibrary openEncoderLibrary(const std::filesystem::path& path)
{
    using Failure = OpenedEncoderLibrary::Failure;
    const std::string shown = "the MP3 encoder library \"" + path.string() + "\" ";
    // A bare name would make the loader search the system's folders instead of taking the file meant.
    if (path.empty() || !path.is_absolute())
        return failed(Failure::NotLoadable, shown + "is not an absolute path");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return failed(Failure::NotLoadable, shown + "does not exist");

    // A stray file never gets its initialisers run: its table is read before it is loaded.
    std::string why;
    const auto exported = elfExportedFunctions(path, why);
    if (!exported)
        return failed(Failure::NotLoadable, shown + why);
    std::string missing;
    for (const char* name : kEncoderEntryPoints) {
        if (!exported->contains(name))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (!missing.empty())
        return failed(Failure::LacksEntryPoints, shown + "lacks " + missing);

    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        return failed(Failure::NotLoadable, shown + "cannot be loaded: " + (text ? text : "unknown error"));
    }
    // The table said so, but the loaded library has the last word.
    for (const char* name : kEncoderEntryPoints) {
        if (!dlsym(handle, name))
            return failed(Failure::LacksEntryPoints, shown + "does not resolve all of its entry points");
    }
    return { Failure::None, std::string(), handle };
}

} // namespace platform::lame
