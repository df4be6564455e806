#include "shell/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace tellora {

namespace {

// Milliseconds since this process began, by the kernel's record of its start.
double millisecondsSinceStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks, start past its closing bracket.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startSeconds = fields[19].toDouble() / double(::sysconf(_SC_CLK_TCK));
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startSeconds) * 1000.0;
}

long peakResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The shared libraries the process maps, each once, in the order of their first mapping.
QList<QByteArray> mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> libraries;
    QSet<QByteArray> seen;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path < 0)
            continue;
        const QByteArray file = line.mid(path);
        if (file.contains(".so") && !seen.contains(file)) {
            seen.insert(file);
            libraries << file;
        }
    }
    return libraries;
}

void report()
{
    const QList<QByteArray> libraries = mappedLibraries();
    std::printf("startup-probe ms=%.1f peak_kib=%ld libraries=%d\n", millisecondsSinceStart(),
        peakResidentKib(), int(libraries.size()));
    for (const QByteArray& library : libraries)
        std::printf("startup-probe-library %s\n", library.constData());
    std::fflush(stdout);
}

class FirstPaintWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !fSeen) {
            fSeen = true;
            // After the paint itself, so the line counts the whole first frame.
            QTimer::singleShot(0, qApp, [] {
                report();
                // Ended as the desktop's end does: no question of the program's (the photo viewer's
                // "save the show?") waits for an answer.
                if (qgetenv("TELLORA_STARTUP_PROBE") != "keep")
                    std::raise(SIGTERM);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool fSeen = false;
};

} // namespace

bool StartupProbe::enabled()
{
    return qEnvironmentVariableIsSet("TELLORA_STARTUP_PROBE");
}

void StartupProbe::install(QWidget* window)
{
    if (!enabled() || !window)
        return;
    window->installEventFilter(new FirstPaintWatcher(window));
}

} // namespace tellora
