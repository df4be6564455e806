// The exported be* functions of libtellora-lame. Each one only checks its arguments and hands
// over to the stream; nothing here may throw across the C boundary.

#include <cstring>
#include <new>

#include "platform/lame/LameEncInterface.h"
#include "platform/lame/LameEncStream.h"
#include "platform/lame/LameRuntime.h"

// C linkage keeps the plain names that a dlsym lookup asks for, and default visibility keeps them
// exported even when the build hides symbols.
#define BE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint8_t kShimMajor = 1;
constexpr std::uint8_t kShimMinor = 0;

// The handle is the stream's own address, so no table is consulted: callers must pass a value that
// beInitStream gave out and that has not been freed since.
LameEncStream* streamOf(HBE_STREAM handle)
{
    return reinterpret_cast<LameEncStream*>(handle);
}

} // namespace

BE_EXPORT void beVersion(BE_VERSION* version)
{
    if (!version)
        return;
    std::memset(version, 0, sizeof(*version));
    version->byDLLMajorVersion = kShimMajor;
    version->byDLLMinorVersion = kShimMinor;
    // Without libmp3lame the engine version stays 0, which callers refuse as unsupported.
    if (const LameRuntime* runtime = LameRuntime::instance()) {
        version->byMajorVersion = static_cast<std::uint8_t>(runtime->majorVersion);
        version->byMinorVersion = static_cast<std::uint8_t>(runtime->minorVersion);
    }
    // The array holds one byte more than the copy limit, so the zero fill above leaves a
    // terminator even for a text of 128 characters or more.
    std::strncpy(version->zHomepage, "https://lame.sourceforge.io/", BE_MAX_HOMEPAGE);
}

BE_EXPORT BE_ERR beInitStream(
    BE_CONFIG* config, std::uint32_t* samples, std::uint32_t* bufferSize, HBE_STREAM* handle)
{
    if (!config || !samples || !bufferSize || !handle)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *handle = 0;
    const LameRuntime* runtime = LameRuntime::instance();
    if (!runtime)
        return BE_ERR_NO_MORE_HANDLES;
    try {
        LameEncStream* stream = nullptr;
        const BE_ERR result = LameEncStream::create(*runtime, *config, stream);
        if (result != BE_ERR_SUCCESSFUL)
            return result;
        *samples = stream->samplesPerChunk();
        *bufferSize = stream->bufferSize();
        *handle = reinterpret_cast<HBE_STREAM>(stream);
        return BE_ERR_SUCCESSFUL;
    } catch (const std::bad_alloc&) {
        // Creating a stream allocates, so running out of memory gets the same code as a missing
        // libmp3lame, and the handle stays 0.
        return BE_ERR_NO_MORE_HANDLES;
    }
}

BE_EXPORT BE_ERR beEncodeChunk(HBE_STREAM handle, std::uint32_t samples, const std::int16_t* pcm,
    std::uint8_t* output, std::uint32_t* written)
{
    if (!handle)
        return BE_ERR_INVALID_HANDLE;
    if (!written)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return streamOf(handle)->encode(samples, pcm, output, *written);
}

// Drains the encoder but frees nothing: the handle stays valid and still has to go to
// beCloseStream.
BE_EXPORT BE_ERR beDeinitStream(HBE_STREAM handle, std::uint8_t* output, std::uint32_t* written)
{
    if (!handle)
        return BE_ERR_INVALID_HANDLE;
    if (!written)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return streamOf(handle)->flush(output, *written);
}

BE_EXPORT BE_ERR beCloseStream(HBE_STREAM handle)
{
    if (!handle)
        return BE_ERR_INVALID_HANDLE;
    LameEncStream* stream = streamOf(handle);
    // A true answer means the stream waits for its Info frame, and the caller still owes one
    // beWriteInfoTag. A stream closed without a successful flush is deleted here even if it asked
    // for that frame, so its handle is dead.
    if (!stream->close())
        delete stream;
    return BE_ERR_SUCCESSFUL;
}

// Frees the stream whatever the outcome, so a failed write cannot be repeated with the same
// handle.
BE_EXPORT BE_ERR beWriteInfoTag(HBE_STREAM handle, const char* fileName)
{
    if (!handle)
        return BE_ERR_INVALID_HANDLE;
    LameEncStream* stream = streamOf(handle);
    const BE_ERR result = stream->writeInfoTag(fileName);
    delete stream;
    return result;
}

BE_EXPORT BE_ERR beWriteVBRHeader(const char* /*fileName*/)
{
    // The frame belongs to a stream and this form names none; beWriteInfoTag writes it.
    return BE_ERR_INVALID_HANDLE;
}
