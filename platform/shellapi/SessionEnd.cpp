#include "platform/shellapi/SessionEnd.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace platform::shellapi {

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The pipe's two ends; the write end is all a signal handler touches.
std::atomic<int> gReadEnd { -1 };
std::atomic<int> gWriteEnd { -1 };
std::atomic<bool> gEnding { false };

extern "C" void onSignal(int signalNumber)
{
    const int saved = errno;
    gEnding.store(true);
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: the signals already waiting will end the program.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void setAction(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on, so a signal never fails a read or a write of the program.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void closeEnd(std::atomic<int>& end)
{
    const int fd = end.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

SessionEnd::SessionEnd(Handler handler, QObject* parent)
    : QObject(parent)
    , fHandler(std::move(handler))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(
            std::string("cannot make the pipe for the end signals: ") + std::strerror(errno));
    // An earlier installation gives way: its handler is no longer called.
    setAction(SIG_DFL);
    closeEnd(gWriteEnd);
    closeEnd(gReadEnd);
    gReadEnd = ends[0];
    gWriteEnd = ends[1];
    fNotifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { readSignals(); });
    setAction(onSignal);
}

SessionEnd::~SessionEnd()
{
    // Only the installation that still owns the pipe gives the signals back.
    if (fNotifier && gReadEnd.load() == static_cast<int>(fNotifier->socket())) {
        setAction(SIG_DFL);
        closeEnd(gWriteEnd);
        closeEnd(gReadEnd);
    }
}

bool SessionEnd::ending()
{
    return gEnding.load();
}

void SessionEnd::readSignals()
{
    const int fd = static_cast<int>(fNotifier->socket());
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(fd, numbers, sizeof numbers);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            if (fHandler)
                fHandler(numbers[i]);
        }
    }
}

} // namespace platform::shellapi
