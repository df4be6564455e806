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

namespace {

// Holds back the paints of a widget while it lives, as a busy window system does.
class PaintsHeldBack : public QObject {
public:
    explicit PaintsHeldBack(QWidget* widget)
        : fWidget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintsHeldBack() override { fWidget->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }

private:
    QWidget* fWidget;
};

} // namespace

// The photo the viewer opens on is read and painted first, alone: neither the photos after it
// nor the thumbnails are read beside it. Once it is painted they are, and Right then shows the
// next photo at once, without a read.
TEST_F(FotoShowTest, PhotosAfterTheFirstAreReadOnceItIsPainted)
{
    const QString folder = dir + "/camera";
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << folder + QStringLiteral("/p%1.jpg").arg(i);
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(1600, 1200)));
    }
    const ReadsOfEachFile counted;
    window = std::make_unique<TfoFotoShow2>(QStringList { files[0] });
    FotoShowPhotoView& view = *window->fotoView;
    {
        const PaintsHeldBack held(&view);
        window->show();
        ASSERT_TRUE(
            testing_support::processEventsUntil([&] { return view.hasPicture() && !view.isLoading(); }));
        // Whatever the photo's arrival asked for is read by now.
        QCoreApplication::processEvents();
        fotoDecodePool().waitForDone(10000);
        QCoreApplication::processEvents();
        const auto reads = counted.reads();
        EXPECT_EQ(reads.size(), 1u) << "read beside the first photo before it was painted";
        EXPECT_EQ(reads.count(files[0]), 1u);
    }
    view.update();
    // The two photos after it read ahead and waiting beside it.
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return view.cacheBytes() >= 3 * view.picture().sizeInBytes(); }));
    EXPECT_EQ(counted.reads().count(files[1]), 1u);
    EXPECT_EQ(counted.reads().count(files[2]), 1u);
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_TRUE(view.hasPicture() && !view.isLoading()) << "the next photo waited for a read";
    EXPECT_EQ(counted.reads().count(files[1]), 1u);
    settle();
    saveGrab(*window, QStringLiteral("FotoShow_next_after_first_painted"));
}
