#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/JpegLayout.h"
#include "common/LosslessJpegRotation.h"
#include "common/PictureFileBytes.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"
#include "testing/SlowPictureFile.h"
#include "testing/ThreadReads.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMutex>
#include <QPainter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <limits>
#include <memory>
#include <utility>

using namespace tellora;
using jpeg_fixtures::jpegWithOrientation;
using jpeg_fixtures::markedCorner;
using testing_support::bytesReadByThisThread;
using testing_support::processEventsUntil;
using testing_support::processPostedEvents;
using testing_support::saveGrab;
using testing_support::SlowPictureFile;

namespace {

QImage solid(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString writeJpeg(const QString& path, const QImage& image, int orientation = 1)
{
    writeFile(path, jpegWithOrientation(image, quint16(orientation)));
    return path;
}

bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

// A picture of one bit a pixel, 401 x 301, each column of the colour colourOf gives its index.
QImage twoColours(QRgb zero, QRgb one, const std::function<int(int x)>& colourOf)
{
    QImage image(401, 301, QImage::Format_Mono);
    image.setColorTable({ zero, one });
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint(colourOf(x)));
    return image;
}

// The thumbnails of refused pictures stay empty boxes. A photo after them shows that they were
// read: once its thumbnail is in, theirs have been read as well.
void expectEmptyThumbnails(const QStringList& refused, const QString& photo, const QString& grabName)
{
    FotoThumbStrip strip;
    strip.resize(100 * int(refused.size() + 1), 108);
    strip.setFiles(refused + QStringList { photo });
    strip.show();
    ASSERT_TRUE(processEventsUntil([&] {
        saveGrab(strip, grabName);
        return !strip.thumbnailAt(int(refused.size())).isNull() && !strip.thumbnailsPending();
    }));
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(strip.thumbnailAt(i).isNull()) << refused[i].toStdString();
}

// Every reader the view and its thumbnails use refuses the picture at path, saying says, at
// every size asked for; the view reports the failure once.
void expectRefusedByTheView(FotoImageView& view, const QString& path, const char* says)
{
    for (const QSize bound : { QSize(100, 100), QSize(), QSize(1024, 768) }) {
        const FotoPicture picture = readFotoPicture(path, bound);
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_TRUE(picture.error.contains(QLatin1String(says))) << picture.error.toStdString();
    }
    QSignalSpy failed(&view, &FotoImageView::pictureFailed);
    view.loadAsync(path);
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(view.loadError().contains(QLatin1String(says))) << view.loadError().toStdString();
}

} // namespace

TEST(FotoImageView, PicturesLieCentredShrunkToFitAndAreNeverEnlargedUnlessAsked)
{
    struct Case {
        QSize picture;
        QRect area;
        FotoImageView::Fit fit;
        QRect expected;
    };
    const Case cases[] = {
        { { 100, 50 }, { 0, 0, 300, 300 }, FotoImageView::Fit::ShrinkOnly, { 100, 125, 100, 50 } },
        { { 100, 50 }, { 0, 0, 300, 300 }, FotoImageView::Fit::Fit, { 0, 75, 300, 150 } },
        { { 1000, 2000 }, { 0, 0, 300, 300 }, FotoImageView::Fit::ShrinkOnly, { 75, 0, 150, 300 } },
        { { 3000, 1000 }, { 10, 20, 300, 200 }, FotoImageView::Fit::ShrinkOnly, { 10, 70, 300, 100 } },
        { { 300, 200 }, { 0, 0, 300, 200 }, FotoImageView::Fit::ShrinkOnly, { 0, 0, 300, 200 } },
        { { 0, 0 }, { 0, 0, 300, 200 }, FotoImageView::Fit::Fit, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FotoImageView::fitRect(c.picture, c.area, c.fit), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}

TEST(FotoImageView, TheCrossTakesClicksInTheTwentyPixelsAtThePicturesTopRightCorner)
{
    const QRect picture(50, 30, 200, 100); // right edge at x = 250, top at y = 30
    struct Case {
        QPoint point;
        bool hit;
    };
    const Case cases[] = {
        { { 250, 31 }, true },
        { { 231, 50 }, true },
        { { 240, 40 }, true },
        { { 230, 40 }, false }, // 20 pixels left of the edge
        { { 251, 40 }, false },
        { { 240, 30 }, false },
        { { 240, 51 }, false },
        { { 60, 40 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FotoImageView::hitsRedCross(picture, c.point), c.hit) << c.point.x() << "," << c.point.y();
    EXPECT_FALSE(FotoImageView::hitsRedCross(QRect(), QPoint(0, 0)));
}

TEST(FotoImageView, ReadsPicturesUprightAndDecodesBigOnesSmaller)
{
    const QString dir = scratchDir("read");
    // Stored 400 x 200, shown 200 x 400 (turned a quarter clockwise by its mark).
    const QString path = writeJpeg(dir + "/side.jpg", markedCorner(400, 200), 6);
    const FotoPicture full = readFotoPicture(path);
    EXPECT_EQ(full.fullSize, QSize(200, 400));
    EXPECT_EQ(full.image.size(), QSize(200, 400));
    // The green corner of the stored picture lands at the top right once upright.
    EXPECT_TRUE(near(full.image.pixelColor(190, 10), Qt::green));
    const FotoPicture bounded = readFotoPicture(path, QSize(100, 100));
    EXPECT_EQ(bounded.fullSize, QSize(200, 400));
    EXPECT_EQ(bounded.image.size(), QSize(50, 100));
    EXPECT_TRUE(near(bounded.image.pixelColor(47, 3), Qt::green));

    writeFile(dir + "/broken.jpg", "no picture here");
    const FotoPicture broken = readFotoPicture(dir + "/broken.jpg");
    EXPECT_TRUE(broken.image.isNull());
    EXPECT_FALSE(broken.error.isEmpty());
}

TEST(FotoImageView, TheNewestRequestWinsAndOnlyItIsReported)
{
    const QString dir = scratchDir("newest");
    const QStringList paths {
        writeJpeg(dir + "/red.jpg", solid(1600, 1200, Qt::red)),
        writeJpeg(dir + "/green.jpg", solid(1600, 1200, Qt::green)),
        writeJpeg(dir + "/blue.jpg", solid(160, 120, Qt::blue)),
    };
    FotoImageView view;
    view.resize(320, 240);
    view.show();
    QSignalSpy loaded(&view, &FotoImageView::pictureLoaded);
    for (const QString& path : paths)
        view.loadAsync(path);
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    // The older reads may still be running: give them time to come back and be dropped.
    fotoDecodePool().waitForDone(10000);
    QCoreApplication::processEvents();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), paths[2]);
    EXPECT_EQ(view.fileName(), paths[2]);
    EXPECT_EQ(view.pictureRect(), QRect(80, 60, 160, 120)) << "a small picture keeps its size";
    const QImage grab = saveGrab(view, QStringLiteral("FotoImageView_newest"));
    EXPECT_TRUE(near(grab.pixelColor(160, 120), Qt::blue));
    EXPECT_EQ(grab.pixelColor(10, 10), view.background()) << "the background around the picture";
}

TEST(FotoImageView, AnUnreadableFileBlanksTheViewAndSaysWhy)
{
    const QString dir = scratchDir("unreadable");
    const QString good = writeJpeg(dir + "/good.jpg", solid(64, 48, Qt::red));
    writeFile(dir + "/bad.jpg", "text, not a picture");
    FotoImageView view;
    view.resize(200, 200);
    QSignalSpy failed(&view, &FotoImageView::pictureFailed);
    view.loadAsync(good);
    ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture(); }));
    view.loadAsync(dir + "/bad.jpg");
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(view.hasPicture());
    EXPECT_FALSE(view.loadError().isEmpty());
    EXPECT_TRUE(view.pictureRect().isEmpty());

    view.loadAsync(good);
    ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture(); }));
    EXPECT_TRUE(view.loadError().isEmpty());
    view.clear();
    EXPECT_FALSE(view.hasPicture());
    EXPECT_TRUE(view.fileName().isEmpty());
}

