// Measures the photo viewer's start on a folder of 12-megapixel photos against feh, the viewer a
// user would pick instead, and the Right key held on it:
//
//   bench_viewer [--photos N] [--pairs P] [--first-photo-only] [--program ZavViewRec] [folder]
//
// Without a folder it makes N (300) JPEG photos of 4000 x 3000 in a scratch folder. Each program
// runs in a child process on the cores the bench runs on (`taskset -c 6,7 bench_viewer` puts both
// side by side on the same two); the viewer's has a home of its own, so no setting of the user
// changes.
//
// The first photo, as the user sees it (needs an X display of at least 1280 x 1024: run the
// bench under `xvfb-run -a -s "-screen 0 1280x1024x24"`): P pairs (7) of runs, the viewer and
// feh in turn, each started on the folder's photos in a window of 1280 x 1024 at the screen's top
// left; the viewer is the program the user runs, ZavViewRec of this build (or the one --program
// names, to compare two builds), its window placed by Qt's -geometry option (there is no window manager to
// maximise it). The bench watches a pixel near the middle of the photo and takes the time from the program's
// start until that pixel shows one of the colours of the first photo's middle. Then it watches the program
// until its memory has settled (its resident memory neither falls nor grows for a second while the program
// rests; at most 30 s): its peak memory then is what showing the first photo cost at its real peak (the
// photos read ahead and the thumbnails included), and what it holds then is its settled memory,
// of which the bench tells the part that maps libraries and other files. It counts the shared
// libraries the program maps and ends it. It prints the medians and the viewer's share of feh's
// against the targets: the first photo within 0.7 of feh's time and 0.8 of its peak memory, the
// settled memory no more than feh's.
//
// Holding Right (offscreen when there is no display): the viewer holds Right for 3 s (a key press
// every 30 ms, sent to the focused widget as the window system does), waits until the photo asked
// for last is shown, and prints the time that took, the peak memory and the memory held once it
// rests (settled, as above). Before Right, it prints what the viewer holds once the first photo has
// settled. feh shows the same count of photos as a slide show a photo every 30 ms, quitting after
// the last, for its peak memory.

#include "bench/BenchMeasures.h"
#include "bench/BenchPhotos.h"
#include "common/AppProps.h"
#include "common/StderrUserDialogs.h"
#include "common/UserDialogs.h"
#include "shell/FotoPictureLoader.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/TfoFotoShow2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;

constexpr int kKeyPresses = 100;
constexpr int kKeyIntervalMs = 30;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1024;
// Near the middle of the photo in both windows: the viewer's photo lies between its top menu
// and its thumbnails (middle at y 479), feh's is fitted to 1280 x 960 in the middle (y 512).
const QPoint kWatched(640, 495);
// How long a run may take before the bench ends it: the first photo, and feh's slide show, which
// reads every photo whole (over a second each on a busy machine).
constexpr double kFirstPhotoLimitSeconds = 120;
constexpr double kSlideShowLimitSeconds = 900;
// Settled: over this long the resident memory stays within kSettledBandKiB and the program uses
// at most kRestingShare of a core; a program that never rests is read after kSettleLimitSeconds.
constexpr double kSettledSeconds = 1.0;
constexpr long kSettledBandKiB = 512;
constexpr double kRestingShare = 0.05;
constexpr double kSettleLimitSeconds = 30;
// The targets, as shares of feh's figures.
constexpr double kTimeTarget = 0.7;
constexpr double kPeakTarget = 0.8;
constexpr double kSettledTarget = 1.0;
// The environment variables that give the viewer a home of its own.
using Environment = std::vector<std::pair<std::string, std::string>>;

// What /proc tells of a process's memory and processor time.
struct ProcessMemory {
    long residentKiB = 0; // VmRSS
    long peakKiB = 0; // VmHWM
    long fileKiB = 0; // RssFile: libraries and other mapped files
    double cpuSeconds = 0;
    bool read = false;
};

