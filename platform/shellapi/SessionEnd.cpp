#include "platform/shellapi/SessionEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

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

// One pipe a process, made by the first installation and never closed: a signal handler may run
// on any thread at any moment, so the end it writes to must never go away (or turn into another
// file) under it. Installations only take turns reading it.
std::atomic<int> gReadEnd { -1 };
std::atomic<int> gWriteEnd { -1 };
std::atomic<bool> gEnding { false };
// The installation whose handler is called; main thread only.
SessionEnd* gCurrent = nullptr;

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

void catchSignals()
{
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on, so a signal never fails a read or a write of the program.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// Reads what waits in the pipe, without waiting; the number of bytes read into numbers.
ssize_t readWaiting(unsigned char* numbers, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(gReadEnd.load(), numbers, size);
    while (n < 0 && errno == EINTR);
    return n;
}

bool isModal(const QWindow* window)
{
    return window->isTopLevel() && window->modality() != Qt::NonModal;
}

} // namespace

SessionEnd::SessionEnd(Handler handler, QObject* parent)
    : QObject(parent)
    , fHandler(std::move(handler))
{
    if (gReadEnd.load() < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error(
                std::string("cannot make the pipe for the end signals: ") + std::strerror(errno));
        gReadEnd = ends[0];
        gWriteEnd = ends[1];
    } else {
        // Signals that came while no installation read them were answered by the process going
        // on; this installation hears only of those to come.
        unsigned char numbers[64];
        while (readWaiting(numbers, sizeof numbers) > 0) { }
    }
    // An earlier installation gives way: its handler is no longer called.
    if (gCurrent) {
        delete gCurrent->fNotifier;
        gCurrent->fNotifier = nullptr;
    }
    gCurrent = this;
    fNotifier = new QSocketNotifier(gReadEnd.load(), QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { readSignals(); });
    catchSignals();
}

SessionEnd::~SessionEnd()
{
    if (gCurrent == this)
        gCurrent = nullptr;
}

bool SessionEnd::ending()
{
    return gEnding.load();
}

void SessionEnd::readSignals()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = readWaiting(numbers, sizeof numbers);
        if (n <= 0)
            return;
        closeModalWindows();
        for (ssize_t i = 0; i < n; ++i) {
            if (fHandler)
                fHandler(numbers[i]);
        }
    }
}

void SessionEnd::closeModalWindows()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!fClosingModalWindows) {
        fClosingModalWindows = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && isModal(window))
            window->close();
    }
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && isModal(window)) {
            // Once it has shown: its own event loop, if it runs one, ends with the close.
            QMetaObject::invokeMethod(
                window, [window] { window->close(); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::shellapi
