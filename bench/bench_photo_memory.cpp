// The memory the photo viewer and the photo frame's pictures take at the largest photos the suite
// allows, each in a child process of its own:
//
//   bench_photo_memory [folder [words]]
//
// With words, only the cases whose description holds them are made and run.
//
// The photos are made in folder (a scratch folder without one) where missing, by libjpeg row by row:
// photo-like pictures (gradients with grain) at the pixel limit (120 megapixels) coded with Huffman
// and with arithmetic coding, an arithmetic-coded progressive one at the bound of coefficients a
// read may hold, one at the bound a turn may hold, a greeting card of 16 MiB at the pixel limit and
// a progressive one within the download's 16 MiB, a show whose one entry is a photo of 250 MB
// (a 12-megapixel photo and what a camera may store after it), and a file of 1.5 GB beginning with
// a photo.
//
// Each case runs the real viewer window (offscreen, 1280 x 1024) in a child with a home of its
// own, opened on the case's file, until the photo shows, the thumbnails in view are read and the
// reads ahead are done; a turn case then turns the photo with the window's Rotate right and waits
// for it. The card cases run what the main program does with a card the product site offers: the
// download's check that it reads (web_picture), then the photo frame's picture and thumbnail of
// it. Printed for each: what the child saw and its peak memory, beside a child that shows one
// small photo (the viewer) or nothing (the card).
//
// Target: every case within 300 MB (a card's within 300 MB with the main program's own memory,
// about 250 MB with a plain card, on top).

#include "bench/BenchMeasures.h"
#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/JpegLayout.h"
#include "common/LosslessJpegRotation.h"
#include "common/PictureSizeLimit.h"
#include "common/StderrUserDialogs.h"
#include "common/UserDialogs.h"
#include "common/ZipReader.h"
#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "shell/WebPicture.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ZipBuilder.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/FotoShowThumbs.h"
#include "viewer/TfoFotoShow2.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tellora;

struct Coding {
    bool arithmetic = false;
    bool progressive = false;
    int quality = 90;
};

// A photo-like picture of width x height in fileName, made row by row: a gradient with grain.
// Progressive coding holds the whole picture's coefficients while it writes; the rest does not.
bool writePhoto(const fs::path& fileName, int width, int height, Coding coding)
{
    FILE* out = std::fopen(fileName.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct encoder {};
    jpeg_error_mgr errors {};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, out);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, coding.quality, TRUE);
    encoder.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (coding.progressive)
        jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> line(size_t(width) * 3);
    // About as much grain as a camera photo's, which stores 3 to 4 bits a pixel at quality 90.
    quint32 seed = 2463534242u;
    const auto grain = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return int(seed % 49) - 24;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            line[3 * size_t(x)] = JSAMPLE(std::clamp(x * 255 / width + grain(), 0, 255));
            line[3 * size_t(x) + 1] = JSAMPLE(std::clamp(y * 255 / height + grain(), 0, 255));
            line[3 * size_t(x) + 2] = JSAMPLE(std::clamp(128 + grain(), 0, 255));
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return std::fclose(out) == 0;
}

// Appends bytes of zeros to fileName until it has size bytes (sparse where the file system can).
bool growTo(const fs::path& fileName, qint64 size)
{
    QFile file(QString::fromStdString(fileName.string()));
    return file.open(QIODevice::ReadWrite) && file.resize(size);
}