TEST(FotoImageView, PreloadedPicturesShowAtOnceUntilTheirFileChanges)
{
    const QString dir = scratchDir("preload");
    const QString first = writeJpeg(dir + "/first.jpg", solid(64, 48, Qt::red));
    const QString next = writeJpeg(dir + "/next.jpg", solid(64, 48, Qt::green));
    FotoImageView view;
    view.resize(200, 200);
    view.loadAsync(first);
    view.preload({ next });
    ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture(); }));
    fotoDecodePool().waitForDone(10000);
    QCoreApplication::processEvents();

    view.loadAsync(next);
    EXPECT_FALSE(view.isLoading()) << "the preloaded picture needs no read";
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::green));

    // A turned photo is read again: its file's stamp, taken off the window's thread, tells.
    ASSERT_EQ(lossless_jpeg::rotateJpegFile(next, true), QString());
    view.loadAsync(first);
    view.loadAsync(next);
    ASSERT_TRUE(
        processEventsUntil([&] { return !view.isLoading() && view.pictureFullSize() == QSize(48, 64); }));
    // Rewritten in place: reload reads it again.
    writeJpeg(next, solid(64, 48, Qt::blue));
    view.reload();
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::blue));
}

namespace {

// Counts the pictures the decoding threads read, for as long as it lives.
class DecodeCounter {
public:
    DecodeCounter()
    {
        setFotoDecodeHook([this](const QString& path) {
            const QMutexLocker lock(&fMutex);
            fPaths << path;
        });
    }
    ~DecodeCounter() { setFotoDecodeHook({}); }
    QStringList paths()
    {
        const QMutexLocker lock(&fMutex);
        return fPaths;
    }

private:
    QMutex fMutex;
    QStringList fPaths;
};

// Holds both picture decoding threads busy until let go, so that requests made meanwhile wait for
// a thread together.
class DecodingThreadsHeld {
public:
    DecodingThreadsHeld()
    {
        for (int i = 0; i < 2; ++i)
            fotoDecodePool().start(
                [this] {
                    fRunning.release();
                    fGo.acquire();
                },
                std::numeric_limits<int>::max());
        fRunning.acquire(2);
    }
    ~DecodingThreadsHeld() { release(); }
    void release()
    {
        if (!std::exchange(fReleased, true))
            fGo.release(2);
    }

private:
    QSemaphore fRunning;
    QSemaphore fGo;
    bool fReleased = false;
};

bool settle(FotoImageView& view)
{
    const bool done = processEventsUntil([&] { return !view.isLoading(); });
    fotoDecodePool().waitForDone(10000);
    QCoreApplication::processEvents();
    return done;
}

} // namespace

// A progressive photo costs nearly as much to decode for its thumbnail as for the view: shown in
// both at once, it is decoded once, and both are made from that decode. A file changed since is
// decoded again.
namespace {

// Lets the event loop run a few rounds with the decoding threads idle between them: a read asked
// for again as the last one arrives would come in each round.
void idleRounds()
{
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(fotoDecodePool().waitForDone(10000));
        ASSERT_TRUE(processPostedEvents());
    }
}

// Holds the stamps taken of the files in a folder, as a share that stopped answering would, until
// let go; a stamp taken on the window's thread is counted and let through, so that a test that
// finds one fails instead of hanging.
class StampsHeld {
public:
    explicit StampsHeld(const QString& folder)
    {
        setFileStampHook([this, folder](const QString& path) {
            if (!path.startsWith(folder))
                return;
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                ++fOnWindowThread;
                return;
            }
            QMutexLocker lock(&fMutex);
            ++fWaiting;
            QDeadlineTimer deadline(10000);
            while (fHeld && fLetGo.wait(&fMutex, deadline)) { }
            --fWaiting;
        });
    }
    ~StampsHeld()
    {
        release();
        // The threads held leave the hook before it goes.
        processEventsUntil([this] { return waiting() == 0; });
        setFileStampHook({});
    }
    void release()
    {
        const QMutexLocker lock(&fMutex);
        fHeld = false;
        fLetGo.wakeAll();
    }
    int waiting()
    {
        const QMutexLocker lock(&fMutex);
        return fWaiting;
    }
    int onWindowThread() const { return fOnWindowThread; }

private:
    QMutex fMutex;
    QWaitCondition fLetGo;
    bool fHeld = true;
    int fWaiting = 0;
    std::atomic_int fOnWindowThread { 0 };
};

} // namespace

