// Times the photo viewer opening a folder of 12-megapixel photos and the Right key held on it,
// against feh doing the same where it is installed:
//
//   bench_viewer [--photos N] [--pairs P] [--first-photo-only] [folder]
//
// Without a folder it makes N (300) JPEG photos of 4000 x 3000 in a scratch folder. Each program
// runs in a child process; the viewer's has a home of its own, so no setting of the user changes.
//
// The first photo, as the user sees it (needs an X display of at least 1280 x 1024: run the
// bench under `xvfb-run -a -s "-screen 0 1280x1024x24"`): P pairs (7) of runs, the viewer and
// feh in turn, each started on the folder's photos in a window of 1280 x 1024 at the screen's top
// left; the viewer is the program the user runs, ZavViewRec of this build, its window placed by
// Qt's -geometry option (there is no window manager to maximise it). The bench watches a pixel
// near the middle of the photo and takes the time from the program's start until that pixel shows
// one of the colours of the first photo's middle; then it ends the program and reads its peak
// memory. It prints the medians and the viewer's share of feh's.
//
// Holding Right (offscreen when there is no display): the viewer holds Right for 3 s (a key press
// every 30 ms, sent to the focused widget as the window system does), waits until the photo asked
// for last is shown, and prints the time that took, the peak memory and the memory still held
// once it rests. Before Right, it prints what the viewer holds once the first photo has settled
// (its thumbnails read and the memory their decoding freed given back). feh shows the same count of photos as
// a slide show a photo every 30 ms, quitting after the last, for its memory. Targets: feh's time to the first
// photo and its peak memory.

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
#include <QThreadPool>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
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
// The environment variables that give the viewer a home of its own.
using Environment = std::vector<std::pair<std::string, std::string>>;

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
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
    QApplication app(argc, argv);
    tellora::UserDialogs::setInstance(std::make_shared<tellora::StderrUserDialogs>());
    tellora::AppProps::createInstance(QStringLiteral("zavviewer"));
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
        std::printf("ZavViewRec: first photo read and laid out after %.3f s, peak memory %ld KiB\n", opened,
            bench::peakKiB());
        // Settled: the thumbnails in view read, the memory their decoding freed given back.
        const int trims = tellora::fotoMemoryTrimCount();
        waitFor(
            [&] {
                return !tellora::fotoDecodePool().activeThreadCount()
                    && tellora::fotoMemoryTrimCount() > trims;
            },
            5000);
        std::printf("ZavViewRec: with the first photo settled, %ld KiB held\n", residentKiB());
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
        const double settled = since(held);
        // Resting: what is left running finishes, then the memory still held.
        waitFor([] { return false; }, 2000);
        std::printf(
            "ZavViewRec: %d presses of Right over %.1f s, last photo shown %.3f s after the first press "
            "(photo %d); peak memory %ld KiB, %ld KiB held at rest\n",
            kKeyPresses, kKeyPresses * kKeyIntervalMs / 1000.0, settled, photo->currentIndex() + 1,
            bench::peakKiB(), residentKiB());
    }
    tellora::SoundMgr::freeInstance();
    tellora::SoundTrackFactory::freeFactories();
    tellora::UserDialogs::setInstance(nullptr);
    return result;
}

// A program run until it ends by itself or until done() holds, whichever comes first; then it is
// ended. Its time is up to that moment.
struct WatchedRun {
    bool started = false;
    bool done = false; // done() held
    bool exited = false; // ended by itself, with exit code 0
    bool overTime = false; // neither within the time limit: ended by the bench
    double seconds = 0;
    long peakKiB = 0;
};

WatchedRun runWatched(const std::vector<std::string>& args, const Environment& env, bool quiet,
    const std::function<bool()>& done, double limitSeconds)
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

struct Figures {
    std::vector<double> seconds;
    std::vector<double> peakKiB;
    int failed = 0;
};

void printFigures(const char* name, const Figures& f)
{
    if (f.seconds.empty()) {
        std::printf("%s: the first photo never showed (%d runs)\n", name, f.failed);
        return;
    }
    std::printf(
        "%s: first photo on the screen after %.3f s (median of %zu; %.3f to %.3f), peak memory %.0f KiB%s\n",
        name, median(f.seconds), f.seconds.size(), *std::min_element(f.seconds.begin(), f.seconds.end()),
        *std::max_element(f.seconds.begin(), f.seconds.end()), median(f.peakKiB),
        f.failed ? " (some runs failed)" : "");
}

// The first photo on the screen, the viewer and feh in turn.
void compareFirstPhoto(
    const std::vector<fs::path>& photos, const Environment& viewerEnv, const std::string& feh, int pairs)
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
    const std::vector<std::string> viewer { TELLORA_ZAVVIEWREC, photos.front().string(), "-geometry",
        std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + "+0+0" };
    std::vector<std::string> fehRun { feh, "--geometry",
        std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + "+0+0", "--scale-down" };
    for (const fs::path& photo : photos)
        fehRun.push_back(photo.string());
    Figures ours, theirs;
    const auto record = [](Figures& f, const WatchedRun& run) {
        if (run.done) {
            f.seconds.push_back(run.seconds);
            f.peakKiB.push_back(double(run.peakKiB));
        } else {
            ++f.failed;
        }
    };
    for (int pair = 0; pair < pairs; ++pair) {
        if (cleared())
            record(ours, runWatched(viewer, viewerEnv, false, shown, kFirstPhotoLimitSeconds));
        if (!feh.empty() && cleared())
            record(theirs, runWatched(fehRun, {}, true, shown, kFirstPhotoLimitSeconds));
    }
    printFigures("ZavViewRec", ours);
    if (feh.empty())
        return;
    printFigures("feh", theirs);
    if (!ours.seconds.empty() && !theirs.seconds.empty())
        std::printf("ZavViewRec / feh: time %.2f, peak memory %.2f\n",
            median(ours.seconds) / median(theirs.seconds), median(ours.peakKiB) / median(theirs.peakKiB));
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
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--first-photo-only") == 0)
            firstPhotoOnly = true;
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
        compareFirstPhoto(photos, env, feh, pairs);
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
