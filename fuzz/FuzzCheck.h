#pragma once

#include <cstdio>
#include <cstdlib>

// What must hold for any input: a broken promise aborts with the file, line and condition, so that
// libFuzzer keeps the input as a crash and a replay fails on it. Return values of the entry point
// do not fail a run, so a check must stop the process.
#define TELLORA_FUZZ_REQUIRE(condition)                                                                      \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