TEST(FotoImageView, AFileThatCannotBeReadIsReadAgainOnlyOnceItChanges)
{
    const QString dir = scratchDir("unreadable-beside");
    const QString photo = writeJpeg(dir + "/a.jpg", solid(64, 48, Qt::red));
    const QString empty = dir + "/b.jpg";
    const QString text = dir + "/c.jpg";
    writeFile(empty, QByteArray());
    writeFile(text, "a shopping list, not a picture");
    DecodeCounter reads;
    FotoImageView view;
    view.resize(200, 200);
    view.loadAsync(photo);
    view.preload({ empty, text });
    ASSERT_TRUE(processEventsUntil(
        [&] { return view.hasPicture() && reads.paths().contains(empty) && reads.paths().contains(text); }));
    idleRounds();
    EXPECT_EQ(reads.paths().count(empty), 1);
    EXPECT_EQ(reads.paths().count(text), 1);

    // Shown, it says why at once, and is not read again.
    QSignalSpy failed(&view, &FotoImageView::pictureFailed);
    view.loadAsync(text);
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(view.loadError().isEmpty());
    view.preload({ empty });
    idleRounds();
    EXPECT_EQ(reads.paths().count(empty), 1);
    EXPECT_EQ(reads.paths().count(text), 1);
    saveGrab(view, "foto-image-view-unreadable-beside");

    // Once it holds a photo it is read and shown.
    writeJpeg(text, solid(64, 48, Qt::blue));
    view.loadAsync(photo);
    view.loadAsync(text);
    ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture() && !view.isLoading(); }));
    EXPECT_TRUE(view.loadError().isEmpty());
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::blue));
}

TEST(FotoImageView, AFolderThatStopsAnsweringLeavesTheWindowAnswering)
{
    const QString dir = scratchDir("stalled-share");
    const QString first = writeJpeg(dir + "/a.jpg", solid(64, 48, Qt::red));
    const QString next = writeJpeg(dir + "/b.jpg", solid(64, 48, Qt::green));
    const QString later = writeJpeg(dir + "/c.jpg", solid(64, 48, Qt::blue));
    FotoImageView view;
    view.resize(200, 200);
    view.loadAsync(first);
    view.preload({ next });
    ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture(); }));
    idleRounds();

    StampsHeld share(dir);
    // Pictures in the cache show at once; their stamps wait on other threads.
    view.loadAsync(next);
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::green));
    ASSERT_TRUE(processEventsUntil([&] { return share.waiting() > 0; }));
    view.loadAsync(first);
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::red));
    // One to read waits for the share, while the window goes on.
    view.loadAsync(later);
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(processPostedEvents());
    EXPECT_TRUE(view.isLoading());
    EXPECT_EQ(share.onWindowThread(), 0);

    share.release();
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::blue));
    EXPECT_EQ(share.onWindowThread(), 0);
}

// Right held through a folder: the photo passed over while it waited for its turn to be decoded
// is not decoded; one passed over whose thumbnail the strip still wants is decoded only at the
// thumbnail's size, without a turn; the one the user stops on is decoded next.
TEST(FotoPictureLoader, APhotoPassedOverGivesItsDecodingTurnToTheOneShown)
{
    const QString dir = scratchDir("passed-over");
    const QString held = writeJpeg(dir + "/a.jpg", solid(64, 48, Qt::red));
    const QString passed = writeJpeg(dir + "/b.jpg", solid(64, 48, Qt::green));
    const QString shown = writeJpeg(dir + "/c.jpg", solid(64, 48, Qt::blue));
    const QString thumbnailed = writeJpeg(dir + "/d.jpg", solid(64, 48, Qt::yellow));
    struct Turns {
        QMutex mutex;
        QWaitCondition letGo;
        bool released = false;
        QStringList paths;
    };
    auto turns = std::make_shared<Turns>();
    setFotoDecodeTurnHook([turns, held](const QString& path) {
        QMutexLocker lock(&turns->mutex);
        turns->paths << path;
        QDeadlineTimer deadline(10000);
        while (path == held && !turns->released && turns->letGo.wait(&turns->mutex, deadline)) { }
    });
    const auto turnsSoFar = [turns] {
        const QMutexLocker lock(&turns->mutex);
        return turns->paths;
    };
    const auto release = [turns] {
        const QMutexLocker lock(&turns->mutex);
        turns->released = true;
        turns->letGo.wakeAll();
    };
    struct Reset {
        std::function<void()> undo;
        ~Reset() { undo(); }
    } reset { [&] {
        release();
        fotoDecodePool().waitForDone(10000);
        setFotoDecodeTurnHook({});
    } };
    QObject context;
    QHash<QString, FotoPicture> arrived;
    FotoPicture thumbnail;
    const auto request = [&](const QString& path) {
        return loadFotoPictureAsync(
            &context, path, QSize(1024, 768),
            [&](const FotoPicture& picture) { arrived.insert(path, picture); }, FotoLoadPriority::Picture);
    };
    request(held);
    ASSERT_TRUE(processEventsUntil([&] { return turnsSoFar().contains(held); }));
    const auto passedOver = request(passed);
    ASSERT_TRUE(processEventsUntil([] { return fotoDecodesWaitingForTheirTurn() == 1; }));
    // Both decoding threads are taken: the thumbnail's read waits, and the photo's request joins it.
    loadFotoPictureAsync(
        &context, thumbnailed, QSize(100, 100), [&](const FotoPicture& picture) { thumbnail = picture; },
        FotoLoadPriority::Thumbnail);
    request(thumbnailed)->drop();
    request(shown);
    passedOver->drop();
    release();
    ASSERT_TRUE(processEventsUntil([&] { return arrived.size() == 4 && !thumbnail.image.isNull(); }));
    EXPECT_EQ(turnsSoFar(), (QStringList { held, shown }));
    EXPECT_TRUE(arrived[passed].dropped);
    EXPECT_TRUE(arrived[thumbnailed].dropped);
    EXPECT_TRUE(near(thumbnail.image.pixelColor(5, 5), Qt::yellow));
    EXPECT_TRUE(near(arrived[shown].image.pixelColor(5, 5), Qt::blue));
}

TEST(FotoImageView, AProgressivePhotoShownWithItsThumbnailIsDecodedOnce)
{
    const QString dir = scratchDir("decoded-once");
    const QString path = dir + "/progressive.jpg";
    for (const bool viewFirst : { true, false }) {
        SCOPED_TRACE(viewFirst ? "view asked first" : "thumbnail asked first");
        // A new file each time: the last one's decode would serve the next pair.
        QFile::remove(path);
        writeFile(path, jpeg_fixtures::jpegOf(markedCorner(1600, 1200), true));
        const int before = fotoDecodeCount();
        FotoImageView view;
        view.resize(400, 300);
        FotoThumbStrip strip;
        strip.resize(300, 108);
        if (viewFirst)
            view.loadAsync(path);
        strip.setFiles({ path });
        strip.show();
        if (!viewFirst)
            view.loadAsync(path);
        view.show();
        ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading() && !strip.thumbnailAt(0).isNull(); }));
        EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::green));
        EXPECT_EQ(strip.thumbnailAt(0).size(), QSize(80, 60));
        EXPECT_TRUE(near(strip.thumbnailAt(0).pixelColor(5, 5), Qt::green));
        EXPECT_EQ(fotoDecodeCount() - before, 1);
        saveGrab(strip, QStringLiteral("FotoThumbStrip_decoded_once"));
    }
    writeFile(path, jpeg_fixtures::jpegOf(solid(1600, 1200, Qt::yellow), true));
    EXPECT_TRUE(near(readFotoPicture(path, QSize(80, 80)).image.pixelColor(5, 5), Qt::yellow));
}