// Runs work in a child process with a home of its own, offscreen.
bench::ChildRun inChild(const fs::path& home, const std::function<std::string()>& work)
{
    return bench::inChild([&] {
        const std::string h = home.string();
        for (const auto& [name, value] : { std::pair { "HOME", h }, { "XDG_CONFIG_HOME", h + "/config" },
                 { "XDG_DATA_HOME", h + "/data" }, { "XDG_CONFIG_DIRS", h + "/etc" }, { "TMPDIR", h } })
            setenv(name, value.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return work();
    });
}

// Waits as long as a case may take on a busy machine.
template <class Pred> bool waitFor(Pred pred)
{
    return testing_support::processEventsUntil(pred, 600000);
}

// What the viewer does once its photo is in.
enum class After {
    Nothing,
    Turn, // the photo turned by the window's Rotate right
    Save, // the show's first photo taken out and the show saved into its archive
};

// The viewer opened on file, until its photo, the thumbnails in view and the reads ahead are in;
// then what after says.
std::string runViewer(const fs::path& file, After after)
{
    const bool turn = after == After::Turn;
    int argc = 1;
    char name[] = "bench_photo_memory";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    UserDialogs::setInstance(std::make_shared<StderrUserDialogs>());
    AppProps::createInstance(QStringLiteral("zavviewer"));
    std::string said;
    {
        TfoFotoShow2 window({ QString::fromStdString(file.string()) });
        window.resize(1280, 1024);
        window.show();
        FotoShowPhotoView* view = window.fotoView;
        // A show opened from an archive fills once its files are unpacked.
        const bool shown = waitFor([&] {
            return window.thumbs->count() > 0 && !view->isLoading() && !window.thumbs->thumbnailsPending()
                && fotoDecodePool().activeThreadCount() == 0;
        });
        said = !shown            ? "nothing shown"
            : view->hasPicture() ? "shown " + std::to_string(view->pictureFullSize().width()) + " x "
                + std::to_string(view->pictureFullSize().height())
                                 : "not shown: " + view->loadError().toStdString();
        if (turn && view->hasPicture()) {
            const QString path = view->fileName();
            const qint64 before = QFileInfo(path).lastModified().toMSecsSinceEpoch();
            window.executeAction(ACTION_ROTATE_RIGHT, false);
            lossless_jpeg::waitForTurns();
            waitFor([&] { return !view->isLoading(); });
            said
                += QFileInfo(path).lastModified().toMSecsSinceEpoch() != before ? ", turned" : ", not turned";
        }
        if (after == After::Save && window.fotoPlayList() && window.fotoPlayList()->Count() > 1) {
            const QString archive = QString::fromStdString(file.string());
            const qint64 before = QFileInfo(archive).lastModified().toMSecsSinceEpoch();
            window.executeAction(ACTION_REMOVE_IMAGE, false);
            window.executeAction(ACTION_SAVE_SHOW, false);
            const QStringList entries = ZipReader(archive).entryNames();
            said += QFileInfo(archive).lastModified().toMSecsSinceEpoch() == before ? ", not saved"
                : entries.contains(QStringLiteral("extra.bin")) ? ", saved with the extra entry"
                                                                : ", saved without the extra entry";
        }
    }
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    UserDialogs::setInstance(nullptr);
    return said;
}

// What the main program does with a card the site offers: the download's check that it reads (at
// a small scale), then the photo frame's picture of it (about 400 x 300) and its thumbnail.
std::string runCardRoad(const fs::path& file)
{
    int argc = 1;
    char name[] = "bench_photo_memory";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    const QString path = QString::fromStdString(file.string());
    if (!web_picture::isOfferedPicture(path))
        return "refused by the download's check";
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    view.loadAsync(path);
    FotoThumbStrip strip;
    strip.resize(300, 108);
    strip.setFiles({ path });
    strip.show();
    waitFor(
        [&] { return !view.isLoading() && !strip.thumbnailsPending() && !strip.thumbnailAt(0).isNull(); });
    return view.hasPicture() ? "shown in the frame" : "not shown: " + view.loadError().toStdString();
}

struct Case {
    std::string what;
    fs::path file;
    std::function<bool(const fs::path&)> make;
    std::function<std::string(const fs::path&)> run;
};

void report(const std::string& what, const bench::ChildRun& child)
{
    std::printf("%-66s %s%s, peak %ld MiB\n", what.c_str(), child.said.c_str(),
        child.ok ? "" : " (the child failed)", child.peakKiB >> 10);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_photo_memory";
    fs::create_directories(folder);
    char home[] = "/tmp/bench_photo_memory_home_XXXXXX";
    if (!mkdtemp(home))
        return 1;
    // The pixel limit, as a square; the largest progressive 4:2:0 picture whose coefficients a read
    // may hold (3 bytes a pixel), and the largest a turn may hold with its bytes.
    const int limitSide = 10952;
    const int progressiveSide = 8192;
    const int turnSide = 7680;
    const auto photo = [](int side, Coding coding) {
        return [side, coding](const fs::path& f) { return writePhoto(f, side, side, coding); };
    };
    const auto viewer = [](bool turn) {
        return [turn](const fs::path& f) { return runViewer(f, turn ? After::Turn : After::Nothing); };
    };
    const auto card = [](const fs::path& f) { return runCardRoad(f); };

    const fs::path small = folder / "small" / "small.jpg";
    fs::create_directories(small.parent_path());
    if (!fs::exists(small))
        writePhoto(small, 640, 480, {});
    std::vector<Case> cases {
        { "arithmetic-coded limit photo, 120 MP", folder / "arithmetic" / "limit.jpg",
            photo(limitSide, { true }), viewer(false) },
        { "arithmetic-coded progressive photo at the coefficient bound",
            folder / "arithmetic-progressive" / "limit.jpg", photo(progressiveSide, { true, true }),
            viewer(false) },
        { "three Huffman limit photos, 120 MP each", folder / "huffman" / "limit1.jpg",
            [&](const fs::path& f) {
                for (int i = 1; i <= 3; ++i)
                    if (!writePhoto(f.parent_path() / ("limit" + std::to_string(i) + ".jpg"), limitSide,
                            limitSide, {}))
                        return false;
                return true;
            },
            viewer(false) },
        { "a show whose entry is a photo of 250 MB", folder / "show" / "show.zav",
            [&](const fs::path& f) {
                const fs::path entry = f.parent_path() / "p.jpg";
                if (!writePhoto(entry, 4000, 3000, {}) || !growTo(entry, qint64(250) << 20))
                    return false;
                QFile in(QString::fromStdString(entry.string()));
                if (!in.open(QIODevice::ReadOnly))
                    return false;
                testing_support::ZipBuilder zip;
                zip.add(QStringLiteral("Tellora.xml"),
                       "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>")
                    .add(QStringLiteral("p.jpg"), in.readAll());
                zip.write(QString::fromStdString(f.string()));
                fs::remove(entry);
                return true;
            },
            viewer(false) },
        { "saving a show that carries an entry of 200 MB", folder / "show-extra" / "show.zav",
            [&](const fs::path& f) {
                // Two photos and an entry the viewer does not know, of bytes that do not shrink.
                QByteArray extra(200 << 20, Qt::Uninitialized);
                quint64 seed = 88172645463325252ULL;
                for (qsizetype i = 0; i + 8 <= extra.size(); i += 8) {
                    seed ^= seed << 13;
                    seed ^= seed >> 7;
                    seed ^= seed << 17;
                    std::memcpy(extra.data() + i, &seed, 8);
                }
                const fs::path photo = f.parent_path() / "p.jpg";
                if (!writePhoto(photo, 640, 480, {}))
                    return false;
                QFile in(QString::fromStdString(photo.string()));
                if (!in.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray jpeg = in.readAll();
                testing_support::ZipBuilder zip;
                zip.add(QStringLiteral("Tellora.xml"),
                       "<zav-archive><slideshow><image filename=\"p.jpg\"/><image filename=\"q.jpg\"/>"
                       "</slideshow></zav-archive>")
                    .add(QStringLiteral("p.jpg"), jpeg)
                    .add(QStringLiteral("q.jpg"), jpeg)
                    .add(QStringLiteral("extra.bin"), extra);
                zip.write(QString::fromStdString(f.string()));
                fs::remove(photo);
                return true;
            },
            [](const fs::path& f) {
                // The save changes the show: a copy is saved, and the case stays for the next run.
                const fs::path copy = f.parent_path() / "saved" / f.filename();
                fs::create_directories(copy.parent_path());
                fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
                return runViewer(copy, After::Save);
            } },
        { "turning the largest photo a turn takes", folder / "turn" / "turn.jpg",
            photo(turnSide, { false, false, 85 }), viewer(true) },
        { "turning a file of 1.5 GB that begins with a photo", folder / "huge" / "huge.jpg",
            [&](const fs::path& f) { return writePhoto(f, 4000, 3000, {}) && growTo(f, qint64(1536) << 20); },
            viewer(true) },
        { "card of 16 MiB at the pixel limit", folder / "card" / "limit.jpg",
            [&](const fs::path& f) {
                // As much quality as 16 MiB hold at 120 megapixels.
                return writePhoto(f, limitSide, limitSide, { false, false, 20 });
            },
            card },
        { "progressive card within 16 MiB at the coefficient bound",
            folder / "card-progressive" / "limit.jpg",
            [&](const fs::path& f) {
                return writePhoto(f, progressiveSide, progressiveSide, { false, true, 20 });
            },
            card },
    };

    if (argc > 2)
        std::erase_if(cases, [&](const Case& c) { return c.what.find(argv[2]) == std::string::npos; });
    for (Case& c : cases) {
        fs::create_directories(c.file.parent_path());
        if (!fs::exists(c.file)) {
            const bench::ChildRun made
                = inChild(home, [&] { return c.make(c.file) ? std::string("made") : std::string(); });
            if (made.said != "made") {
                std::printf("%s: cannot be made in %s\n", c.what.c_str(), c.file.c_str());
                return 1;
            }
        }
    }
    std::printf("pixel limit %lld, coefficients a read may hold %lld MiB, a turn %lld MiB with its bytes\n\n",
        static_cast<long long>(picture_size::kMaxPixels),
        static_cast<long long>(picture_size::kMaxCoefficientBytes >> 20),
        static_cast<long long>(picture_size::kMaxTurnBytes >> 20));
    report("the viewer on one small photo", inChild(home, [&] { return runViewer(small, After::Nothing); }));
    report("the card's road, a small card", inChild(home, [&] { return runCardRoad(small); }));
    for (const Case& c : cases) {
        const qint64 bytes = QFileInfo(QString::fromStdString(c.file.string())).size();
        report(c.what + " (" + std::to_string(bytes >> 20) + " MiB)",
            inChild(home, [&] { return c.run(c.file); }));
    }
    fs::remove_all(home);
    return 0;
}
