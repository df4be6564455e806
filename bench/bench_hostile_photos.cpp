// Reads pictures made to cost a photo reader time and memory, and opens .zav archives made to
// unpack far more than their show names:
//
//   bench_hostile_photos
//
// Pictures: progressive JPEGs of a few hundred bytes claiming 2,000 to 10,950 pixels a side;
// progressive JPEGs whose coded data is enough for a bit a block, at the largest size the bound
// on coefficients lets through and past it; JPEGs of 100 and 600 scans over 8,000 x 8,000 pixels;
// a genuine progressive photo of 4,000 x 3,000. Each is read in a child process of its own for
// each reader: as the viewer reads a thumbnail (100 x 100), as the shrinker reads it (800 x 600)
// and as the lossless turn reads it; printed: the file's size, and for each reader what it said,
// its child's processor time and its peak memory above that of a child that reads nothing. For a
// picture whose readers hold every coefficient (within the bound), also the processor time a
// child takes only to write zeros once over fresh memory of that size: the least any reader of it
// spends, whatever it decodes (libjpeg zeroes a multi-scan picture's coefficient memory as its
// first scan reaches each row).
// Archives: one photo with 1 GB of zeros it does not name (a megabyte packed), and a show naming
// 300 MB: the time the window's thread spends before the show comes back (the document read, the
// entries judged, the folder made), the time the unpacking then takes on its own thread, the
// bytes it wrote, and whether the folder is gone once the show let go of it.
// Target: a refused picture under 0.01 s and 10 MB for all three readers; the costliest picture the
// bounds let through (up to 192 MB of coefficients in 100 scans) under 300 MB a reader, and under
// 1 s of processor time a reader beyond what zeroing its coefficient memory once costs the machine
// (typically a tenth of a second for 192 MB on a bare machine; seconds on a virtual machine whose
// host serves the first touch of each page as a fault; no reader can spend less); the window's
// thread back within 0.05 s whatever the archive holds; nothing of a show left once closed.

#include "bench/BenchMeasures.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/JpegLayout.h"
#include "common/LosslessJpegRotation.h"
#include "common/PictureSizeLimit.h"
#include "common/tests/JpegFixtures.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "shell/FotoPictureLoader.h"
#include "testing/ZipBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tellora;
using namespace jpeg_fixtures;

using bench::inChild;

// The readers of photos, each measured in a child of its own: what it makes of the file (its
// picture's size or its error).
struct Reader {
    const char* name;
    std::function<std::string(const QString& path, const QString& folder)> read;
};

const std::vector<Reader>& photoReaders()
{
    static const std::vector<Reader> readers {
        { "thumbnail",
            [](const QString& path, const QString&) {
                const FotoPicture thumbnail = readFotoPicture(path, QSize(100, 100));
                return thumbnail.image.isNull() ? thumbnail.error.toStdString()
                                                : std::to_string(thumbnail.image.width()) + " x "
                        + std::to_string(thumbnail.image.height());
            } },
        { "shrinker",
            [](const QString& path, const QString& folder) {
                try {
                    ImageShrinker shrinker;
                    const QPoint size = shrinker.shrink(
                        FileInfo::create(path), FileInfo::create(folder + QStringLiteral("/out.jpg")));
                    return "shrunk to " + std::to_string(size.x()) + " x " + std::to_string(size.y());
                } catch (const Exception& e) {
                    return e.message().toStdString();
                }
            } },
        { "turn",
            [](const QString& path, const QString&) {
                const QString turned = lossless_jpeg::rotateJpegFile(path, true);
                return turned.isEmpty() ? std::string("turned") : turned.toStdString();
            } },
    };
    return readers;
}

QByteArray noisyPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y) & 255);
    }
    return jpegOf(image, true);
}

struct Picture {
    std::string what;
    std::function<QByteArray()> make;
};

