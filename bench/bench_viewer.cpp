// Times the photo viewer opening a folder of 12-megapixel photos and the Right key held on it,
// against feh doing the same where it is installed:
//
//   bench_viewer [--photos N] [folder]
//
// Without a folder it makes N (300) JPEG photos of 4000 x 3000 in a scratch folder. The viewer
// runs in a child process (its own home, so no setting of the user changes) with a window of
// 1280 x 1024: it prints the time from its start to the first photo shown, then holds Right for
// 3 s (a key press every 30 ms, sent to the focused widget as the window system does), waits
// until the photo asked for last is shown, and prints the time that took, the peak memory and
// the memory still held once it rests. feh, when installed and an X display is there (run the
// bench under `xvfb-run -a`), shows the first two photos for its time to a first photo, then the
// same count of photos as a slide show a photo every 30 ms, for its memory.
// Targets: feh's time to the first photo and its peak memory.

#include "bench/BenchMeasures.h"
#include "bench/BenchPhotos.h"
#include "common/AppProps.h"
#include "common/StderrUserDialogs.h"
#include "common/UserDialogs.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/TfoFotoShow2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;

constexpr int kKeyPresses = 100;
constexpr int kKeyIntervalMs = 30;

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

// The viewer itself, in the child process.
int runViewer(int argc, char** argv, const fs::path& first, Clock::time_point start)
{
    QApplication app(argc, argv);
    tellora::UserDialogs::setInstance(std::make_shared<tellora::StderrUserDialogs>());
    tellora::AppProps::createInstance(QStringLiteral("zavviewer"));
    int result = 0;
    {
        tellora::TfoFotoShow2 window({ QString::fromStdString(first.string()) });
        window.resize(1280, 1024);
        window.show();
        auto* photo = window.findChild<tellora::FotoShowPhotoView*>();
        if (!photo || !waitFor([&] { return photo->hasPicture() && !photo->isLoading(); })) {
            std::fprintf(stderr, "the first photo did not show\n");
            return 1;
        }
        const double opened = since(start);
        std::printf(
            "ZavViewRec: first photo shown after %.3f s, peak memory %ld KiB\n", opened, bench::peakKiB());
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

void runFeh(const std::vector<fs::path>& photos)
{
    const std::string feh = bench::findProgram({ "/usr/bin/feh", "/usr/local/bin/feh" });
    if (feh.empty()) {
        std::printf("feh: not installed, skipped\n");
        return;
    }
    if (!std::getenv("DISPLAY")) {
        std::printf("feh: no X display (run the bench under xvfb-run -a), skipped\n");
        return;
    }
    const std::vector<std::string> window { feh, "--geometry", "1280x1024", "--scale-down", "--cycle-once" };
    std::vector<std::string> one = window;
    // A slide show of one photo never ends: the first photo and the next, each shown at once.
    one.insert(one.end(), { "--slideshow-delay", "0.001", photos.front().string() });
    if (photos.size() > 1)
        one.push_back(photos[1].string());
    const bench::ProgramRun opened = bench::runProgram(one);
    std::vector<std::string> show = window;
    show.insert(show.end(), { "--slideshow-delay", std::to_string(kKeyIntervalMs / 1000.0) });
    for (size_t i = 0; i < photos.size() && i <= size_t(kKeyPresses); ++i)
        show.push_back(photos[i].string());
    const bench::ProgramRun held = bench::runProgram(show);
    if (!opened.ok || !held.ok) {
        std::printf("feh: failed\n");
        return;
    }
    std::printf(
        "feh: first two photos shown and closed after %.3f s, peak memory %ld KiB; %d photos a %d ms each in "
        "%.3f s, peak memory %ld KiB\n",
        opened.seconds, opened.peakKiB, std::min<int>(int(photos.size()), kKeyPresses + 1), kKeyIntervalMs,
        held.seconds, held.peakKiB);
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--viewer") == 0)
        return runViewer(argc, argv, argv[2], start);

    int count = 300;
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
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
    // The viewer in a child process with a home of its own, so the photos made above do not
    // count in its memory and no setting of the user changes.
    char home[] = "/tmp/bench_viewer_home_XXXXXX";
    if (!mkdtemp(home)) {
        std::fprintf(stderr, "no scratch home\n");
        return 1;
    }
    const std::string h = home;
    std::vector<std::pair<std::string, std::string>> env { { "HOME", h },
        { "XDG_CONFIG_HOME", h + "/config" }, { "XDG_DATA_HOME", h + "/data" },
        { "XDG_CONFIG_DIRS", h + "/etc" }, { "TMPDIR", h } };
    if (!std::getenv("DISPLAY"))
        env.emplace_back("QT_QPA_PLATFORM", "offscreen");
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        execl("/proc/self/exe", argv[0], "--viewer", photos.front().c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("ZavViewRec: the run failed\n");
    fs::remove_all(h);
    runFeh(photos);
    return 0;
}
