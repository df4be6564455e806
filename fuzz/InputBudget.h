#pragma once

#include <cstddef>

namespace tellora::fuzz {

// What one input may cost, checked when the input is done (a broken bound stops the process as a
// broken check does, see FuzzCheck.h): the processor time of all the process's threads while it
// ran, and the peak resident memory it reached above what the process held when it began (the
// fuzzer's own tables and the sanitizers' quarantine grow over a run: they are no input's cost).
// The process's peak only grows, so an input is charged only when it raised it: one that needs
// more than the bound shows the first time. The bounds allow for the sanitizers of the fuzz
// build, which make the work several times slower and larger.
class InputBudget {
public:
    InputBudget(double cpuSeconds, std::size_t megabytes);
    ~InputBudget();
    InputBudget(const InputBudget&) = delete;
    InputBudget& operator=(const InputBudget&) = delete;

private:
    double fCpuSeconds;
    std::size_t fPeakMegabytes;
    double fStart;
    std::size_t fResidentAtStart;
    std::size_t fPeakAtStart;
};

} // namespace tellora::fuzz
