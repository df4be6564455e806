// A stand-in encoder library for the tests, built several times with different faults:
//   FAKE_MAJOR_VERSION     the engine version beVersion reports (3 unless set)
//   FAKE_OMIT_INFO_TAG     beWriteInfoTag is not exported
//   FAKE_FAIL_CHUNK        beEncodeChunk fails on that chunk (1-based), after earlier output
//   FAKE_INFO_TAG_RESULT   what beWriteInfoTag answers
// When loaded, it creates the file named by $FAKE_LAME_MARKER, so a test can tell whether the
// library ever got as far as running code.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/lame/LameEncInterface.h"

#ifndef FAKE_MAJOR_VERSION
#define FAKE_MAJOR_VERSION 3
#endif
#ifndef FAKE_FAIL_CHUNK
#define FAKE_FAIL_CHUNK 0
#endif
#ifndef FAKE_INFO_TAG_RESULT
#define FAKE_INFO_TAG_RESULT BE_ERR_SUCCESSFUL
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int gChunks = 0;

__attribute__((constructor)) void markLoaded()
{
    if (const char* marker = std::getenv("FAKE_LAME_MARKER")) {
        if (std::FILE* f = std::fopen(marker, "w"))
            std::fclose(f);
    }
}

} // namespace

FAKE_EXPORT void beVersion(BE_VERSION* version)
{
    std::memset(version, 0, sizeof *version);
    version->byMajorVersion = FAKE_MAJOR_VERSION;
}

FAKE_EXPORT BE_ERR beInitStream(
    BE_CONFIG*, std::uint32_t* samples, std::uint32_t* bufferSize, HBE_STREAM* stream)
{
    gChunks = 0;
    *samples = 1000;
    *bufferSize = 4096;
    *stream = 42;
    return BE_ERR_SUCCESSFUL;
}

FAKE_EXPORT BE_ERR beEncodeChunk(
    HBE_STREAM, std::uint32_t, const std::int16_t*, std::uint8_t* out, std::uint32_t* written)
{
    if (++gChunks == FAKE_FAIL_CHUNK)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    std::memset(out, 'x', 100);
    *written = 100;
    return BE_ERR_SUCCESSFUL;
}

FAKE_EXPORT BE_ERR beDeinitStream(HBE_STREAM, std::uint8_t* out, std::uint32_t* written)
{
    std::memset(out, 'z', 10);
    *written = 10;
    return BE_ERR_SUCCESSFUL;
}

FAKE_EXPORT BE_ERR beCloseStream(HBE_STREAM)
{
    return BE_ERR_SUCCESSFUL;
}

FAKE_EXPORT BE_ERR beWriteVBRHeader(const char*)
{
    return BE_ERR_SUCCESSFUL;
}

#ifndef FAKE_OMIT_INFO_TAG
FAKE_EXPORT BE_ERR beWriteInfoTag(HBE_STREAM, const char*)
{
    return FAKE_INFO_TAG_RESULT;
}
#endif
