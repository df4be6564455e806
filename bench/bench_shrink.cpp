// Times the image shrinker on large JPEG photos, against ImageMagick doing the same:
//
//   bench_shrink [--count N] [folder]
//
// Without a folder it makes N (200) JPEG photos of 4000 x 3000 in a scratch folder; with one it
// takes the .jpg files there. Each photo is shrunk into 800 x 800 at quality 85 on one thread.
// It prints the time a picture and the peak memory after the first tenth and at the end (the
// peak must not grow with the count), then, when `convert` or `vipsthumbnail` is found, their
// time a picture on the first 20 photos:
//   convert photo.jpg -resize 800x800 -quality 85 out.jpg
//   vipsthumbnail photo.jpg --size 800x800 -o out.jpg[Q=85]
// Target: at or below convert's time, aiming at vipsthumbnail's.

#include "bench/BenchMeasures.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "testing/ExternalProgram.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKiB;
using bench::since;

// A photo-like picture: smooth gradients with soft discs and fine stripes, different per index.
QImage photo(int index)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x]
                = qRgb((x / 16 + index * 7) & 255, (y / 12) & 255, ((x + y) / 28 + ((x / 3) & 1) * 10) & 255);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 20; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37 + index * 11) % 360, 150, 230));
        painter.drawEllipse(QPointF((i * 613 + index * 97) % 4000, (i * 421 + index * 53) % 3000), 300, 220);
    }
    return image;
}

std::vector<fs::path> makePhotos(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("photo" + std::to_string(i) + ".jpg");
        if (!fs::exists(file) && !photo(i).save(QString::fromStdString(file.string()), "jpeg", 90)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::exit(1);
        }
        files.push_back(file);
    }
    return files;
}

// Seconds a picture of a command on the first photos, or a negative number when it failed.
double timeTool(const std::vector<fs::path>& photos, const fs::path& out,
    const std::function<std::vector<std::string>(const fs::path&, const fs::path&)>& args)
{
    const size_t n = std::min<size_t>(photos.size(), 20);
    const auto start = Clock::now();
    for (size_t i = 0; i < n; ++i) {
        if (testing_support::runProgram(args(photos[i], out), std::chrono::minutes(2)).exitCode != 0)
            return -1;
    }
    return since(start) / static_cast<double>(n);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int count = 200;
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else
            folder = argv[i];
    }
    std::vector<fs::path> photos;
    if (folder.empty()) {
        folder = fs::temp_directory_path() / "bench_shrink";
        std::printf("making %d photos of 4000 x 3000 in %s ...\n", count, folder.c_str());
        photos = makePhotos(folder, count);
    } else {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".jpg" || entry.path().extension() == ".JPG")
                photos.push_back(entry.path());
        std::sort(photos.begin(), photos.end());
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no photos\n");
        return 1;
    }
    const fs::path out = fs::temp_directory_path() / "bench_shrink_out.jpg";
    const auto target = tellora::FileInfo::create(QString::fromStdString(out.string()));

    tellora::ImageShrinker shrinker;
    shrinker.setDimensions(QSize(800, 800));
    shrinker.setQuality(85);
    const long before = peakKiB();
    long peakAtTenth = 0;
    const size_t tenth = std::max<size_t>(1, photos.size() / 10);
    const auto start = Clock::now();
    for (size_t i = 0; i < photos.size(); ++i) {
        shrinker.shrink(tellora::FileInfo::create(QString::fromStdString(photos[i].string())), target);
        if (i + 1 == tenth)
            peakAtTenth = peakKiB();
    }
    const double ours = since(start) / static_cast<double>(photos.size());
    std::printf("ImageShrinker: %zu photos, %.3f s a picture; peak memory %ld KiB before, %ld KiB after %zu, "
                "%ld KiB at the end\n",
        photos.size(), ours, before, peakAtTenth, tenth, peakKiB());

    const double convert = timeTool(photos, out, [](const fs::path& in, const fs::path& to) {
        return std::vector<std::string> { "convert", in.string(), "-resize", "800x800", "-quality", "85",
            to.string() };
    });
    if (convert >= 0)
        std::printf(
            "convert -resize 800x800: %.3f s a picture (ours %.2fx its time)\n", convert, ours / convert);
    else
        std::printf("convert: not found or failed\n");
    const double vips = timeTool(photos, out, [](const fs::path& in, const fs::path& to) {
        return std::vector<std::string> { "vipsthumbnail", in.string(), "--size", "800x800", "-o",
            to.string() + "[Q=85]" };
    });
    if (vips >= 0)
        std::printf("vipsthumbnail: %.3f s a picture\n", vips);
    else
        std::printf("vipsthumbnail: not found or failed\n");
    fs::remove(out);
    return 0;
}
