#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramOutput {
    int exitCode = -1; // -1 when the program could not start, was killed or ran past the timeout
    std::string out; // its standard output
    std::string err; // its standard error
};

// Runs a program from an argument list (never through a shell; args[0] is looked up in PATH)
// and collects what it writes. A program still running at the timeout is killed, so a hung
// tool fails the test in seconds instead of hanging it.
ProgramOutput runProgram(
    const std::vector<std::string>& args, std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace testing_support
