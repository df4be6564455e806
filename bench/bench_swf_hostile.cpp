// Loads and paints movies made to keep the Flash player busy, at growing sizes:
//
//   bench_swf_hostile
//
// Three kinds: chains of GotoFrame actions (three frames, each with n gotos to the other two),
// outlines of edges going up and down between two points (one style, and a style for every
// three edges), and movies of many JPEGs of a few hundred bytes that each declare 5,600 x 5,600
// pixels. Each size runs in a child process of its own, which reads the movie, plays three
// frames and paints the stage into a 640 x 480 picture until every outline is drawn. It prints
// the movie's size, the CPU time of all that, the CPU time of the first paint (what a window
// waits for) and the peak memory of the child.
// Then the outline and picture movies in the player control, as SwfPeek shows them: the window
// shown at 640 x 480, the event loop turned until the whole picture is on the screen. It prints
// the UI thread's processor time of loading the movie, of the longest turn of the event loop
// (a paint, or whatever else ran in it) and of all turns, the number of turns, and the wall
// time until the whole picture showed.
// Target: time and memory at most linear in the movie's size; the 2.4 KB action movie and the
// 840 KB outline movie each under 0.1 s; every movie under 300 MB; no turn of the control's
// event loop longer than a frame's time (the 840 KB outline movie under 0.1 s a paint).

#include "bench/BenchMeasures.h"
#include "platform/swf/SwfPlayer.h"
#include "platform/swf/SwfReader.h"
#include "platform/swf/TShockwaveFlash.h"
#include "platform/swf/tests/SwfHostileMovies.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::swf::SwfPlayer;
using platform::swf::SwfReader;

double clockSeconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double cpuSeconds()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The processor time of the calling thread only: what the window's event loop spends.
double threadSeconds()
{
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

class SilentOutput : public platform::swf::SwfAudioOutput {
public:
    void write(std::span<const std::int16_t>) override { }
};

struct Size {
    std::string label;
    std::function<swf_test::Bytes()> make;
};

void loadAndPaint(const std::string& kind, const Size& size)
{
    const auto bytes = size.make();
    const double start = cpuSeconds();
    const auto read = SwfReader::read(bytes);
    double firstPaint = 0;
    int paints = 0;
    if (read.movie) {
        SwfPlayer player(*read.movie);
        for (int i = 0; i < 3; ++i)
            player.advance();
        QImage image(640, 480, QImage::Format_RGB32);
        const auto& s = player.movie().stage;
        QTransform stageToDevice;
        stageToDevice.scale(640.0 / (s.xMax - s.xMin), 480.0 / (s.yMax - s.yMin));
        do {
            const double before = cpuSeconds();
            QPainter painter(&image);
            player.render(painter, stageToDevice);
            painter.end();
            if (paints++ == 0)
                firstPaint = cpuSeconds() - before;
        } while (player.outlinesPending());
    }
    const double total = cpuSeconds() - start;
    std::printf("%-22s %-22s %9.1f KB %9.4f s %9.4f s %6d %9.1f MB  %s\n", kind.c_str(), size.label.c_str(),
        bytes.size() / 1024.0, total, firstPaint, paints, bench::peakKiB() / 1024.0,
        read.movie ? "shown" : read.error.c_str());
    std::fflush(stdout);
}

// Whether the control still has to show part of the movie's picture.
bool picturePending(const platform::swf::TShockwaveFlash& flash)
{
    return flash.framePending();
}

void showInControl(const std::string& kind, const Size& size)
{
    const auto bytes = size.make();
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    platform::swf::TShockwaveFlash flash;
    flash.setAutoAdvance(false);
    flash.setAudioOutput(std::make_shared<SilentOutput>());
    flash.resize(640, 480);
    flash.show();
    const auto wallStart = bench::Clock::now();
    const double loadStart = threadSeconds();
    flash.loadMovieData(data, QStringLiteral("file:///bench.swf"));
    const double load = threadSeconds() - loadStart;
    double longest = 0, all = 0;
    int turns = 0;
    // The first turn paints the window; then it waits for events and turns until the picture
    // is whole, for two minutes at most, the ticker waking it now and then.
    QTimer ticker;
    ticker.start(100);
    do {
        const double before = threadSeconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double turn = threadSeconds() - before;
        longest = std::max(longest, turn);
        all += turn;
        ++turns;
    } while ((turns < 2 || picturePending(flash)) && bench::since(wallStart) < 120);
    std::printf("%-22s %-22s %9.1f KB %9.4f s %9.4f s %9.4f s %6d %9.3f s %9.1f MB%s\n", kind.c_str(),
        size.label.c_str(), bytes.size() / 1024.0, load, longest, all, turns, bench::since(wallStart),
        bench::peakKiB() / 1024.0, picturePending(flash) ? "  unfinished" : "");
    std::fflush(stdout);
}

// Runs each size in a child process of its own, so that every size has its own peak memory.
void inChildren(const std::vector<std::pair<std::string, std::vector<Size>>>& kinds,
    void (*run)(const std::string&, const Size&))
{
    for (const auto& [kind, sizes] : kinds) {
        for (const auto& size : sizes) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                run(kind, size);
                std::_Exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("%-22s %-22s failed\n", kind.c_str(), size.label.c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::pair<std::string, std::vector<Size>>> kinds;
    auto& actions = kinds.emplace_back("action chains", std::vector<Size> {}).second;
    for (const int n : { 40, 80, 160, 320, 640, 1280, 2560 })
        actions.push_back(
            { std::to_string(n) + " gotos a frame", [n] { return swf_test::actionChainMovie(n); } });
    auto& oneStyle = kinds.emplace_back("outline, one style", std::vector<Size> {}).second;
    for (const int n : { 25000, 50000, 100000, 200000, 400000 })
        oneStyle.push_back({ std::to_string(n) + " edges", [n] { return swf_test::outlineMovie(n, 1); } });
    auto& manyStyles = kinds.emplace_back("outline, many styles", std::vector<Size> {}).second;
    for (const int n : { 25000, 50000, 100000, 200000 }) {
        const int styles = std::min(n / 3, 65534);
        manyStyles.push_back({ std::to_string(n) + " edges " + std::to_string(styles) + " st",
            [n, styles] { return swf_test::outlineMovie(n, styles); } });
    }
    auto& jpegs = kinds.emplace_back("huge-declared JPEGs", std::vector<Size> {}).second;
    for (const int n : { 1, 2, 4, 16, 64, 256 })
        jpegs.push_back({ std::to_string(n) + " pictures", [n] { return swf_test::hugeJpegMovie(n); } });

    std::printf("%-22s %-22s %12s %11s %11s %6s %12s\n", "kind", "size", "movie", "CPU", "1st paint",
        "paints", "peak");
    inChildren(kinds, loadAndPaint);

    // The control: the outline movies and a few pictures; the action chains paint nothing.
    kinds.erase(kinds.begin());
    for (auto& [kind, sizes] : kinds)
        if (sizes.size() > 4)
            sizes.resize(4);
    std::printf("\nIn the control (UI thread):\n%-22s %-22s %12s %11s %11s %11s %6s %11s %12s\n", "kind",
        "size", "movie", "load", "longest", "all turns", "turns", "whole", "peak");
    inChildren(kinds, showInControl);
    return 0;
}
