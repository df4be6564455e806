#pragma once

#include "testing/ExternalProgram.h"

#include <filesystem>

namespace testing_support {

// The install root of this build: the parent of the folder that holds the running test (tests/),
// where bin/ and lib/ stand as they do for the programs.
inline std::filesystem::path installRoot()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

// Registers the real recorder component of this build (lib/libzav-rec.so) in the test's private
// registry through bin/zavregsvr, as installing does. Tests that use it add_dependencies on
// zav-rec and zavregsvr.
inline ProgramOutput registerRealRecorder()
{
    return runProgram({ (installRoot() / "bin" / "zavregsvr").string(),
        (installRoot() / "lib" / "libzav-rec.so").string() });
}

} // namespace testing_support
