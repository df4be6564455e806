/*
 * Checks a strip of photo thumbnails end to end: real JPEGs are written to a scratch folder,
 * handed to the strip, and read by pool threads while the test runs the event loop until the
 * results arrive. The fixture covers three known photos for scaling, dragging and drawing; the
 * cache tests build folders of 1000 and 200 tiny ones. Thumbnails arrive asynchronously, so a test
 * has to wait before it looks at one. Reordering and refused drops need no pictures and are
 * checked straight after the call.
 */
#include <gtest/gtest.h>

#include "shell/tests/FotoPictureFixtures.h"

#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>

#include <algorithm>

using namespace tellora;
using namespace foto_fixtures;
using testing_support::processEventsUntil;
using testing_support::saveGrab;

namespace {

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
    // Gives false when the wait runs out, so callers assert on it. A strip without files counts as
    // read at once.
    bool thumbsRead()
    {
        return processEventsUntil([&] {
            for (int i = 0; i < strip.count(); ++i)
                if (strip.thumbnailAt(i).isNull())
                    return false;
            return true;
        });
    }
    // The point is in viewport coordinates, which both dropAt and the events sent to the viewport
    // take.
    QPoint centreOf(int row) { return strip.visualItemRect(strip.item(row)).center(); }

    QString dir;
    QStringList paths;
    FotoThumbStrip strip;
};

// A folder of count small photos, named in order.
QStringList smallPhotos(const QString& dir, int count)
{
    // Encoded once and written to each file, so that a thousand photos cost one encoding; only
    // their paths tell them apart.
    const QByteArray jpeg = jpeg_fixtures::jpegOf(solid(24, 16, Qt::darkCyan));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Padded to four digits, 7 becoming "/0007.jpg", so that order by name and order by number
        // agree.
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

TEST_F(ThumbStripTest, ThumbnailsAreReadUprightIntoTheBox)
{
    ASSERT_TRUE(thumbsRead());
    // 320 x 240 shrinks by four to fit a box of 80 x 80. The third photo, stored 320 x 160, is
    // turned to 160 x 320 first and then shrinks by eight to 40 x 80.
    EXPECT_EQ(strip.thumbnailAt(0).size(), QSize(80, 60));
    EXPECT_EQ(strip.thumbnailAt(2).size(), QSize(40, 80)) << "turned by its orientation mark";
    EXPECT_FALSE(strip.thumbnailsPending());

    // A changed file gets a new thumbnail when asked.
    writeJpeg(paths[0], solid(320, 240, Qt::yellow));
    // The wait that follows only looks for missing thumbnails, so it relies on the old one being
    // dropped by this call; were it kept, the red picture would be compared with yellow.
    strip.reloadThumb(0);
    ASSERT_TRUE(thumbsRead());
    EXPECT_TRUE(near(strip.thumbnailAt(0).pixelColor(10, 10), Qt::yellow));
}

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
        // Waiting at each step makes every photo really enter the cache; a walk without it could
        // pass over photos unread and never fill the cache.
        ASSERT_TRUE(processEventsUntil([&] { return !strip.thumbnailAt(i).isNull(); })) << i;
        most = std::max(most, strip.cachedThumbCount());
        ASSERT_LE(strip.cachedThumbCount(), strip.thumbCacheBound()) << "after photo " << i;
    }
    // Guards the upper limit above against passing merely because hardly anything was cached.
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
    // Without this the loop could pass by finding no thumbnail in view to check.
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
        // With the threads busy, the requests of both grabs queue up together. Otherwise the first
        // thumbnails could be read before the strip jumps to the end. The close of this block lets
        // the threads go.
        DecodingThreadsHeld held;
        strip.grab(); // the first thumbnails are asked for
        ASSERT_TRUE(strip.thumbnailsPending());
        strip.scrollToItem(strip.item(199));
        strip.grab(); // and those at the end
    }
    ASSERT_TRUE(
        processEventsUntil([&] { return !strip.thumbnailAt(199).isNull() && !strip.thumbnailsPending(); }));
    // A read still running could add its path after the list was checked.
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
    // The target's row is the row the moved photo ends in: taking 0 out of 0, 1, 2 leaves 1, 2,
    // and putting it back at row 2 gives 1, 2, 0.
    const Case cases[] = {
        { 0, 2, { 1, 2, 0 } }, // moving right: behind the target
        { 2, 0, { 2, 0, 1 } }, // moving left: before it
        { 0, 1, { 1, 0, 2 } }, { 1, 1, { 0, 1, 2 } }, // onto itself: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.onto);
        strip.setFiles(paths);
        strip.setCurrentRow(c.from);
        // The spies start after the row is selected, so that this selection is not counted as a
        // signal of the drop.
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
    // Setting the files again has left no row selected, so there is nothing to move.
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
    // Makes sure the point really lies between two items; on an item the test would only repeat a
    // plain drop.
    ASSERT_EQ(strip.itemAt(gap), nullptr);
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-tellora-foto-thumb"), "0");
    QDragEnterEvent enter(gap, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Delivered before sendEvent returns, so the answer can be read from the event on the next
    // line.
    QCoreApplication::sendEvent(strip.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(gap), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &drop);
    EXPECT_EQ(strip.files(), (QStringList { paths[1], paths[0], paths[2] }));
}

TEST_F(ThumbStripTest, DropsFromOtherProgramsAreRefusedAndMoveNothing)
{
    strip.setCurrentRow(0);
    // Row 0 is selected and this is another thumbnail, so a drop wrongly taken would change the
    // order.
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
    // Sent although the drag was refused on entering, which a real drag would not do: the drop has
    // to refuse foreign data by itself.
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
    // One pixel inside the item's edge, within the frame of three. The frame is painted directly
    // and matches exactly, while photo colours pass through JPEG and are compared with a
    // tolerance.
    EXPECT_EQ(grab.pixelColor(selected.left() + 1, selected.center().y()), QColor(Qt::red));
    EXPECT_EQ(grab.pixelColor(selected.center().x(), selected.bottom() - 1), QColor(Qt::red));
    const QRect other = strip.visualItemRect(strip.item(0));
    // The first photo is as red as the frame, so its edge is checked apart from its centre.
    EXPECT_NE(grab.pixelColor(other.left() + 1, other.center().y()), QColor(Qt::red));
    EXPECT_TRUE(near(grab.pixelColor(other.center()), Qt::red)) << "the red photo itself";
    const QRect marked = strip.visualItemRect(strip.item(1));
    bool magenta = false;
    // The mark's place depends on where the thumbnail starts within its item, so a corner of 40 x
    // 40 is searched. Both loops stop at the first hit, since the next pixel would overwrite the
    // result.
    for (int x = marked.left(); x < marked.left() + 40 && !magenta; ++x)
        for (int y = marked.top(); y < marked.top() + 40 && !magenta; ++y)
            magenta = grab.pixelColor(x, y) == QColor(Qt::magenta);
    EXPECT_TRUE(magenta);
}
