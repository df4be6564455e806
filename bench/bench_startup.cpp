// Times the main program's start up to the first paint of its window, with voice-message folders
// of 1,000 and 10,000 short recordings:
//
//   bench_startup [runs]     (default 5 runs per folder and display)
//
// Each start runs Tellora in private HOME/XDG folders with TELLORA_STARTUP_PROBE set, so the
// program prints its time since the process began and its peak resident memory at its first
// paint and ends. A first start per folder is not counted (it does the first-run set-up). The
// starts run offscreen, and again under a private Xvfb when Xvfb is installed.
// Targets: a median under 300 ms at 1,000 recordings and 500 ms at 10,000; peak memory growing
// at most linearly with the recordings, under 2 KiB a recording. The 10,000 recordings again with
// 200 takes a killed program left in the take journal, made anew before each start (the start
// puts them in beside its window): the same 500 ms. Then, with a first instance
// running, the time a later start `Tellora x.wma` takes to hand its file over and end
// (target: under 2 s).

#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeRecord.h"
#include "testing/RiffBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

struct Sample {
    double ms;
    long peakKib;
};

struct Home {
    QString root;
    QProcessEnvironment environment;
};

// A private home whose voice-message folder holds count WAVs of a tenth of a second.
Home makeHome(const QString& parent, int count)
{
    Home home;
    home.root = parent + QStringLiteral("/home-") + QString::number(count);
    const QString voices = home.root + QStringLiteral("/home/Documents/My Voice Messages");
    QDir().mkpath(voices);
    for (const char* d : { "config", "data", "configdirs", "tmp" })
        QDir().mkpath(home.root + u'/' + QLatin1String(d));
    const auto wav = testing_support::pcmWav(22050, 1, testing_support::sineSamples(440.0, 22050, 0.1));
    for (int i = 0; i < count; ++i)
        testing_support::writeFileBytes(
            (voices + QStringLiteral("/message %1.wav").arg(i, 5, 10, QLatin1Char('0'))).toStdString(), wav);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.root + QStringLiteral("/configdirs"));
    env.insert(QStringLiteral("TMPDIR"), home.root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TELLORA_STARTUP_PROBE"), QStringLiteral("1"));
    env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    home.environment = env;
    return home;
}

// Takes of a program killed while they ran, count of them, in the home's journal, each a second
// long and to be stored in the voice-message folder; whatever an earlier start put in of them
// goes first.
void makeKilledTakes(const Home& home, int count)
{
    const QString voices = home.root + QStringLiteral("/home/Documents/My Voice Messages");
    for (const QString& name : QDir(voices).entryList({ QStringLiteral("*(recovered)*") }, QDir::Files))
        QFile::remove(voices + u'/' + name);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.root + QStringLiteral("/data")));
    const QString journal = tellora::TakeJournal::takesFolder();
    QDir(journal).removeRecursively();
    const auto capture = testing_support::pcmWavWithoutSizes(
        22050, 1, testing_support::sineSamples(440.0, 22050, 1.0, 8000.0));
    for (int i = 0; i < count; ++i) {
        tellora::TakeNote note;
        note.stored = voices + QStringLiteral("/message.wma");
        auto record = tellora::TakeRecord::begin(note, journal);
        const auto wav = record->newWorkingFile(QStringLiteral("message"), QStringLiteral(".wav"));
        testing_support::writeFileBytes(wav->FullName().toStdString(), capture);
        note.capture = wav->Name();
        record->update(note);
    } // each record is let go of unfinished, as a killed program leaves it
}

std::optional<Sample> startOnce(const QString& program, QProcessEnvironment env)
{
    QProcess tellora;
    tellora.setProcessEnvironment(env);
    tellora.setProcessChannelMode(QProcess::SeparateChannels);
    tellora.start(program, {});
    if (!tellora.waitForFinished(60000)) {
        tellora.kill();
        tellora.waitForFinished(2000);
        return std::nullopt;
    }
    for (const QByteArray& line : tellora.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("startup-probe "))
            continue;
        Sample s {};
        if (std::sscanf(line.constData(), "startup-probe ms=%lf peak_kib=%ld", &s.ms, &s.peakKib) == 2)
            return s;
    }
    std::fprintf(stderr, "no probe line; stderr:\n%s\n", tellora.readAllStandardError().constData());
    return std::nullopt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// A private X server for the run, ended by its own process id.
