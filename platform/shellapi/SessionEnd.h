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
//
// Nobody answers a window at a log-out: from the first signal on, a modal window (a message box,
// a question, a dialog) is closed as its close box closes it, the one showing when the signal
// came before the handler runs and each one that shows later at once. So a box that holds up
// what the program ends (a failed take's error, shown while the take is still being prepared)
// gives way, and the program never waits on an answer while it ends.
//
// The signals stay caught for the rest of the process: once the last installation is gone (the
// program's teardown after its main loop), a signal only marks the process as ending, since it
// ends already, and never kills it half-way through its teardown.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int signalNumber)>;

    // Catches SIGTERM, SIGINT and SIGHUP from now on and calls handler on this thread. Throws
    // std::runtime_error when the pipe cannot be made (the signals then keep what they did).
    explicit SessionEnd(Handler handler, QObject* parent = nullptr);
    // Calls the handler no more; the signals stay caught.
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether a signal has asked this process to end (also before its handler ran).
    static bool ending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();
    // Closes the modal windows that show now and, from now on, each one as it shows.
    void closeModalWindows();

    Handler fHandler;
    QSocketNotifier* fNotifier = nullptr;
    bool fClosingModalWindows = false;
};

} // namespace platform::shellapi
