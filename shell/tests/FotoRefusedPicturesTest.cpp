#include <gtest/gtest.h>

#include "shell/tests/FotoPictureFixtures.h"

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/LosslessJpegRotation.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"
#include "shell/FotoThumbStrip.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QFile>
#include <QSignalSpy>

using namespace tellora;
using namespace foto_fixtures;
using jpeg_fixtures::markedCorner;
using testing_support::processEventsUntil;
using testing_support::saveGrab;

namespace {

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
