#include <gtest/gtest.h>

#include "shell/tests/FotoPictureFixtures.h"

#include "common/PictureFileBytes.h"
#include "common/tests/FileFixtures.h"
#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"
#include "testing/SlowPictureFile.h"
#include "testing/ThreadReads.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QWaitCondition>

#include <functional>
#include <memory>

using namespace tellora;
using namespace foto_fixtures;
using testing_support::bytesReadByThisThread;
using testing_support::processEventsUntil;
using testing_support::saveGrab;
using testing_support::SlowPictureFile;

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
