/*
 * Measures one input by the lifetime of an InputBudget object: the constructor records processor
 * time and memory, and the destructor compares them with the present and aborts when a bound is
 * passed. The object must therefore live around all the work to be charged.
 */
#include "fuzz/InputBudget.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace tellora::fuzz {

namespace {

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::size_t peakMegabytes()
{
    rusage usage {};
    // ru_maxrss is in kilobytes on Linux.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) / 1024;
}

// What the process holds now.
std::size_t residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is the resident size, in pages.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
        / (1024 * 1024);
}

} // namespace

InputBudget::InputBudget(double cpuSeconds, std::size_t megabytes)
    : fCpuSeconds(cpuSeconds)
    , fPeakMegabytes(megabytes)
    , fStart(processCpuSeconds())
    , fResidentAtStart(residentMegabytes())
    , fPeakAtStart(peakMegabytes())
{
}

InputBudget::~InputBudget()
{
    const double spent = processCpuSeconds() - fStart;
    const std::size_t peak = peakMegabytes();
    // With 200 MB held and a peak of 300 at the start, a new peak of 350 is charged as 150, while
    // an unchanged peak costs 0. The second test keeps the unsigned subtraction from wrapping.
    const std::size_t grown = peak > fPeakAtStart && peak > fResidentAtStart ? peak - fResidentAtStart : 0;
    if (spent > fCpuSeconds || grown > fPeakMegabytes) {
        std::fprintf(stderr,
            "the input cost %.2f s of processor time (at most %.2f) and a peak of %zu MB "
            "(at most %zu) above what the process held when it began\n",
            spent, fCpuSeconds, grown, fPeakMegabytes);
        std::abort();
    }
}

} // namespace tellora::fuzz
