/*
 * Makes the pictures the benchmarks read and lists those in a folder. Making first looks which
 * files are there and returns at once when none is missing; otherwise a forked child draws and
 * saves the missing ones while the caller waits. A picture depends on its index alone, so files
 * kept from an earlier run serve again.
 */
#include "bench/BenchPhotos.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

// A photo-like picture: smooth gradients with soft discs and fine stripes, different per index.
QImage photo(int index)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Masking with 255 wraps the gradients: with index 1, red reaches 249 + 7 = 256 at x =
        // 3984 and starts again at 0.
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

fs::path photoFile(const fs::path& folder, int index)
{
    return folder / ("photo" + std::to_string(index) + ".jpg");
}

} // namespace

std::vector<fs::path> makePhotos(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<fs::path> files;
    bool missing = false;
    for (int i = 0; i < count; ++i) {
        files.push_back(photoFile(folder, i));
        missing = missing || !fs::exists(files.back());
    }
    if (!missing)
        return files;
    std::printf("making %d photos of 4000 x 3000 in %s ...\n", count, folder.c_str());
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int i = 0; i < count; ++i) {
            const fs::path file = photoFile(folder, i);
            // Written under another name and renamed when complete, so an interrupted run leaves
            // no half photo that the existence check would take as done.
            const fs::path part = folder / (file.filename().string() + ".part");
            if (fs::exists(file))
                continue;
            // The format is named because the .part ending tells Qt none.
            if (!photo(i).save(QString::fromStdString(part.string()), "jpeg", 90)) {
                std::fprintf(stderr, "cannot write %s\n", part.c_str());
                _exit(1);
            }
            fs::rename(part, file);
        }
        _exit(0);
    }
    int status = 0;
    // A failed fork is tested first, as waitpid with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot make the photos\n");
        std::exit(1);
    }
    return files;
}

std::vector<fs::path> photosIn(const fs::path& folder)
{
    std::vector<fs::path> photos;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg" || entry.path().extension() == ".JPG")
            photos.push_back(entry.path());
    // The directory gives no set order; sorted as text, photo10.jpg comes before photo2.jpg.
    std::sort(photos.begin(), photos.end());
    return photos;
}

} // namespace bench
