/*
 * Runs ffprobe on a media file as a child process and turns its text output into maps of keys and
 * values. probe() spawns it with stdout and stderr on two pipes, gathers both under one deadline
 * until they end and the child has exited, and gives the text to parse(); stream() then picks a
 * stream by its type. An empty optional means ffprobe could not be started or did not finish in
 * time; a file it rejects still gives a result, with exit code and errors.
 */
#include "recorder/avi/tests/Ffprobe.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace avi_tests {

namespace {

// Owns one descriptor and closes it once; -1 means none. The early returns in probe() rely on the
// destructor.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f)
        : fd(f)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

void parse(const std::string& text, ProbeResult& result)
{
    std::istringstream in(text);
    std::string line;
    ProbeStream* section = nullptr;
    while (std::getline(in, line)) {
        if (line == "[STREAM]") {
            result.streams.emplace_back();
            // Taken anew for each stream, because emplace_back may move the earlier elements.
            section = &result.streams.back();
        } else if (line == "[FORMAT]") {
            section = &result.format;
        } else if (line.starts_with("[/")) {
            section = nullptr;
        } else if (const auto eq = line.find('='); section && eq != std::string::npos) {
            (*section)[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
}

} // namespace

const ProbeStream* ProbeResult::stream(const std::string& codecType) const
{
    for (const auto& s : streams)
        if (auto it = s.find("codec_type"); it != s.end() && it->second == codecType)
            return &s;
    return nullptr;
}

std::optional<ProbeResult> probe(const std::filesystem::path& file, int timeoutSeconds)
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    Fd outRead(out[0]), outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
        return std::nullopt;
    Fd errRead(err[0]), errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
    const std::string path = file.string();
    std::vector<std::string> args = { "ffprobe", "-v", "error", "-count_packets", "-show_entries",
        "stream=codec_type,codec_name,width,height,nb_frames,nb_read_packets,"
        "duration,sample_rate,channels,bits_per_sample:format=format_name,duration",
        "-of", "default", path };
    // Points into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the write ends must go, or the pipes would never report their end and
    // the loop would run into the deadline.
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0)
        return std::nullopt;
    Fd child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    ProbeResult result;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool exited = false;
    // Output can still lie in a pipe after the child has exited, so the loop waits for all three.
    while (outRead.fd >= 0 || errRead.fd >= 0 || !exited) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        // poll skips entries with a negative descriptor, so closed pipes and a child already seen
        // to exit drop out.
        pollfd fds[3]
            = { { outRead.fd, POLLIN, 0 }, { errRead.fd, POLLIN, 0 }, { exited ? -1 : child.fd, POLLIN, 0 } };
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report POLLHUP alone; the read then returns 0 and the pipe is
            // reset.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const auto n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? text : result.errors).append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                (i == 0 ? outRead : errRead).reset();
        }
        if (fds[2].fd >= 0 && (fds[2].revents & POLLIN))
            exited = true;
    }
    int status = 0;
    ::waitpid(pid, &status, 0); // the child has exited: this does not block
    // A child ended by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    parse(text, result);
    return result;
}

} // namespace avi_tests
