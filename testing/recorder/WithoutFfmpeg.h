#pragma once

#include "platform/wmf/FfmpegLibrary.h"
#include "testing/WithoutLibraries.h"

namespace testing_support {

// A machine without FFmpeg, for the case that is running (see runningWithoutLibraries): a case
// calls runningWithoutFfmpeg() first and goes on only when it answers true.
inline bool runningWithoutFfmpeg()
{
    namespace ff = platform::wmf::ff;
    std::vector<std::string> sonames;
    for (const auto library :
        { ff::Library::Avutil, ff::Library::Swresample, ff::Library::Avcodec, ff::Library::Avformat })
        sonames.emplace_back(ff::soname(library));
    return runningWithoutLibraries("TELLORA_TEST_WITHOUT_FFMPEG", sonames);
}

} // namespace testing_support
