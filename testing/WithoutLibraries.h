#pragma once

#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A machine without the libraries of these sonames, for the case that is running: a process
// whose library path leads first to files of those names that are no libraries cannot load
// them. The loader reads the path when the process starts, so a case calls this first, with a
// variable of its own (marker): false in the test's own process, where the case has just run
// again in a child process of its own (which found the marker set) and passed there or failed
// here; true in that child, which goes on with the case.
inline bool runningWithoutLibraries(const char* marker, const std::vector<std::string>& sonames)
{
    if (std::getenv(marker))
        return true;
    namespace fs = std::filesystem;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path fakes = TestEnvironment::makeScratchDir("no-libraries");
    for (const auto& soname : sonames)
        writeFileBytes(fakes / soname, { 'n', 'o', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y' });
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string before = old ? old : "";
    ::setenv("LD_LIBRARY_PATH", (fakes.string() + (before.empty() ? "" : ":" + before)).c_str(), 1);
    ::setenv(marker, "1", 1);
    const ProgramOutput out
        = runProgram({ fs::canonical("/proc/self/exe").string(),
                         std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name() },
            std::chrono::seconds(60));
    ::unsetenv(marker);
    if (old)
        ::setenv("LD_LIBRARY_PATH", before.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(out.exitCode, 0) << out.out << out.err;
    EXPECT_NE(out.out.find("[  PASSED  ] 1 test."), std::string::npos) << out.out << out.err;
    return false;
}

} // namespace testing_support
