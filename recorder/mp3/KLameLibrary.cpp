#include "mp3/KLameLibrary.h"

#include <dlfcn.h>
#include <type_traits>

#include "platform/lame/EncoderLibrary.h"

namespace zavrec {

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
    platform::lame::OpenedEncoderLibrary opened = platform::lame::openEncoderLibrary(path);
    switch (opened.failure) {
    case platform::lame::OpenedEncoderLibrary::Failure::NotLoadable:
        return fail(ZAVREC_E_LAME_LOAD, std::move(opened.why));
    case platform::lame::OpenedEncoderLibrary::Failure::LacksEntryPoints:
        return fail(ZAVREC_E_LAME_FUNCTION, std::move(opened.why));
    case platform::lame::OpenedEncoderLibrary::Failure::None:
        break;
    }
    fHandle.reset(opened.handle);
    auto resolve = [this](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(fHandle.get(), name));
    };
    resolve(beInitStream, "beInitStream");
    resolve(beEncodeChunk, "beEncodeChunk");
    resolve(beDeinitStream, "beDeinitStream");
    resolve(beCloseStream, "beCloseStream");
    resolve(beVersion, "beVersion");
    resolve(beWriteVBRHeader, "beWriteVBRHeader");
    resolve(beWriteInfoTag, "beWriteInfoTag");
    return 0;
}

} // namespace zavrec