// The memory a camera photo's decoding freed is given back to the system once the photo shows and
// nothing else is being decoded, once.
TEST(FotoImageView, TheMemoryOfALargeDecodeIsGivenBackOnceThePhotoShows)
{
    const QString dir = scratchDir("trim");
    const QString large = writeJpeg(dir + "/large.jpg", markedCorner(2000, 1500));
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    const int before = fotoMemoryTrimCount();
    view.loadAsync(large);
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); }));
    EXPECT_TRUE(near(view.picture().pixelColor(5, 5), Qt::green));
    ASSERT_TRUE(processEventsUntil([&] { return fotoMemoryTrimCount() > before; }));
    EXPECT_EQ(fotoMemoryTrimCount(), before + 1);
}

TEST(FotoImageView, ABurstOfRequestsReadsOnlyTheNewestBesidesTheOneAlreadyUnderWay)
{
    const QString dir = scratchDir("burst");
    const QColor colours[]
        = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray, Qt::white };
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << writeJpeg(dir + QStringLiteral("/photo%1.jpg").arg(i), solid(1600, 1200, colours[i]));
    FotoImageView view;
    view.resize(320, 240);
    view.show();
    QSignalSpy loaded(&view, &FotoImageView::pictureLoaded);
    DecodeCounter decodes;
    for (int i = 0; i < paths.size(); ++i) {
        view.loadAsync(paths[i]);
        view.preload(paths.mid(i + 1, 2));
    }
    ASSERT_TRUE(settle(view));
    // The first read may have started before the second request came; every other one replaced
    // before it started is dropped unread, and the newest shows.
    const QStringList read = decodes.paths();
    EXPECT_TRUE(read.contains(paths.last())) << read.join(' ').toStdString();
    for (const QString& path : read)
        EXPECT_TRUE(path == paths.first() || path == paths.last()) << "read " << path.toStdString();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), paths.last());
    const QImage grab = saveGrab(view, QStringLiteral("FotoImageView_burst"));
    EXPECT_TRUE(near(grab.pixelColor(160, 120), Qt::white));
}

TEST(FotoImageView, PicturesAreReadAtTheSizeShownAndTheCacheStaysBounded)
{
    const QString dir = scratchDir("bounded");
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << writeJpeg(dir + QStringLiteral("/photo%1.jpg").arg(i),
            solid(1600, 1200, QColor::fromHsv(i * 36, 200, 200)), i == 3 ? 6 : 1);
    FotoImageView view;
    view.resize(320, 240);
    view.show();
    // Stepping through as a viewer does: each photo shown, the next two read ahead.
    for (int i = 0; i < paths.size(); ++i) {
        view.loadAsync(paths[i]);
        view.preload(paths.mid(i + 1, 2));
        ASSERT_TRUE(settle(view)) << i;
        ASSERT_TRUE(view.hasPicture()) << i;
        const QSize shown = view.picture().size();
        EXPECT_LE(shown.width(), 512) << i;
        EXPECT_LE(shown.height(), 512) << i;
        // A picture held a quarter turn by its mark comes upright.
        EXPECT_EQ(view.pictureFullSize(), i == 3 ? QSize(1200, 1600) : QSize(1600, 1200)) << i;
        EXPECT_EQ(shown.width() > shown.height(), i != 3) << i;
    }
    // The shown picture and three more, each read for a view of 320 x 240.
    EXPECT_LE(view.cacheBytes(), 4 * 512 * 512 * 4);

    // A larger view reads the shown picture again, sharp enough for it.
    view.resize(1000, 760);
    ASSERT_TRUE(processEventsUntil([&] { return view.picture().width() >= 1000; }));
    EXPECT_EQ(view.fileName(), paths.last());
    const QImage grab = saveGrab(view, QStringLiteral("FotoImageView_grown"));
    EXPECT_TRUE(near(grab.pixelColor(500, 380), QColor::fromHsv(9 * 36, 200, 200)));
}

namespace {

// A few hundred bytes can claim a picture larger than any photo (65,500 x 65,500 pixels): such
// a file lying in the folder of the photo opened is refused by its header, before anything is
// decoded, by the picture reader of the view and of the thumbnails; the view says why, the
// thumbnail stays an empty box.
TEST(FotoImageView, APictureLargerThanAnyPhotoIsRefusedAndTheViewSaysWhy)
{
    const QString dir = scratchDir("too-large");
    const auto cases = jpeg_fixtures::picturesLargerThanPhotos();
    QStringList paths;
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = dir + "/" + c.name;
        writeFile(path, c.bytes);
        paths << path;
        expectRefusedByTheView(view, path, "too large");
        // The reason stands in the middle of the view, in a colour apart from the background.
        const QImage grab
            = saveGrab(view, QStringLiteral("FotoImageView_too_large_%1").arg(QLatin1String(c.name)));
        int written = 0;
        for (int x = 0; x < grab.width(); ++x)
            written += grab.pixelColor(x, grab.height() / 2) != view.background() ? 1 : 0;
        EXPECT_GT(written, 0) << "nothing said in the view";
    }
    expectEmptyThumbnails(paths, writeJpeg(dir + "/photo.jpg", solid(320, 240, Qt::red)),
        QStringLiteral("FotoThumbStrip_too_large"));
}

