/*
 * Starts a program with its standard output on a pipe, gathers that output until it ends or the
 * deadline passes, then collects the exit status. Input and error output go to /dev/null.
 */
#include "ExternalProgram.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tags_test {

ProgramOutput runProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
{
    ProgramOutput result;
    int pipeFds[2];
    // Close-on-exec keeps the child from inheriting the pipe's own descriptors; the copy made on
    // descriptor 1 stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }

    // Fixed once, so neither steady output nor an interrupted poll extends the time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative value must not reach poll, which would wait without limit.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p { pipeFds[0], POLLIN, 0 };
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
        // Zero means the last writer has closed its end, which is why the parent closes its own
        // copy first.
        if (got <= 0)
            break;
        result.out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    // Killed before waitpid, which would otherwise wait for the hanging program.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace tags_test
