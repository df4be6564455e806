#pragma once
// What every benchmark measures the same way: wall-clock seconds since a start, the peak
// resident memory of the process so far, and the time and peak memory of another program, or of
// a piece of the benchmark in a child process, run to its end.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor seconds (user and system) the process has used so far: on a busy machine this moves
// less than the wall clock.
inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The first of candidates that exists as an executable file, empty when none does.
inline std::string findProgram(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates)
        if (access(path.c_str(), X_OK) == 0)
            return path;
    return {};
}

struct ProgramRun {
    bool ok = false; // started and ended with exit code 0
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
};

// Runs args (args[0] a path, or a name looked up in PATH) with env added to the environment,
// its output thrown away, and waits for its end.
inline ProgramRun runProgram(
    const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {})
{
    ProgramRun run;
    const auto start = Clock::now();
    std::fflush(nullptr); // or the child writes what is still buffered a second time
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = since(start);
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A piece of the benchmark run in a child process of its own, measured: whether it ended well, its
// processor time and peak memory, and what it said (its answer, through a pipe).
struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0;
    long peakKiB = 0;
    std::string said;
};

inline ChildRun inChild(const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const std::string said = work();
        if (write(pipeEnds[1], said.data(), said.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    ChildRun child;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        child.said.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return child;
    child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    child.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    child.peakKiB = usage.ru_maxrss;
    return child;
}

} // namespace bench
