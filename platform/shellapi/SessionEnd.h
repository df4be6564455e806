#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform::shellapi {

// The desktop asks the program to end: SIGTERM (a log-out, a shut-down, kill), SIGINT (Ctrl+C in
// a terminal) or SIGHUP (the terminal went away). Where a Windows program gets its end-of-session
// message, these arrive as signals, which by default end the process at once, mid-take.
//
// Once installed, the signals only write their number into a pipe; a notifier on the thread that
// installed it (the main thread) reads the pipe and calls the handler there, once per signal,
// outside any signal context. The program then ends what it was doing (a take as Stop does) and
// quits. A second signal while that runs reaches the handler again; what it does then is the
// program's choice. One installation a process: the last one made is the one that is called.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int signalNumber)>;

    // Catches SIGTERM, SIGINT and SIGHUP from now on and calls handler on this thread. Throws
    // std::runtime_error when the pipe cannot be made (the signals then keep their defaults).
    explicit SessionEnd(Handler handler, QObject* parent = nullptr);
    // Gives the three signals their default actions back.
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether a signal has asked this process to end (also before its handler ran).
    static bool ending();

private:
    void readSignals();

    Handler fHandler;
    QSocketNotifier* fNotifier = nullptr;
};

} // namespace platform::shellapi