// JPEGs under the pixel limit whose reading would cost more than any photo's: a few hundred bytes
// of progressive picture whose every coefficient would be held (360 MB), a claim its data cannot
// code, 600 scans each walking the whole picture, a sequential picture split into scans. Every
// reader of photos refuses them before decoding and says why: the one the viewer and the photo
// frame read pictures and thumbnails with, the shrinker and the lossless turn (which leaves the
// file as it was). A progressive photo as editors write them still reads, shrinks and turns.
TEST(FotoImageView, AJpegCostingMoreThanAPhotoIsRefusedByEveryReader)
{
    const QString dir = scratchDir("costly");
    QStringList paths;
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    ImageShrinker shrinker;
    for (const auto& c : jpeg_fixtures::jpegsCostingMoreThanPhotos()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = dir + "/" + c.name;
        writeFile(path, c.bytes);
        paths << path;
        expectRefusedByTheView(view, path, c.says);
        saveGrab(view, QStringLiteral("FotoImageView_costly_%1").arg(QLatin1String(c.name)));

        try {
            shrinker.shrink(FileInfo::create(path), FileInfo::create(dir + "/out.jpg"));
            ADD_FAILURE() << "shrunk";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(dir + "/out.jpg"));

        const QString error = lossless_jpeg::rotateJpegFile(path, true);
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_EQ(readFile(path), c.bytes);
    }

    // A progressive photo, grey with a green corner, beside them.
    const QString photo = dir + "/progressive-photo.jpg";
    writeFile(photo, jpeg_fixtures::jpegOf(markedCorner(640, 480), true));
    const FotoPicture read = readFotoPicture(photo, QSize(160, 120));
    EXPECT_EQ(read.image.size(), QSize(160, 120)) << read.error.toStdString();
    EXPECT_EQ(read.fullSize, QSize(640, 480));
    EXPECT_EQ(shrinker.shrink(FileInfo::create(photo), FileInfo::create(dir + "/out.jpg")), QPoint(640, 480));
    EXPECT_EQ(lossless_jpeg::rotateJpegFile(photo, true), QString());
    EXPECT_EQ(readFotoPicture(photo).fullSize, QSize(480, 640));

    expectEmptyThumbnails(paths, photo, QStringLiteral("FotoThumbStrip_costly"));
}

// A file far larger than any photo (sparse here: it takes no disk) is refused by its size before
// any of it is read, whatever its first bytes claim, by the view and the thumbnail strip alike.
TEST(FotoImageView, AFileLargerThanAnyPhotoIsRefusedBeforeItIsRead)
{
    const QString dir = scratchDir("huge-file");
    struct Case {
        const char* name;
        QByteArray start;
    };
    const Case cases[] = {
        { "huge.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) },
        { "huge.png", QByteArray("\x89PNG\r\n\x1A\n", 8) },
    };
    QStringList paths;
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.start);
        ASSERT_TRUE(file.resize(qint64(1536) << 20));
        file.close();
        paths << path;
        expectRefusedByTheView(view, path, "too large to be a photo");
    }
    const QString photo = writeJpeg(dir + "/photo.jpg", solid(320, 240, Qt::red));
    expectEmptyThumbnails(paths, photo, QStringLiteral("FotoThumbStrip_huge_files"));
}

// A read asked to stop ends at the next piece of the file: a large photo file is not read on
// once nobody waits for it.
TEST(FotoPictureLoader, AStopRequestEndsTheReadOfALargeFileAfterOnePiece)
{
    const QString path = scratchDir("stopped-read") + "/large.jpg";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xFF\xD8\xFF\xE0", 4));
        ASSERT_TRUE(file.resize(qint64(900) << 20));
    }
    int asked = 0;
    const qint64 before = bytesReadByThisThread();
    ASSERT_GE(before, 0);
    // Asked before each piece: the first goes ahead, the second finds the stop.
    const FotoPicture picture = readFotoPicture(path, QSize(400, 300), [&asked] { return ++asked > 1; });
    const qint64 read = bytesReadByThisThread() - before;
    EXPECT_TRUE(picture.dropped);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.error.isEmpty()) << "a stopped read is no failure: " << picture.error.toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_GT(read, 0);
    EXPECT_LE(read, PictureFileBytes::kChunkBytes + (1 << 20)) << "bytes read past the stop";
}

// Qt's readers (a PNG here) take the bytes as they decode: a stop asked for meanwhile ends the
// decode, and the picture is dropped, not reported as damaged.
TEST(FotoPictureLoader, AStopRequestEndsADecodeByQtUnderWay)
{
    const QString path = scratchDir("stopped-decode") + "/noise.png";
    QImage noise(1500, 1500, QImage::Format_RGB32);
    QRandomGenerator random(92);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    ASSERT_TRUE(noise.save(path));
    ASSERT_LT(QFileInfo(path).size(), PictureFileBytes::kChunkBytes) << "the file is read in one piece";
    ASSERT_FALSE(readFotoPicture(path, QSize(100, 100)).image.isNull());
    // Asked before the piece and at the file's end, then at each of Qt's reads: the stop comes
    // some way into the decode.
    int asked = 0;
    const FotoPicture picture = readFotoPicture(path, QSize(400, 300), [&asked] { return ++asked > 12; });
    EXPECT_TRUE(picture.dropped);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.error.isEmpty()) << picture.error.toStdString();
    EXPECT_EQ(asked, 13) << "asked on after the stop";
}

// A photo file on a slow disk being read when whoever asked for it no longer wants it: another
// picture is asked for, the view closes, the thumbnails close. The read goes no further than the
// piece under way; the file is closed, and the other picture shows.
TEST(FotoPictureLoader, AReadNobodyWaitsForAnyMoreStopsAtTheNextPiece)
{
    const QString dir = scratchDir("slow-reads");
    const QString photo = writeJpeg(dir + "/photo.jpg", solid(320, 240, Qt::red));
    enum class Road { AnotherPicture, ViewCloses, ThumbnailsClose };
    const struct {
        const char* name;
        Road road;
    } cases[] = {
        { "another picture asked for", Road::AnotherPicture },
        { "the view closes", Road::ViewCloses },
        { "the thumbnails close", Road::ThumbnailsClose },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three pieces come at once, then the disk keeps the reader waiting.
        SlowPictureFile slow(dir + "/slow.jpg", 3 * PictureFileBytes::kChunkBytes);
        auto view = std::make_unique<FotoImageView>();
        auto strip = std::make_unique<FotoThumbStrip>();
        if (c.road == Road::ThumbnailsClose) {
            strip->resize(300, 108);
            strip->setFiles({ slow.path() });
            strip->show();
        } else {
            view->resize(400, 300);
            view->show();
            view->loadAsync(slow.path());
        }
        ASSERT_TRUE(
            processEventsUntil([&] { return slow.written() >= 3 * PictureFileBytes::kChunkBytes; }, 60000));
        const qint64 atStop = slow.written();
        switch (c.road) {
        case Road::AnotherPicture:
            view->loadAsync(photo);
            break;
        case Road::ViewCloses:
            view.reset();
            break;
        case Road::ThumbnailsClose:
            strip.reset();
            break;
        }
        // The disk gives what is asked for from now on.
        slow.allow(SlowPictureFile::kMost);
        ASSERT_TRUE(processEventsUntil([&] { return slow.ended(); }, 60000));
        EXPECT_TRUE(slow.readerClosed()) << slow.written() << " bytes written";
        EXPECT_LE(slow.written() - atStop, PictureFileBytes::kChunkBytes + (2 << 20))
            << "bytes read past the stop";
        if (c.road == Road::AnotherPicture) {
            ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
            EXPECT_EQ(view->fileName(), photo);
            EXPECT_TRUE(view->hasPicture());
            saveGrab(*view, QStringLiteral("FotoImageView_after_a_stopped_read"));
        }
    }
}