class Xvfb {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        for (int display = 90 + int(::getpid() % 50); display < 200; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
                continue;
            fServer.start(QStringLiteral("Xvfb"),
                { QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
            if (!fServer.waitForStarted(5000))
                return false;
            for (int i = 0; i < 100 && fServer.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                    fDisplay = QStringLiteral(":%1").arg(display);
                    return true;
                }
                QThread::msleep(50);
            }
            fServer.kill();
            fServer.waitForFinished(2000);
        }
        return false;
    }
    ~Xvfb()
    {
        if (fServer.state() != QProcess::NotRunning) {
            fServer.terminate();
            if (!fServer.waitForFinished(3000))
                fServer.kill();
            fServer.waitForFinished(2000);
        }
    }
    const QString& display() const { return fDisplay; }

private:
    QProcess fServer;
    QString fDisplay;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = QStringLiteral(BENCH_TELLORA);
    QTemporaryDir work;
    if (!work.isValid())
        return 2;

    Xvfb xvfb;
    const bool withX = xvfb.start();
    struct Display {
        const char* name;
        QString platform;
    };
    std::vector<Display> displays = { { "offscreen", QStringLiteral("offscreen") } };
    if (withX)
        displays.push_back({ "xvfb", QStringLiteral("xcb") });

    bool met = true;
    for (const Display& display : displays) {
        long peak[2] = { -1, -1 };
        const int counts[2] = { 1000, 10000 };
        const double targets[2] = { 300.0, 500.0 };
        for (int c = 0; c < 2; ++c) {
            const Home home = makeHome(work.path() + u'/' + QLatin1String(display.name), counts[c]);
            auto env = home.environment;
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), display.platform);
            if (display.platform == u"xcb")
                env.insert(QStringLiteral("DISPLAY"), xvfb.display());
            startOnce(program, env); // the first run's set-up is not what we measure
            std::vector<double> times;
            for (int r = 0; r < runs; ++r) {
                if (const auto s = startOnce(program, env)) {
                    times.push_back(s->ms);
                    peak[c] = std::max(peak[c], s->peakKib);
                }
            }
            const double m = median(times);
            const bool ok = !times.empty() && m < targets[c];
            met = met && ok;
            std::printf(
                "%-9s %6d recordings: median %7.1f ms over %zu starts (target < %.0f ms) %s, peak %ld KiB\n",
                display.name, counts[c], m, times.size(), targets[c], ok ? "met" : "MISSED", peak[c]);
        }
        const double perRecording = double(peak[1] - peak[0]) * 1024.0 / double(counts[1] - counts[0]);
        const bool ok = peak[0] > 0 && peak[1] > 0 && perRecording < 2048.0;
        met = met && ok;
        std::printf("%-9s memory growth %.0f bytes a recording (target < 2048) %s\n", display.name,
            perRecording, ok ? "met" : "MISSED");
    }
    if (!withX)
        std::printf("xvfb      not run: Xvfb is not installed\n");

    // 200 takes a killed program left beside 10,000 recordings: the window comes as soon.
    for (const Display& display : displays) {
        const Home home
            = makeHome(work.path() + QStringLiteral("/killed-") + QLatin1String(display.name), 10000);
        auto env = home.environment;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), display.platform);
        if (display.platform == u"xcb")
            env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        makeKilledTakes(home, 200);
        startOnce(program, env);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            makeKilledTakes(home, 200);
            if (const auto s = startOnce(program, env))
                times.push_back(s->ms);
        }
        const double m = median(times);
        const bool ok = !times.empty() && m < 500.0;
        met = met && ok;
        std::printf("%-9s  10000 recordings, 200 killed takes: median %7.1f ms over %zu starts (target < 500 "
                    "ms) %s\n",
            display.name, m, times.size(), ok ? "met" : "MISSED");
    }

    // The hand-over: a first instance without the probe stays; later starts end at once.
    const Home home = makeHome(work.path() + QStringLiteral("/handover"), 0);
    auto firstEnv = home.environment;
    firstEnv.remove(QStringLiteral("TELLORA_STARTUP_PROBE"));
    firstEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(firstEnv);
    first.start(program, {});
    const QString socket
        = home.root + QStringLiteral("/tmp/Tellora-%1/TfoMainSquare-socket").arg(::geteuid());
    for (int i = 0; i < 600 && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    std::vector<double> handOvers;
    for (int r = 0; r < runs && QFile::exists(socket); ++r) {
        QProcess later;
        later.setProcessEnvironment(firstEnv);
        QElapsedTimer clock;
        clock.start();
        later.start(program, { home.root + QStringLiteral("/x.wma") });
        if (later.waitForFinished(30000) && later.exitCode() == 0)
            handOvers.push_back(double(clock.elapsed()));
    }
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
    const double handOver = median(handOvers);
    const bool handOverOk = !handOvers.empty() && handOver < 2000.0;
    met = met && handOverOk;
    std::printf("hand-over later start ends after a median %.1f ms over %zu starts (target < 2000 ms) %s\n",
        handOver, handOvers.size(), handOverOk ? "met" : "MISSED");
    return met ? 0 : 1;
}
