#include "platform/wmf/FfmpegLibrary.h"
#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

#include "platform/wmf/tests/PcmReading.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace platform::wmf;
using namespace testing_support;

namespace {

// The lines of /proc/self/maps that map one of FFmpeg's libraries.
std::vector<std::string> ffmpegMappings()
{
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);)
        for (const char* name : { "/libavutil.so", "/libavcodec.so", "/libavformat.so", "/libswresample.so" })
            if (line.find(name) != std::string::npos)
                found.push_back(line);
    return found;
}

bool mapped(const char* soname)
{
    for (const std::string& line : ffmpegMappings())
        if (line.find(std::string("/") + soname) != std::string::npos)
            return true;
    return false;
}

} // namespace

// This program links the stand-in and no FFmpeg: nothing of FFmpeg is in the process until a
// sound is converted; then the conversion works as ever, over the libraries the build named.
TEST(FfmpegLoading, MappedOnlyOnceASoundIsConverted)
{
    EXPECT_EQ(ffmpegMappings(), std::vector<std::string>());

    const auto dir = TestEnvironment::makeScratchDir();
    const auto tone = sineSamples(440.0, 22050, 1.0);
    {
        WmaWriter writer(dir / "tone.wma", { "", 22050, 1, 24000, "" }, { 22050, 1 });
        writer.write(tone.data(), tone.size());
        writer.finish();
    }
    PcmReader reader(dir / "tone.wma", PcmFormat { 11025, 1 });
    const auto decoded = pcm_reading::readAll(reader);
    EXPECT_NEAR(double(decoded.size()), 11025.0, 64.0);

    for (auto library :
        { ff::Library::Avutil, ff::Library::Swresample, ff::Library::Avcodec, ff::Library::Avformat })
        EXPECT_TRUE(mapped(ff::soname(library))) << ff::soname(library);
}

// A library that is not installed, or one that lacks a function the tree calls: the stand-in's
// own error, naming what is missing, which its callers already turn into their results.
TEST(FfmpegLoading, WhatCannotBeLoadedIsAClearError)
{
    struct Case {
        const char* what;
        std::function<void()> resolve;
        std::string named;
    };
    const std::vector<Case> cases {
        { "a library that is not installed", [] { ff::load("libavcodec.so.0.missing"); },
            "libavcodec.so.0.missing" },
        { "a library without the function",
            [] { ff::symbol(ff::load("libc.so.6"), "libc.so.6", "avcodec_open2"); }, "avcodec_open2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.resolve();
            ADD_FAILURE() << "resolved";
        } catch (const WmfError& e) {
            EXPECT_EQ(e.kind(), WmfError::Kind::LibraryMissing);
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}