// One photo file that keeps its reader waiting (a pipe fed as slowly as the test lets it, standing
// for a file in a network folder) delays only itself. Asked for by the view and by its thumbnail
// among other photos, the other thumbnails are read, and the next photo the view is asked for
// shows while the slow file is still being read.
TEST(FotoPictureLoader, ASlowPhotoFileDelaysOnlyItself)
{
    const QString dir = scratchDir("one-slow-file");
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan };
    QStringList photos;
    for (int i = 0; i < 5; ++i)
        photos << writeJpeg(dir + QStringLiteral("/photo%1.jpg").arg(i), solid(320, 240, colours[i]));
    // A JPEG's start, then no more than a trickle.
    SlowPictureFile slow(dir + "/slow.jpg", 2048);
    ASSERT_TRUE(mayKeepAReaderWaiting(slow.path()));
    EXPECT_FALSE(mayKeepAReaderWaiting(photos[0]));

    // Slow files read ahead (as a program does with the photo its window will show) hold no
    // decoding thread either: there are two.
    SlowPictureFile slowToo(dir + "/slow-too.jpg", 2048);
    readFotoPictureAhead(slow.path(), QSize(320, 240));
    readFotoPictureAhead(slowToo.path(), QSize(320, 240));

    FotoImageView view;
    view.resize(320, 240);
    view.show();
    view.loadAsync(slow.path());
    FotoThumbStrip strip;
    strip.resize(560, 108);
    strip.setFiles({ photos[0], photos[1], slow.path(), photos[2], photos[3], photos[4] });
    strip.show();
    ASSERT_TRUE(processEventsUntil([&] { return slow.written() > 0; })) << "the slow file is being read";

    ASSERT_TRUE(processEventsUntil([&] {
        for (const int row : { 0, 1, 3, 4, 5 })
            if (strip.thumbnailAt(row).isNull())
                return false;
        return true;
    })) << "the other thumbnails are read";
    EXPECT_TRUE(near(strip.thumbnailAt(5).pixelColor(20, 20), Qt::cyan));
    EXPECT_TRUE(strip.thumbnailAt(2).isNull());
    EXPECT_TRUE(view.isLoading());

    view.loadAsync(photos[3]);
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading(); })) << "the next photo shows";
    EXPECT_TRUE(near(view.picture().pixelColor(10, 10), Qt::yellow));
    EXPECT_FALSE(slow.ended()) << "while the slow file is still being read";
    saveGrab(view, QStringLiteral("FotoImageView_beside_a_slow_file"));
    saveGrab(strip, QStringLiteral("FotoThumbStrip_beside_a_slow_file"));
}

// A photo is read and decoded once for the view and for its thumbnail, whichever asks first and
// whether they ask together or one after the other (as the viewer asks for thumbnails once its
// first photo shows); its markers are walked once; each picture made of it is scaled once: the
// view's to the size it is drawn at, the thumbnail's to its box, and neither again when drawn.
TEST(FotoImageView, APhotoAndItsThumbnailAreReadWalkedAndScaledOnce)
{
    const QString dir = scratchDir("once");
    enum class Order { Together, ThumbnailAfter, ThumbnailFirst };
    const struct {
        const char* name;
        Order order;
    } cases[] = {
        { "together", Order::Together },
        { "the thumbnail once the photo shows", Order::ThumbnailAfter },
        { "the thumbnail first", Order::ThumbnailFirst },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A camera photo's size, which none of the decoder's scales fits exactly.
        const QString path
            = writeJpeg(dir + QStringLiteral("/photo%1.jpg").arg(++n), markedCorner(1600, 1200));
        const int decodes = fotoDecodeCount();
        const int walks = jpeg_layout::walkCount();
        const int scales = fotoScaleCount();
        FotoImageView view;
        view.resize(350, 350);
        FotoThumbStrip strip;
        strip.resize(300, 108);
        const auto showThumbnail = [&] {
            strip.setFiles({ path });
            strip.show();
            strip.grab();
        };
        if (c.order == Order::ThumbnailFirst) {
            showThumbnail();
            ASSERT_TRUE(processEventsUntil([&] { return !strip.thumbnailAt(0).isNull(); }));
        }
        view.show();
        view.loadAsync(path);
        if (c.order == Order::Together) {
            // Both asked for before either read starts.
            DecodingThreadsHeld held;
            showThumbnail();
            ASSERT_TRUE(processEventsUntil([&] { return view.isLoading() && strip.thumbnailsPending(); }));
            ASSERT_TRUE(processPostedEvents());
        }
        ASSERT_TRUE(processEventsUntil([&] { return view.hasPicture(); }));
        if (c.order == Order::ThumbnailAfter)
            showThumbnail();
        ASSERT_TRUE(processEventsUntil([&] { return !strip.thumbnailAt(0).isNull(); }));
        const QImage grab = saveGrab(view, QStringLiteral("FotoImageView_read_once"));
        EXPECT_TRUE(near(grab.pixelColor(view.pictureRect().topLeft() + QPoint(5, 5)), Qt::green));
        EXPECT_EQ(view.picture().size(), view.pictureRect().size()) << "read at the size it is drawn at";
        EXPECT_EQ(strip.thumbnailAt(0).size(), QSize(80, 60));
        // The thumbnail asked for first is decoded for the strip alone; the view's own read follows.
        const int reads = c.order == Order::ThumbnailFirst ? 2 : 1;
        EXPECT_EQ(fotoDecodeCount() - decodes, reads);
        EXPECT_EQ(jpeg_layout::walkCount() - walks, reads);
        EXPECT_EQ(fotoScaleCount() - scales, 2);
    }
}

