#pragma once

#include "platform/wmf/FfmpegLibrary.h"
#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// A machine without FFmpeg, for the case that is running. FFmpeg is loaded by its sonames at its
// first use; a process whose library path leads first to files of those names that are no
// libraries cannot load it. The loader reads the path when the process starts, so a case calls
// runningWithoutFfmpeg() first: false in the test's own process, where the case has just run
// again in a child process of its own (which found the variable set) and passed there or failed
// here; true in that child, which goes on with the case.
inline bool runningWithoutFfmpeg()
{
    constexpr const char* kWithoutFfmpeg = "TELLORA_TEST_WITHOUT_FFMPEG";
    if (std::getenv(kWithoutFfmpeg))
        return true;
    namespace fs = std::filesystem;
    namespace ff = platform::wmf::ff;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path fakes = TestEnvironment::makeScratchDir("no-ffmpeg");
    for (const auto library :
        { ff::Library::Avutil, ff::Library::Swresample, ff::Library::Avcodec, ff::Library::Avformat })
        writeFileBytes(fakes / ff::soname(library), { 'n', 'o', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y' });
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string before = old ? old : "";
    ::setenv("LD_LIBRARY_PATH", (fakes.string() + (before.empty() ? "" : ":" + before)).c_str(), 1);
    ::setenv(kWithoutFfmpeg, "1", 1);
    const ProgramOutput out
        = runProgram({ fs::canonical("/proc/self/exe").string(),
                         std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name() },
            std::chrono::seconds(60));
    ::unsetenv(kWithoutFfmpeg);
    if (old)
        ::setenv("LD_LIBRARY_PATH", before.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(out.exitCode, 0) << out.out << out.err;
    EXPECT_NE(out.out.find("[  PASSED  ] 1 test."), std::string::npos) << out.out << out.err;
    return false;
}

} // namespace testing_support
