#include "viewer/tests/FotoShowFixture.h"

#include "common/JpegLayout.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoPictureLoader.h"

#include <QThreadPool>

using namespace tellora;

// The viewer opened on a photo of a folder of camera photos: the photo shows, the two after it are
// read ahead, the thumbnails in view are read. Every photo among them is read from its file and
// decoded once, its markers walked once, and each picture made of it (the one shown, the ones in
// the cache, the thumbnail) scaled once.
TEST_F(FotoShowTest, AtStartEachPhotoIsReadOnceAndEachPictureOfItScaledOnce)
{
    const QString folder = dir + "/camera";
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 14; ++i) {
        files << folder + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(1600, 1200)));
    }
    const ReadsOfEachFile counted;
    const int decodes = fotoDecodeCount();
    const int walks = jpeg_layout::walkCount();
    const int scales = fotoScaleCount();
    open({ files[0] });
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return !window->thumbs->thumbnailsPending() && !window->thumbs->thumbnailAt(0).isNull(); }));
    fotoDecodePool().waitForDone(10000);
    QCoreApplication::processEvents();
    saveGrab(*window, QStringLiteral("FotoShow_at_start"));

    const auto reads = counted.reads();
    ASSERT_FALSE(reads.empty());
    for (const auto& [path, times] : reads)
        EXPECT_EQ(times, 1) << path.toStdString() << " read " << times << " times";
    EXPECT_EQ(reads.count(files[0]), 1u);
    EXPECT_EQ(reads.count(files[1]), 1u) << "read ahead";
    const int read = int(reads.size());
    EXPECT_EQ(fotoDecodeCount() - decodes, read);
    EXPECT_EQ(jpeg_layout::walkCount() - walks, read);
    // The thumbnails read, and the photo shown and the two read ahead.
    int thumbnails = 0;
    for (int i = 0; i < window->thumbs->count(); ++i)
        thumbnails += window->thumbs->thumbnailAt(i).isNull() ? 0 : 1;
    EXPECT_EQ(fotoScaleCount() - scales, thumbnails + 3);
}
