#include "mp3/KLameLibrary.h"

#include <dlfcn.h>
#include <type_traits>

#include "mp3/ElfExports.h"

namespace zavrec {

namespace {
constexpr const char* kEntryPoints[] = { "beInitStream", "beEncodeChunk", "beDeinitStream", "beCloseStream",
    "beVersion", "beWriteVBRHeader", "beWriteInfoTag" };
} // namespace

void KLameLibrary::Closer::operator()(void*) const
{
    // An encoder library stays loaded for the rest of the process, like every library we load:
    // unloading runs its static destructors, which would pull its state from under a conversion
    // running on another thread with the same library.
}

ResultCode KLameLibrary::fail(ResultCode code, std::string text)
{
    fError = std::move(text);
    return code;
}

void KLameLibrary::unload()
{
    beVersion = nullptr;
    beInitStream = nullptr;
    beEncodeChunk = nullptr;
    beDeinitStream = nullptr;
    beCloseStream = nullptr;
    beWriteVBRHeader = nullptr;
    beWriteInfoTag = nullptr;
    fHandle.reset();
}

ResultCode KLameLibrary::load(const std::filesystem::path& path)
{
    unload();
    fError.clear();
    const std::string shown = "the MP3 encoder library \"" + path.string() + "\" ";
    // A bare name would make the loader search the system's folders instead of taking the file meant.
    if (path.empty() || !path.is_absolute())
        return fail(ZAVREC_E_LAME_LOAD, shown + "is not an absolute path");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return fail(ZAVREC_E_LAME_LOAD, shown + "does not exist");

    std::string why;
    const auto exported = elfExportedFunctions(path, why);
    if (!exported)
        return fail(ZAVREC_E_LAME_LOAD, shown + why);
    std::string missing;
    for (const char* name : kEntryPoints) {
        if (!exported->contains(name))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (!missing.empty())
        return fail(ZAVREC_E_LAME_FUNCTION, shown + "lacks " + missing);

    fHandle.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!fHandle) {
        const char* text = dlerror();
        return fail(ZAVREC_E_LAME_LOAD, shown + "cannot be loaded: " + (text ? text : "unknown error"));
    }
    auto resolve = [this](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(fHandle.get(), name));
        return slot != nullptr;
    };
    // The table said so, but the loaded library has the last word.
    if (!resolve(beInitStream, "beInitStream") || !resolve(beEncodeChunk, "beEncodeChunk")
        || !resolve(beDeinitStream, "beDeinitStream") || !resolve(beCloseStream, "beCloseStream")
        || !resolve(beVersion, "beVersion") || !resolve(beWriteVBRHeader, "beWriteVBRHeader")
        || !resolve(beWriteInfoTag, "beWriteInfoTag")) {
        unload();
        return fail(ZAVREC_E_LAME_FUNCTION, shown + "does not resolve all of its entry points");
    }
    return 0;
}

} // namespace zavrec