void benchPictures(const QString& folder)
{
    const QByteArray progressive = jpegOf(markedCorner(16, 16), true);
    // Coded data of a bit a block for a 4:2:0 picture of side x side.
    const auto codedFor = [](int side) { return qsizetype(qint64(side) * side * 3 / 2 / 64 / 8 + 1024); };
    const std::vector<Picture> pictures {
        { "progressive, 2,000 x 2,000 claimed", [&] { return claimingSize(progressive, 2000, 2000); } },
        { "progressive, 6,000 x 6,000 claimed", [&] { return claimingSize(progressive, 6000, 6000); } },
        { "progressive, 10,950 x 10,950 claimed", [&] { return claimingSize(progressive, 10950, 10950); } },
        { "progressive, 8,000 x 8,000 with data (183 MB of coefficients)",
            [&] { return withCodedData(claimingSize(progressive, 8000, 8000), codedFor(8000)); } },
        { "progressive, 8,000 x 8,000, 100 scans with data",
            [&] {
                return withCodedData(
                    withScans(claimingSize(progressive, 8000, 8000), 10, 99), codedFor(8000));
            } },
        { "progressive, 8,000 x 8,000, 600 scans with data",
            [&] {
                return withCodedData(
                    withScans(claimingSize(progressive, 8000, 8000), 10, 599), codedFor(8000));
            } },
        { "progressive, 10,000 x 10,000 with data (286 MB of coefficients)",
            [&] { return withCodedData(claimingSize(progressive, 10000, 10000), codedFor(10000)); } },
        { "progressive photo, 4,000 x 3,000", [] { return noisyPhoto(4000, 3000); } },
    };
    const bench::ChildRun idle = inChild([] { return std::string(); });
    std::printf("a child that reads nothing: %.3f s, peak %ld KiB\n\n", idle.cpuSeconds, idle.peakKiB);
    for (const Picture& picture : pictures) {
        const QString path = folder + QStringLiteral("/picture.jpg");
        const QByteArray bytes = picture.make();
        QFile file(path);
        std::printf("%s (%lld bytes)\n", picture.what.c_str(), static_cast<long long>(bytes.size()));
        for (const Reader& reader : photoReaders()) {
            // The turn writes over the file it turns: each reader meets the picture as made.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return;
            file.close();
            const bench::ChildRun child = inChild([&] { return reader.read(path, folder); });
            std::printf("  %s: %.3f s, peak +%ld KiB%s: %s\n", reader.name, child.cpuSeconds,
                child.peakKiB - idle.peakKiB, child.ok ? "" : " (the child failed)", child.said.c_str());
        }
        if (const auto layout = jpeg_layout::read(bytes); layout && layout->holdsEveryCoefficient()
            && layout->coefficientBytes() <= picture_size::kMaxCoefficientBytes) {
            const size_t coefficients = size_t(layout->coefficientBytes());
            const bench::ChildRun touch = inChild([coefficients] {
                std::unique_ptr<char[]> memory(new char[coefficients]);
                std::memset(memory.get(), 0, coefficients);
                return std::to_string(int(memory[coefficients / 2]));
            });
            std::printf("  its %zu MB of coefficients only zeroed once: %.3f s\n", coefficients >> 20,
                touch.cpuSeconds - idle.cpuSeconds);
        }
    }
}

qint64 bytesBelow(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files))
        total += entry.size();
    return total;
}

void benchArchive(const char* what, const QString& path)
{
    const auto start = bench::Clock::now();
    QString folder;
    try {
        const std::unique_ptr<ZavArchive> archive = ZavArchive::fromFile(FileInfo::create(path));
        UnpackedShow show(*archive);
        const double windowSeconds = bench::since(start);
        folder = show.folder()->FullName();
        const auto unpackStart = bench::Clock::now();
        show.unpack();
        std::printf("%s (%lld bytes): the window's thread %.4f s; unpacked on its own thread in %.3f s, "
                    "%lld bytes\n",
            what, static_cast<long long>(QFileInfo(path).size()), windowSeconds, bench::since(unpackStart),
            static_cast<long long>(bytesBelow(folder)));
    } catch (const Exception& e) {
        std::printf("%s (%lld bytes): refused after %.4f s: %s\n", what,
            static_cast<long long>(QFileInfo(path).size()), bench::since(start),
            qPrintable(e.message().simplified()));
    }
    if (!folder.isEmpty())
        std::printf("  its folder %s once the show let go of it\n",
            QFileInfo::exists(folder) ? "is still there" : "is gone");
}

void benchArchives(const QString& folder)
{
    const QByteArray zeros(100 << 20, '\0');
    const QByteArray show = "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>";
    testing_support::ZipBuilder unnamed;
    unnamed.add(QStringLiteral("Tellora.xml"), show).add(QStringLiteral("p.jpg"), noisyPhoto(800, 600));
    for (int i = 0; i < 10; ++i)
        unnamed.add(QStringLiteral("filler%1.bin").arg(i), zeros);
    unnamed.write(folder + QStringLiteral("/unnamed.zav"));
    benchArchive("1 GB of zeros the show does not name", folder + QStringLiteral("/unnamed.zav"));

    QByteArray naming = "<zav-archive><slideshow>";
    testing_support::ZipBuilder named;
    for (int i = 0; i < 3; ++i) {
        naming += "<image filename=\"p" + QByteArray::number(i) + ".jpg\"/>";
        named.add(QStringLiteral("p%1.jpg").arg(i), zeros);
    }
    named.add(QStringLiteral("Tellora.xml"), naming + "</slideshow></zav-archive>");
    named.write(folder + QStringLiteral("/named.zav"));
    benchArchive("a show naming 300 MB", folder + QStringLiteral("/named.zav"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    benchPictures(scratch.path());
    std::printf("\n");
    benchArchives(scratch.path());
    return 0;
}
