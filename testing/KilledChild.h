#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// A writer ended from outside, as a kill or a power loss ends a program: `body` runs in a forked
// child of the test process, tells the test what it has done (tell()) and then waits to be killed
// (waitForKill()). The test waits for what it needs told, never for a moment, and then kills the
// child with SIGKILL: nothing of the child's own runs after that. alarm() ends a child the test
// left behind; the destructor kills a child still running.
//
// Fork before the test starts threads of its own: the child has only the forking thread.
class KilledChild {
public:
    explicit KilledChild(const std::function<void(KilledChild&)>& body, unsigned alarmSeconds = 60)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        fPid = ::fork();
        if (fPid == 0) {
            ::close(ends[0]);
            fPipe = ends[1];
            ::alarm(alarmSeconds);
            try {
                body(*this);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        fPipe = fPid > 0 ? ends[0] : -1;
        if (fPid < 0)
            ::close(ends[0]);
    }
    ~KilledChild()
    {
        kill();
        if (fPipe >= 0)
            ::close(fPipe);
    }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    // In the child: one line to the test.
    void tell(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(fPipe, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ::_exit(2);
    }
    // In the child: nothing more to do but be killed.
    [[noreturn]] static void waitForKill()
    {
        for (;;)
            ::pause();
    }

    // In the test: the next line the child told; nullopt when it ended, or told nothing more
    // within the timeout.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::string line;
        pollfd wait { fPipe, POLLIN, 0 };
        while (line.empty() || line.back() != '\n') {
            if (fPipe < 0 || ::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0)
                return std::nullopt;
            char c = 0;
            if (::read(fPipe, &c, 1) != 1)
                return std::nullopt;
            line += c;
        }
        line.pop_back();
        return line;
    }

    // In the test: kills the child and waits until it is gone. True when it was running.
    bool kill()
    {
        if (fPid <= 0)
            return false;
        ::kill(fPid, SIGKILL);
        int status = 0;
        ::waitpid(fPid, &status, 0);
        fPid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t fPid = -1;
    int fPipe = -1;
};

} // namespace testing_support
