#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tags_test {

struct ProgramOutput {
    int exitCode = -1; // -1 when the program could not start, was killed or timed out
    std::string out; // what it wrote to standard output
};

// Runs a program from an argument list (no shell) and collects its standard output; a program
// still running at the timeout is killed, so a hang fails the test in seconds.
ProgramOutput runProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout);

} // namespace tags_test
