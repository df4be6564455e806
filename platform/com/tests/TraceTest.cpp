/*
 * Checks that trace prints nothing until it is switched on, and that lines traced by several
 * threads at once come out whole.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/com/Trace.h"

using namespace platform::com;

TEST(Trace, SilentUntilSwitchedOnThenWholeLinesFromEveryThread)
{
    ASSERT_EQ(std::getenv("TELLORA_TRACE"), nullptr) << "the test expects the default";
    testing::internal::CaptureStdout();
    trace("not shown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(traceEnabled());

    setTraceEnabled(true);
    testing::internal::CaptureStdout();
    {
        // Each jthread joins when the vector is destroyed, so the closing brace of this block
        // waits for all output before it is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    trace(std::string(40, static_cast<char>('a' + t)));
            });
    }
    const std::string out = testing::internal::GetCapturedStdout();
    setTraceEnabled(false);
    std::size_t lines = 0;
    // A line is 40 equal letters and a newline, 41 bytes. Its first letter tells what the rest
    // must be, so the order of the threads does not matter; 4 threads with 50 lines each give 200.
    for (std::size_t at = 0; at < out.size(); at += 41, ++lines) {
        ASSERT_LE(at + 41, out.size());
        std::string line(40, out[at]);
        line += '\n';
        EXPECT_EQ(out.substr(at, 41), line) << "line " << lines;
    }
    EXPECT_EQ(lines, 200u);
}