// Qt's PNG reader, asked for a smaller picture of one bit a pixel, gives noise in black and white:
// thumbnails and fitted pictures of such photos (scans, drawings) show the shades their pixels
// make together, in the photo's own two colours.
TEST(FotoImageView, PicturesOfOneBitAPixelShrinkToTheirShadesAndColours)
{
    const QString dir = scratchDir("one-bit");
    // Lines a pixel wide, black and white in turn: grey from afar.
    const QImage lines = twoColours(qRgb(0, 0, 0), qRgb(255, 255, 255), [](int x) { return x % 2; });
    // Navy on the left, yellow on the right.
    const QImage halves
        = twoColours(qRgb(0, 0, 128), qRgb(255, 255, 0), [](int x) { return x < 200 ? 0 : 1; });
    struct Case {
        const char* name;
        QImage picture;
        QColor left;
        QColor right;
    };
    const Case cases[] = {
        { "lines.png", lines, QColor(128, 128, 128), QColor(128, 128, 128) },
        { "halves.png", halves, QColor(0, 0, 128), QColor(255, 255, 0) },
    };
    QStringList paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(c.picture.save(path, "png"));
        paths << path;
        const FotoPicture picture = readFotoPicture(path, QSize(100, 100));
        ASSERT_EQ(picture.image.size(), QSize(100, 75)) << picture.error.toStdString();
        EXPECT_EQ(picture.fullSize, QSize(401, 301));
        // Every pixel of each side, not only some: noise shows as pixels far from the shade.
        for (int y = 0; y < 75; ++y) {
            for (int x : { 5, 20, 40, 60, 80, 95 }) {
                const QColor wanted = x < 50 ? c.left : c.right;
                ASSERT_TRUE(near(picture.image.pixelColor(x, y), wanted, 24))
                    << x << "," << y << ": " << picture.image.pixelColor(x, y).name().toStdString();
            }
        }
    }
    FotoThumbStrip strip;
    strip.resize(300, 108);
    strip.setFiles(paths);
    strip.show();
    ASSERT_TRUE(
        processEventsUntil([&] { return !strip.thumbnailsPending() && !strip.thumbnailAt(1).isNull(); }));
    const QImage grab = saveGrab(strip, QStringLiteral("FotoThumbStrip_one_bit_pictures"));
    for (int i = 0; i < 2; ++i) {
        const QImage thumb = strip.thumbnailAt(i);
        EXPECT_TRUE(near(thumb.pixelColor(thumb.width() / 4, thumb.height() / 2), cases[i].left, 24)) << i;
        EXPECT_TRUE(near(thumb.pixelColor(thumb.width() * 3 / 4, thumb.height() / 2), cases[i].right, 24))
            << i;
    }
}

class ThumbStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratchDir("thumbs");
        paths = {
            writeJpeg(dir + "/1.jpg", solid(320, 240, Qt::red)),
            writeJpeg(dir + "/2.jpg", solid(320, 240, Qt::green)),
            // Stored wide, shown tall.
            writeJpeg(dir + "/3.jpg", solid(320, 160, Qt::blue), 6),
        };
        strip.resize(600, 108);
        strip.setFiles(paths);
        strip.show();
    }
    bool thumbsRead()
    {
        return processEventsUntil([&] {
            for (int i = 0; i < strip.count(); ++i)
                if (strip.thumbnailAt(i).isNull())
                    return false;
            return true;
        });
    }
    QPoint centreOf(int row) { return strip.visualItemRect(strip.item(row)).center(); }

    QString dir;
    QStringList paths;
    FotoThumbStrip strip;
};

} // namespace

TEST_F(ThumbStripTest, ThumbnailsAreReadUprightIntoTheBox)
{
    ASSERT_TRUE(thumbsRead());
    EXPECT_EQ(strip.thumbnailAt(0).size(), QSize(80, 60));
    EXPECT_EQ(strip.thumbnailAt(2).size(), QSize(40, 80)) << "turned by its orientation mark";
    EXPECT_FALSE(strip.thumbnailsPending());

    // A changed file gets a new thumbnail when asked.
    writeJpeg(paths[0], solid(320, 240, Qt::yellow));
    strip.reloadThumb(0);
    ASSERT_TRUE(thumbsRead());
    EXPECT_TRUE(near(strip.thumbnailAt(0).pixelColor(10, 10), Qt::yellow));
}

namespace {

// A folder of count small photos, named in order.
QStringList smallPhotos(const QString& dir, int count)
{
    const QByteArray jpeg = jpeg_fixtures::jpegOf(solid(24, 16, Qt::darkCyan));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        writeFile(paths.back(), jpeg);
    }
    return paths;
}

void stripOf(FotoThumbStrip& strip, const QStringList& paths)
{
    strip.resize(600, 108);
    strip.setFiles(paths);
    strip.show();
}

} // namespace

// A walk through a big folder, one photo after another, keeps the thumbnails in view and around
// them, never every one it has passed.
TEST(ThumbStripCache, AWalkThroughAThousandPhotosKeepsTheCacheBounded)
{
    const QStringList paths = smallPhotos(scratchDir("walk"), 1000);
    FotoThumbStrip strip;
    stripOf(strip, paths);
    int most = 0;
    for (int i = 0; i < strip.count(); ++i) {
        strip.setCurrentRow(i);
        strip.scrollToItem(strip.item(i));
        ASSERT_TRUE(processEventsUntil([&] { return !strip.thumbnailAt(i).isNull(); })) << i;
        most = std::max(most, strip.cachedThumbCount());
        ASSERT_LE(strip.cachedThumbCount(), strip.thumbCacheBound()) << "after photo " << i;
    }
    EXPECT_GE(most, FotoThumbStrip::kMinCachedThumbs) << "the cache filled up to its bound on the way";
    // The thumbnails in view are still shown.
    ASSERT_TRUE(processEventsUntil([&] { return !strip.thumbnailsPending(); }));
    const QRect view = strip.viewport()->rect();
    int inView = 0;
    for (int i = 0; i < strip.count(); ++i) {
        if (!view.intersects(strip.visualItemRect(strip.item(i))))
            continue;
        ++inView;
        EXPECT_FALSE(strip.thumbnailAt(i).isNull()) << i;
    }
    EXPECT_GT(inView, 3);
    saveGrab(strip, QStringLiteral("FotoThumbStrip_after_walk"));
}

