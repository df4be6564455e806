/*
 * Binds libmp3lame at run time, so this code has no link-time dependency on it and can report its
 * absence. The first call of instance() or whyUnavailable() opens the library, looks up each
 * function and reads the version; both then answer from that one stored result. Loading is all or
 * nothing: a single missing function discards the runtime, so holders of a LameRuntime need not
 * test its pointers.
 */
#include "platform/lame/LameRuntime.h"

#include <cstdio>
#include <dlfcn.h>
#include <type_traits>

namespace {

struct LoadResult {
    std::unique_ptr<LameRuntime> runtime;
    std::string why;
};

} // namespace

LameRuntime::~LameRuntime()
{
    if (fLibrary)
        dlclose(fLibrary);
}

std::unique_ptr<LameRuntime> LameRuntime::loadForInstance(std::string& why)
{
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of encoding;
    // RTLD_LOCAL keeps the names from serving libraries loaded later.
    void* library = dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and the text kept.
        const char* error = dlerror();
        why = error ? error : "libmp3lame.so.0 cannot be loaded";
        return nullptr;
    }
    std::unique_ptr<LameRuntime> runtime(new LameRuntime);
    // Stored before the lookups so that giving up below unloads the library through the
    // destructor.
    runtime->fLibrary = library;

    bool complete = true;
    auto resolve = [&](auto& slot, const char* name) {
        // The cast takes its type from the slot, so nothing checks that the named function really
        // has that signature; each name must be paired with the right member.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        // Only the first missing name is reported; later ones do not overwrite it.
        if (!slot && complete) {
            why = std::string("libmp3lame.so.0 lacks ") + name;
            complete = false;
        }
    };
    resolve(runtime->init, "lame_init");
    resolve(runtime->close, "lame_close");
    resolve(runtime->setInSamplerate, "lame_set_in_samplerate");
    resolve(runtime->setOutSamplerate, "lame_set_out_samplerate");
    resolve(runtime->setNumChannels, "lame_set_num_channels");
    resolve(runtime->setMode, "lame_set_mode");
    resolve(runtime->setBrate, "lame_set_brate");
    resolve(runtime->setVBR, "lame_set_VBR");
    resolve(runtime->setVBRQuality, "lame_set_VBR_quality");
    resolve(runtime->setVBRMinBitrateKbps, "lame_set_VBR_min_bitrate_kbps");
    resolve(runtime->setVBRMaxBitrateKbps, "lame_set_VBR_max_bitrate_kbps");
    resolve(runtime->setVBRMeanBitrateKbps, "lame_set_VBR_mean_bitrate_kbps");
    resolve(runtime->setQuality, "lame_set_quality");
    resolve(runtime->setErrorProtection, "lame_set_error_protection");
    resolve(runtime->setOriginal, "lame_set_original");
    resolve(runtime->setCopyright, "lame_set_copyright");
    resolve(runtime->setExtension, "lame_set_extension");
    resolve(runtime->setBWriteVbrTag, "lame_set_bWriteVbrTag");
    resolve(runtime->setDisableReservoir, "lame_set_disable_reservoir");
    resolve(runtime->setStrictISO, "lame_set_strict_ISO");
    resolve(runtime->initParams, "lame_init_params");
    resolve(runtime->getFramesize, "lame_get_framesize");
    resolve(runtime->encodeBuffer, "lame_encode_buffer");
    resolve(runtime->encodeBufferInterleaved, "lame_encode_buffer_interleaved");
    resolve(runtime->encodeFlush, "lame_encode_flush");
    resolve(runtime->getLametagFrame, "lame_get_lametag_frame");
    resolve(runtime->getVersion, "get_lame_version");
    if (!complete)
        return nullptr;

    if (const char* version = runtime->getVersion()) {
        // "3.100" gives 3 and 100; a text that does not start with a number gives 0 and 0.
        if (std::sscanf(version, "%d.%d", &runtime->majorVersion, &runtime->minorVersion) < 1)
            runtime->majorVersion = runtime->minorVersion = 0;
    }
    return runtime;
}

namespace {
// Resolved once per process; the runtime only holds function pointers, so streams on any thread
// share it. It is released with the shim.
const LoadResult& loaded()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls load once. A
    // failure is kept too: a library installed later is not noticed until the process restarts.
    static const LoadResult result = [] {
        LoadResult r;
        r.runtime = LameRuntime::loadForInstance(r.why);
        return r;
    }();
    return result;
}
} // namespace

const LameRuntime* LameRuntime::instance()
{
    return loaded().runtime.get();
}

// Empty when loading succeeded.
const std::string& LameRuntime::whyUnavailable()
{
    return loaded().why;
}
