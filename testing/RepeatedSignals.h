#pragma once

#include "testing/EventLoopWait.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Sends signalNumber to the running program again and again, one a millisecond, from now until
// it has ended (or milliseconds have passed): so some of them reach every step of its end, its
// teardown after the main loop too, yet never so many that it cannot go on. The signals go
// through a descriptor of the process itself, so none reaches a later process that gets its
// number. Answers how many were sent; -1 when the program did not end in time.
inline int signalUntilEnded(QProcess& program, int signalNumber, int milliseconds = 60000)
{
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, program.processId(), 0));
    if (process < 0)
        return program.state() == QProcess::NotRunning ? 0 : -1;
    int sent = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        if (::syscall(SYS_pidfd_send_signal, process, signalNumber, nullptr, 0) == 0)
            ++sent;
    });
    sender.start(1);
    const bool ended
        = processEventsUntil([&] { return program.state() == QProcess::NotRunning; }, milliseconds);
    sender.stop();
    ::close(process);
    return ended ? sent : -1;
}

} // namespace testing_support
