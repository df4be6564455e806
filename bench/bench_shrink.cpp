// Times the image shrinker on large JPEG photos, against vips and ImageMagick doing the same:
//
//   bench_shrink [--count N] [folder]
//
// Without a folder it makes N (200) JPEG photos of 4000 x 3000 in a scratch folder; with one it
// takes the .jpg files there. Each photo is shrunk into 800 x 800 at quality 85 on one thread.
// It prints the time a picture and the peak memory after 20 photos and at the end (the peak must
// not grow with the count), then the same for the other programs, each run once over the whole
// folder in one process on one thread:
//   VIPS_CONCURRENCY=1 vipsthumbnail --size 800x800 -o <out>/%s.jpg[Q=85] photo...
//   mogrify -limit thread 1 -path <out> -resize 800x800 -quality 85 photo...
// ImageMagick is taken from /usr/bin under its own names (a machine may have something else
// called `convert` first on its PATH); a program that is missing is skipped.
// Target: at or below vipsthumbnail's time a picture.

#include "bench/BenchMeasures.h"
#include "bench/BenchPhotos.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::cpuSeconds;
using bench::peakKiB;
using bench::since;

struct Figures {
    double seconds = 0, cpuSeconds = 0; // a picture
};

// Runs a program over all photos at once and prints its time a picture and its peak memory.
void compare(const char* name, const std::string& program, std::vector<std::string> args,
    const std::vector<fs::path>& photos, const std::vector<std::pair<std::string, std::string>>& env,
    Figures ours)
{
    if (program.empty()) {
        std::printf("%s: not installed, skipped\n", name);
        return;
    }
    args.insert(args.begin(), program);
    for (const fs::path& photo : photos)
        args.push_back(photo.string());
    const bench::ProgramRun run = bench::runProgram(args, env);
    if (!run.ok) {
        std::printf("%s: failed\n", name);
        return;
    }
    const double n = static_cast<double>(photos.size());
    std::printf(
        "%s: %.4f s a picture (%.4f s processor), peak memory %ld KiB (ours %.2fx its time, %.2fx its "
        "processor time)\n",
        name, run.seconds / n, run.cpuSeconds / n, run.peakKiB, ours.seconds / (run.seconds / n),
        ours.cpuSeconds / (run.cpuSeconds / n));
}

std::string inPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    int count = 200;
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else
            folder = argv[i];
    }
    const std::vector<fs::path> photos = folder.empty()
        ? bench::makePhotos(fs::temp_directory_path() / "bench_shrink", count)
        : bench::photosIn(folder);
    if (photos.empty()) {
        std::fprintf(stderr, "no photos\n");
        return 1;
    }
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const fs::path out = fs::temp_directory_path() / "bench_shrink_out";
    fs::remove_all(out);
    fs::create_directories(out);
    const auto target = tellora::FileInfo::create(QString::fromStdString((out / "ours.jpg").string()));

    tellora::ImageShrinker shrinker;
    shrinker.setDimensions(QSize(800, 800));
    shrinker.setQuality(85);
    const long before = peakKiB();
    long peakAt20 = 0;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    for (size_t i = 0; i < photos.size(); ++i) {
        shrinker.shrink(tellora::FileInfo::create(QString::fromStdString(photos[i].string())), target);
        if (i + 1 == 20)
            peakAt20 = peakKiB();
    }
    const double n = static_cast<double>(photos.size());
    const Figures ours { since(start) / n, (cpuSeconds() - cpuStart) / n };
    std::printf("ImageShrinker: %zu photos, %.4f s a picture (%.4f s processor); peak memory %ld KiB before, "
                "%ld KiB after 20, %ld KiB at the end\n",
        photos.size(), ours.seconds, ours.cpuSeconds, before, peakAt20, peakKiB());

    compare("vipsthumbnail", inPath("vipsthumbnail"),
        { "--size", "800x800", "-o", (out / "%s.jpg[Q=85]").string() }, photos,
        { { "VIPS_CONCURRENCY", "1" } }, ours);
    compare("ImageMagick mogrify -resize 800x800",
        bench::findProgram({ "/usr/bin/mogrify-im6.q16", "/usr/bin/mogrify-im7.q16", "/usr/bin/mogrify-im6",
            "/usr/bin/mogrify-im7" }),
        { "-limit", "thread", "1", "-path", out.string(), "-resize", "800x800", "-quality", "85" }, photos,
        { { "MAGICK_THREAD_LIMIT", "1" } }, ours);
    fs::remove_all(out);
    return 0;
}
