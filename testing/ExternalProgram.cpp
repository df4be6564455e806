/*
 * Starts a program with its two output streams on pipes and collects both in one poll loop until
 * the pipes have closed and the child has ended. Draining both together keeps a child from
 * blocking on one full pipe while the other is being read. Fd closes the descriptors on each
 * return path, and a started child is reaped with waitpid whether it ends by itself or is killed
 * at the deadline.
 */
#include "testing/ExternalProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fFd(fd)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fFd; }
    void reset()
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
};

} // namespace

ProgramOutput runProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
{
    ProgramOutput result;
    if (args.empty())
        return result;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    // Wrapped at once, so a failure of the second pipe closes these two on return.
    Fd outRead(out[0]), outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
        return result;
    Fd errRead(err[0]), errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose O_CLOEXEC; the pipe ends themselves keep it and close in the
    // child.
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, its own read end never reports end of file.
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0)
        return result;
    Fd child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool exited = child.get() < 0; // without a pidfd, the pipes closing tells the end
    // Output can remain in a pipe after the exit, and a program may close its outputs before it
    // ends, so both are awaited.
    while (outRead.get() >= 0 || errRead.get() >= 0 || !exited) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // poll skips a negative descriptor and leaves its revents 0, so a finished entry keeps its
        // slot.
        pollfd fds[3] = { { outRead.get(), POLLIN, 0 }, { errRead.get(), POLLIN, 0 },
            { exited ? -1 : child.get(), POLLIN, 0 } };
        // Past the deadline, or unable to watch the child any more: it is killed rather than
        // waited for without a bound.
        if (left.count() <= 0 || (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
            result.exitCode = -1;
            return result;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const auto n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                (i == 0 ? outRead : errRead).reset();
        }
        if (fds[2].fd >= 0 && (fds[2].revents & POLLIN))
            exited = true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace testing_support