ProcessMemory memoryOf(const std::string& pid)
{
    ProcessMemory memory;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        long kib = 0;
        fields >> name >> kib;
        if (name == "VmRSS:") {
            memory.residentKiB = kib;
            memory.read = true;
        } else if (name == "VmHWM:") {
            memory.peakKiB = kib;
        } else if (name == "RssFile:") {
            memory.fileKiB = kib;
        }
    }
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, start past its closing bracket.
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::atol(field.c_str());
        memory.cpuSeconds = double(ticks) / double(sysconf(_SC_CLK_TCK));
    }
    return memory;
}

// The shared libraries the process maps, each once.
int librariesOf(const std::string& pid)
{
    std::ifstream maps("/proc/" + pid + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const auto path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos)
            libraries.insert(line.substr(path));
    }
    return int(libraries.size());
}

// Waits until the process's memory has settled (see kSettledSeconds), giving pump a turn between
// readings (the event loop of an in-process viewer); answers the last reading.
ProcessMemory settle(const std::string& pid, const std::function<void()>& pump)
{
    struct Reading {
        Clock::time_point at;
        ProcessMemory memory;
    };
    std::vector<Reading> readings;
    const auto start = Clock::now();
    for (;;) {
        const Reading now { Clock::now(), memoryOf(pid) };
        if (!now.memory.read)
            return readings.empty() ? now.memory : readings.back().memory;
        readings.push_back(now);
        // The readings of the last kSettledSeconds, the first of them at least that old.
        auto first = readings.end() - 1;
        while (first != readings.begin()
            && std::chrono::duration<double>(now.at - first->at).count() < kSettledSeconds)
            --first;
        const double span = std::chrono::duration<double>(now.at - first->at).count();
        if (span >= kSettledSeconds) {
            long low = first->memory.residentKiB, high = low;
            for (auto r = first; r != readings.end(); ++r) {
                low = std::min(low, r->memory.residentKiB);
                high = std::max(high, r->memory.residentKiB);
            }
            const double busy = (now.memory.cpuSeconds - first->memory.cpuSeconds) / span;
            if ((high - low <= kSettledBandKiB && busy <= kRestingShare)
                || since(start) > kSettleLimitSeconds)
                return now.memory;
        }
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

template <class Pred> bool waitFor(Pred pred, int milliseconds = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The viewer holding Right, in the child process.
int runViewerHoldingRight(int argc, char** argv, const fs::path& first, Clock::time_point start)
{
    // As the viewer's main does.
    tellora::decodeFromOneAllocationArena();
    QApplication app(argc, argv);
    tellora::UserDialogs::setInstance(std::make_shared<tellora::StderrUserDialogs>());
    tellora::AppProps::createInstance(QStringLiteral("zavviewer"));
    // Waits for events a moment at a time, so the bench's own polling leaves the process at rest.
    const auto pump = [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    int result = 0;
    {
        tellora::TfoFotoShow2 window({ QString::fromStdString(first.string()) });
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        auto* photo = window.findChild<tellora::FotoShowPhotoView*>();
        if (!photo || !waitFor([&] { return photo->hasPicture() && !photo->isLoading(); })) {
            std::fprintf(stderr, "the first photo did not show\n");
            return 1;
        }
        const double opened = since(start);
        std::printf("ZavViewRec: first photo read and laid out after %.3f s, peak memory %ld KiB so far\n",
            opened, bench::peakKiB());
        // Settled: the thumbnails in view read, the memory their decoding freed given back.
        const ProcessMemory settled = settle("self", pump);
        std::printf(
            "ZavViewRec: with the first photo settled, %ld KiB held (%ld KiB of it files), peak %ld KiB\n",
            settled.residentKiB, settled.fileKiB, settled.peakKiB);
        std::fflush(stdout);

        const auto held = Clock::now();
        for (int i = 0; i < kKeyPresses; ++i) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(target, &press);
            const auto next = held + std::chrono::milliseconds((i + 1) * kKeyIntervalMs);
            while (Clock::now() < next)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        if (!waitFor([&] { return photo->hasPicture() && !photo->isLoading(); }))
            result = 1;
        const double shown = since(held);
        // Resting: what is left running finishes and gives its memory back.
        const ProcessMemory rest = settle("self", pump);
        std::printf(
            "ZavViewRec: %d presses of Right over %.1f s, last photo shown %.3f s after the first press "
            "(photo %d); peak memory %ld KiB, %ld KiB held at rest (%ld KiB of it files), settled %.1f s "
            "after the last photo\n",
            kKeyPresses, kKeyPresses * kKeyIntervalMs / 1000.0, shown, photo->currentIndex() + 1,
            rest.peakKiB, rest.residentKiB, rest.fileKiB, since(held) - shown);
    }
    tellora::SoundMgr::freeInstance();
    tellora::SoundTrackFactory::freeFactories();
    tellora::UserDialogs::setInstance(nullptr);
    return result;
}

// A program run until it ends by itself or until done() holds, whichever comes first. Once done()
// held, the program is watched until its memory settles (when settled is asked for); then it is
// ended.
struct WatchedRun {
    bool started = false;
    bool done = false; // done() held
    bool exited = false; // ended by itself, with exit code 0
    bool overTime = false; // neither within the time limit: ended by the bench
    double seconds = 0; // until it ended or done() held
    long peakKiB = 0; // at its end
    ProcessMemory settled; // once done() held and the memory settled
    int libraries = 0; // mapped then
};

WatchedRun runWatched(const std::vector<std::string>& args, const Environment& env, bool quiet,
    const std::function<bool()>& done, double limitSeconds, bool settled = false)
{
    WatchedRun run;
    std::fflush(nullptr); // or the child writes what is still buffered a second time
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    run.started = true;
    int status = 0;
    rusage usage {};
    for (;;) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid) {
            run.seconds = since(start);
            run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        }
        if (done && done()) {
            run.seconds = since(start);
            run.done = true;
            if (settled) {
                run.settled = settle(std::to_string(pid), {});
                run.libraries = librariesOf(std::to_string(pid));
            }
        } else if (since(start) > limitSeconds) {
            run.seconds = since(start);
            run.overTime = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
    }
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// The colours of the middle of a photo (the middle fifth each way), coarsely: the watched pixel
// shows the photo when its colour is among them. Each program places and scales the photo a
// little differently, so the pixel meets a slightly different point of the photo in each.
class PhotoColours {
public:
    explicit PhotoColours(const fs::path& photo)
    {
        QImageReader reader(QString::fromStdString(photo.string()));
        reader.setScaledSize(QSize(500, 375));
        const QImage small = reader.read();
        for (int y = small.height() * 2 / 5; y < small.height() * 3 / 5; ++y)
            for (int x = small.width() * 2 / 5; x < small.width() * 3 / 5; ++x)
                fBins.insert(bin(small.pixelColor(x, y)));
    }
    bool empty() const { return fBins.isEmpty(); }
    // Within one bin of a colour of the photo's middle.
    bool contains(const QColor& c) const
    {
        for (int dr = -kStep; dr <= kStep; dr += kStep)
            for (int dg = -kStep; dg <= kStep; dg += kStep)
                for (int db = -kStep; db <= kStep; db += kStep)
                    if (fBins.contains(bin(QColor(std::clamp(c.red() + dr, 0, 255),
                            std::clamp(c.green() + dg, 0, 255), std::clamp(c.blue() + db, 0, 255)))))
                        return true;
        return false;
    }

private:
    static constexpr int kStep = 8;
    static int bin(const QColor& c)
    {
        return (c.red() / kStep) << 10 | (c.green() / kStep) << 5 | c.blue() / kStep;
    }
    QSet<int> fBins;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The figures of one program's first photos, one entry a run.
struct Figures {
    std::vector<double> seconds;
    std::vector<double> peakKiB; // peak memory once settled
    std::vector<double> settledKiB;
    std::vector<double> settledFileKiB;
    std::vector<double> libraries;
    int failed = 0;

    void add(const WatchedRun& run)
    {
        if (!run.done) {
            ++failed;
            return;
        }
        seconds.push_back(run.seconds);
        peakKiB.push_back(double(run.peakKiB));
        settledKiB.push_back(double(run.settled.residentKiB));
        settledFileKiB.push_back(double(run.settled.fileKiB));
        libraries.push_back(double(run.libraries));
    }
};

void printFigures(const char* name, const Figures& f)
{
    if (f.seconds.empty()) {
        std::printf("%s: the first photo never showed (%d runs)\n", name, f.failed);
        return;
    }
    std::printf(
        "%s: first photo on the screen after %.3f s (median of %zu; %.3f to %.3f); peak memory %.0f KiB; "
        "settled %.0f KiB, %.0f KiB of it libraries and other files; %.0f shared libraries mapped%s\n",
        name, median(f.seconds), f.seconds.size(), *std::min_element(f.seconds.begin(), f.seconds.end()),
        *std::max_element(f.seconds.begin(), f.seconds.end()), median(f.peakKiB), median(f.settledKiB),
        median(f.settledFileKiB), median(f.libraries), f.failed ? " (some runs failed)" : "");
}

void printShare(const char* what, double ours, double theirs, double target)
{
    if (theirs <= 0)
        return;
    const double share = ours / theirs;
    std::printf("ZavViewRec / feh, %s: %.2f (target %.2f): %s\n", what, share, target,
        share <= target ? "met" : "missed");
}

// The first photo on the screen, the viewer and feh in turn.
void compareFirstPhoto(const std::vector<fs::path>& photos, const Environment& viewerEnv,
    const std::string& program, const std::string& feh, int pairs)
{
    const PhotoColours colours(photos.front());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (colours.empty() || !screen) {
        std::printf("first photo on the screen: cannot read the photo or the screen, skipped\n");
        return;
    }
    if (screen->geometry().width() < kWindowWidth || screen->geometry().height() < kWindowHeight) {
        std::printf("first photo on the screen: the screen is smaller than %d x %d, skipped\n", kWindowWidth,
            kWindowHeight);
        return;
    }
    const auto shown = [&] {
        return colours.contains(
            screen->grabWindow(0, kWatched.x(), kWatched.y(), 1, 1).toImage().pixelColor(0, 0));
    };
    // The last run's window leaves the screen once the X server has seen its program end.
    const auto cleared = [&] {
        const auto start = Clock::now();
        while (shown())
            if (since(start) > 5)
                return false;
        return true;
    };
    if (!cleared()) {
        std::printf("first photo on the screen: the screen shows the photo's colours already, skipped\n");
        return;
    }
    const std::vector<std::string> viewer { program, photos.front().string(), "-geometry",
        std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + "+0+0" };
    std::vector<std::string> fehRun { feh, "--geometry",
        std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + "+0+0", "--scale-down" };
    for (const fs::path& photo : photos)
        fehRun.push_back(photo.string());
    Figures ours, theirs;
    for (int pair = 0; pair < pairs; ++pair) {
        if (cleared())
            ours.add(runWatched(viewer, viewerEnv, false, shown, kFirstPhotoLimitSeconds, true));
        if (!feh.empty() && cleared())
            theirs.add(runWatched(fehRun, {}, true, shown, kFirstPhotoLimitSeconds, true));
    }
    printFigures("ZavViewRec", ours);
    if (feh.empty())
        return;
    printFigures("feh", theirs);
    if (ours.seconds.empty() || theirs.seconds.empty())
        return;
    printShare("first photo's time", median(ours.seconds), median(theirs.seconds), kTimeTarget);
    printShare("first photo's peak memory", median(ours.peakKiB), median(theirs.peakKiB), kPeakTarget);
    printShare("settled memory", median(ours.settledKiB), median(theirs.settledKiB), kSettledTarget);
}

// feh stepping through the photos as fast as Right steps the viewer, for its memory.
void fehSlideShow(const std::string& feh, const std::vector<fs::path>& photos)
{
    std::vector<std::string> show { feh, "--geometry",
        std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight), "--scale-down", "--on-last-slide",
        "quit", "--slideshow-delay", std::to_string(kKeyIntervalMs / 1000.0) };
    const int count = std::min<int>(int(photos.size()), kKeyPresses + 1);
    for (int i = 0; i < count; ++i)
        show.push_back(photos[size_t(i)].string());
    const WatchedRun held = runWatched(show, {}, true, {}, kSlideShowLimitSeconds);
    if (held.overTime) {
        std::printf("feh: the slide show did not end within %.0f s (feh 3.x quits after the last photo with "
                    "--on-last-slide quit), ended\n",
            kSlideShowLimitSeconds);
        return;
    }
    if (!held.exited) {
        std::printf("feh: the slide show failed\n");
        return;
    }
    std::printf("feh: %d photos a %d ms each in %.3f s, peak memory %ld KiB\n", count, kKeyIntervalMs,
        held.seconds, held.peakKiB);
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--viewer") == 0)
        return runViewerHoldingRight(argc, argv, argv[2], start);

    int count = 300;
    int pairs = 7;
    bool firstPhotoOnly = false;
    std::string program = TELLORA_ZAVVIEWREC;
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--first-photo-only") == 0)
            firstPhotoOnly = true;
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            program = argv[++i];
        else if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else
            folder = argv[i];
    }
    const std::vector<fs::path> photos = folder.empty()
        ? bench::makePhotos(fs::temp_directory_path() / "bench_viewer", count)
        : bench::photosIn(folder);
    if (photos.empty()) {
        std::fprintf(stderr, "no photos\n");
        return 1;
    }
    std::printf("%zu photos of %s\n", photos.size(), photos.front().parent_path().c_str());
    const std::string feh = bench::findProgram({ "/usr/bin/feh", "/usr/local/bin/feh" });
    if (feh.empty())
        std::printf("feh: not installed (apt-get install feh), its figures are skipped\n");
    const bool display = std::getenv("DISPLAY") != nullptr;
    // The viewer with a home of its own, so the photos made above do not count in its memory and
    // no setting of the user changes.
    char home[] = "/tmp/bench_viewer_home_XXXXXX";
    if (!mkdtemp(home)) {
        std::fprintf(stderr, "no scratch home\n");
        return 1;
    }
    const std::string h = home;
    Environment env { { "HOME", h }, { "XDG_CONFIG_HOME", h + "/config" }, { "XDG_DATA_HOME", h + "/data" },
        { "XDG_CONFIG_DIRS", h + "/etc" }, { "TMPDIR", h } };

    if (display) {
        // The bench itself looks at the screen, through the same X display.
        int qtArgc = 1;
        QGuiApplication watcher(qtArgc, argv);
        compareFirstPhoto(photos, env, program, feh, pairs);
    } else {
        std::printf("first photo on the screen: no X display (run the bench under xvfb-run -a -s \"-screen 0 "
                    "1280x1024x24\"), skipped\n");
    }

    if (firstPhotoOnly) {
        fs::remove_all(h);
        return 0;
    }
    Environment offscreen = env;
    if (!display)
        offscreen.emplace_back("QT_QPA_PLATFORM", "offscreen");
    const WatchedRun held = runWatched({ "/proc/self/exe", "--viewer", photos.front().string() }, offscreen,
        false, {}, kFirstPhotoLimitSeconds);
    if (!held.exited)
        std::printf("ZavViewRec: holding Right failed%s\n", held.overTime ? " (over time)" : "");
    fs::remove_all(h);
    if (!feh.empty() && display)
        fehSlideShow(feh, photos);
    return 0;
}
