#include <gtest/gtest.h>

#include "shell/tests/FotoPictureFixtures.h"

#include "common/JpegLayout.h"
#include "common/LosslessJpegRotation.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

using namespace tellora;
using namespace foto_fixtures;
using jpeg_fixtures::markedCorner;
using testing_support::processEventsUntil;
using testing_support::processPostedEvents;
using testing_support::saveGrab;

namespace {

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

bool settle(FotoImageView& view)
{
    const bool done = processEventsUntil([&] { return !view.isLoading(); });
    fotoDecodePool().waitForDone(10000);
    QCoreApplication::processEvents();
    return done;
}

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

// A progressive photo costs nearly as much to decode for its thumbnail as for the view: shown in
// both at once, it is decoded once, and both are made from that decode. A file changed since is
// decoded again.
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
