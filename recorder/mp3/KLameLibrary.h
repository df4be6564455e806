#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/lame/LameEncInterface.h"
#include "zavrec/ZavRecErrors.h"

namespace zavrec {

// An MP3 encoder library with the be* interface, loaded by path for one conversion. The path
// comes from the settings (and may point at a downloaded file), so load() refuses anything but an
// absolute path to a shared library that exports all seven entry points, and checks that before
// the library is loaded. Unloaded when the object goes, after the conversion that used it.
class KLameLibrary {
public:
    KLameLibrary() = default;
    KLameLibrary(const KLameLibrary&) = delete;
    KLameLibrary& operator=(const KLameLibrary&) = delete;

    // S_OK, ZAVREC_E_LAME_LOAD (no such library, or it cannot be loaded) or ZAVREC_E_LAME_FUNCTION
    // (an entry point is missing); errorText() then says what went wrong.
    ResultCode load(const std::filesystem::path& path);
    const std::string& errorText() const { return fError; }

    BeVersionFn beVersion = nullptr;
    BeInitStreamFn beInitStream = nullptr;
    BeEncodeChunkFn beEncodeChunk = nullptr;
    BeDeinitStreamFn beDeinitStream = nullptr;
    BeCloseStreamFn beCloseStream = nullptr;
    BeWriteVBRHeaderFn beWriteVBRHeader = nullptr;
    BeWriteInfoTagFn beWriteInfoTag = nullptr;

private:
    ResultCode fail(ResultCode code, std::string text);
    void unload();

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> fHandle;
    std::string fError;
};

} // namespace zavrec