// Thumbnails asked for and then passed over before a thread took them up (the strip jumped to the
// end of a big folder, or was walked through quickly) are not read: only those around where the
// strip stands now are.
TEST(ThumbStripCache, ThumbnailsPassedOverAreNotRead)
{
    const QStringList paths = smallPhotos(scratchDir("passed"), 200);
    FotoThumbStrip strip;
    stripOf(strip, paths);
    DecodeCounter decodes;
    {
        DecodingThreadsHeld held;
        strip.grab(); // the first thumbnails are asked for
        ASSERT_TRUE(strip.thumbnailsPending());
        strip.scrollToItem(strip.item(199));
        strip.grab(); // and those at the end
    }
    ASSERT_TRUE(
        processEventsUntil([&] { return !strip.thumbnailAt(199).isNull() && !strip.thumbnailsPending(); }));
    fotoDecodePool().waitForDone(10000);
    for (const QString& path : decodes.paths())
        EXPECT_GE(paths.indexOf(path), 180) << "read though passed over: " << path.toStdString();
    saveGrab(strip, QStringLiteral("FotoThumbStrip_at_the_end"));
}

TEST_F(ThumbStripTest, DroppingTheSelectedThumbnailPutsItWhereTheTargetWas)
{
    struct Case {
        int from;
        int onto;
        QList<int> order; // of the original files
    };
    const Case cases[] = {
        { 0, 2, { 1, 2, 0 } }, // moving right: behind the target
        { 2, 0, { 2, 0, 1 } }, // moving left: before it
        { 0, 1, { 1, 0, 2 } }, { 1, 1, { 0, 1, 2 } }, // onto itself: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.onto);
        strip.setFiles(paths);
        strip.setCurrentRow(c.from);
        QSignalSpy moved(&strip, &FotoThumbStrip::thumbMoved);
        QSignalSpy selected(&strip, &FotoThumbStrip::thumbSelected);
        const bool changed = strip.dropAt(centreOf(c.onto));
        EXPECT_EQ(selected.size(), 0) << "a move is no choice of another thumbnail";
        QStringList expected;
        for (int i : c.order)
            expected << paths[i];
        EXPECT_EQ(strip.files(), expected);
        EXPECT_EQ(changed, c.from != c.onto);
        if (c.from != c.onto) {
            ASSERT_EQ(moved.size(), 1);
            EXPECT_EQ(moved.at(0).at(0).toInt(), c.from);
            EXPECT_EQ(moved.at(0).at(1).toInt(), c.onto);
            EXPECT_EQ(strip.currentRow(), c.onto) << "the moved thumbnail stays selected";
        } else {
            EXPECT_EQ(moved.size(), 0);
        }
    }
    // Without a selection, or past the last thumbnail, nothing moves.
    strip.setFiles(paths);
    EXPECT_FALSE(strip.dropAt(centreOf(1)));
    strip.setCurrentRow(0);
    EXPECT_FALSE(strip.dropAt(QPoint(590, 50)));
    EXPECT_EQ(strip.files(), paths);
}

TEST_F(ThumbStripTest, ADropEventReordersAndAThumbnailBetweenTwoCountsTheRightOne)
{
    strip.setCurrentRow(0);
    const QRect second = strip.visualItemRect(strip.item(1));
    // Just left of the second thumbnail, in the gap: the one 10 pixels to the right is meant.
    const QPoint gap(second.left() - 2, second.center().y());
    ASSERT_EQ(strip.itemAt(gap), nullptr);
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-tellora-foto-thumb"), "0");
    QDragEnterEvent enter(gap, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(gap), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &drop);
    EXPECT_EQ(strip.files(), (QStringList { paths[1], paths[0], paths[2] }));
}

TEST_F(ThumbStripTest, DropsFromOtherProgramsAreRefusedAndMoveNothing)
{
    strip.setCurrentRow(0);
    const QPoint onto = centreOf(2);
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/other.jpg\r\n");
    mime.setText(QStringLiteral("some text"));
    QSignalSpy moved(&strip, &FotoThumbStrip::thumbMoved);
    QDragEnterEvent enter(onto, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(onto, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(onto), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(moved.size(), 0);
    EXPECT_EQ(strip.files(), paths);
    EXPECT_EQ(strip.currentRow(), 0);
}

TEST_F(ThumbStripTest, TheSelectedThumbnailIsFramedAndDecorationsAreDrawnOverThumbnails)
{
    strip.setThumbSize(QSize(100, 100));
    strip.setSelectionFrame(3, Qt::red);
    strip.setBackground(QColor(238, 243, 250));
    // The viewer's kind of mark: a square in the corner of the thumbnails it names.
    strip.setDecorator([](QPainter& p, const QRect& thumb, int index) {
        if (index == 1)
            p.fillRect(QRect(thumb.topLeft() + QPoint(4, 4), QSize(20, 20)), Qt::magenta);
    });
    strip.resize(400, 120);
    strip.setCurrentRow(2);
    ASSERT_TRUE(thumbsRead());
    const QImage grab = saveGrab(strip, QStringLiteral("FotoThumbStrip_selected"));
    const QRect selected = strip.visualItemRect(strip.item(2));
    EXPECT_EQ(grab.pixelColor(selected.left() + 1, selected.center().y()), QColor(Qt::red));
    EXPECT_EQ(grab.pixelColor(selected.center().x(), selected.bottom() - 1), QColor(Qt::red));
    const QRect other = strip.visualItemRect(strip.item(0));
    EXPECT_NE(grab.pixelColor(other.left() + 1, other.center().y()), QColor(Qt::red));
    EXPECT_TRUE(near(grab.pixelColor(other.center()), Qt::red)) << "the red photo itself";
    const QRect marked = strip.visualItemRect(strip.item(1));
    bool magenta = false;
    for (int x = marked.left(); x < marked.left() + 40 && !magenta; ++x)
        for (int y = marked.top(); y < marked.top() + 40 && !magenta; ++y)
            magenta = grab.pixelColor(x, y) == QColor(Qt::magenta);
    EXPECT_TRUE(magenta);
}

// An empty file and a text named as a photo are told as what they are, in one sentence that names
// the file, by every reader the view and its thumbnails use.
TEST(FotoImageView, AnEmptyOrTextPhotoIsToldAsSuch)
{
    const QString dir = scratchDir("not-pictures");
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        { "empty.jpg", QByteArray(), "is empty" },
        { "list.jpg", "a shopping list, not a picture\n", "holds no picture" },
        { "list.png", "a shopping list, not a picture\n", "holds no picture" },
    };
    FotoImageView view;
    view.resize(400, 300);
    view.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        writeFile(path, c.content);
        expectRefusedByTheView(view, path, c.says);
        EXPECT_TRUE(view.loadError().contains(path)) << view.loadError().toStdString();
        saveGrab(view, QStringLiteral("FotoImageView_not_a_picture_%1").arg(QLatin1String(c.name)));
    }
}
