/*
 * Exercises ImageShrinker from the fitting arithmetic up to whole files, streams and in-memory
 * pictures. Test pictures are drawn with known colours, saved in a scratch folder, shrunk, and
 * then read back to compare size, format and where the colours ended up. Error handling is driven
 * through ImageShrinker::ImageIo: a subclass passed to the constructor throws on reading or
 * writing, and the tests then look at the number of reads, the source's bytes and the files left
 * in the folder.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "testing/Ffprobe.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <deque>
#include <functional>

using namespace tellora;
using jpeg_fixtures::jpegWithOrientation;
using jpeg_fixtures::markedCorner;

namespace {

// A picture whose left half is red and right half blue, so that a turn shows.
QImage halves(int width, int height)
{
    // An odd width gives the spare column to blue: 123 pixels make 61 red and 62 blue.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary, so it is finished at the end of this statement, before the image
    // is returned.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

IFileInfoPtr savePicture(const QString& path, const QImage& image)
{
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has
    // one to return.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return FileInfo::create(path);
}

// Takes the position as fractions from 0 to 1, so one call fits pictures of different sizes.
// Subtracting 1 keeps 1.0 on the last pixel; with a width of 800, 0.9 gives 719.1 and so column
// 719.
QColor colourAt(const QImage& image, double x, double y)
{
    return image.pixelColor(
        static_cast<int>(x * (image.width() - 1)), static_cast<int>(y * (image.height() - 1)));
}

// Allows each channel to be off by up to 39, since JPEG does not keep colours exactly.
bool near(const QColor& a, Qt::GlobalColor b)
{
    const QColor c(b);
    return std::abs(a.red() - c.red()) < 40 && std::abs(a.green() - c.green()) < 40
        && std::abs(a.blue() - c.blue()) < 40;
}

// Reads through Qt, but fails as scripted first: each entry of `failures` is thrown by one read.
class ScriptedIo : public ImageShrinker::ImageIo {
public:
    // Used up from the front. Once empty, reads go to the real reader, so an empty script merely
    // counts.
    std::deque<std::function<void()>> failures;
    int reads = 0;
    Picture read(const QString& path, bool autoRotate, QSize box) override
    {
        // Counted before a scripted failure is thrown, so that failed attempts are in the total.
        ++reads;
        if (!failures.empty()) {
            // Copied and removed before it is called: the call throws, and an entry still in the
            // queue would fail the next read again.
            auto fail = failures.front();
            failures.pop_front();
            fail();
        }
        return ImageIo::read(path, autoRotate, box);
    }
};

} // namespace

TEST(ImageShrinker, FitsIntoTheBoxKeepingProportionsAndNeverEnlarges)
{
    struct Case {
        QSize picture;
        QSize box;
        QSize fitted;
    };
    // The side that needs the stronger reduction decides. For 1000 x 500 in 800 x 600 the width
    // asks for 0.8 and the height would allow 1.2, so the result is 800 x 400. For 1601 x 10 the
    // height is 10 * 800 / 1601 = 4.997, cut to 4.
    for (const Case& c : {
             Case { { 400, 300 }, { 800, 800 }, { 400, 300 } },
             Case { { 800, 800 }, { 800, 800 }, { 800, 800 } },
             Case { { 1600, 1200 }, { 800, 800 }, { 800, 600 } },
             Case { { 1200, 1600 }, { 800, 800 }, { 600, 800 } },
             Case { { 1601, 10 }, { 800, 800 }, { 800, 4 } }, // the scaled side is truncated
             Case { { 10, 1601 }, { 800, 800 }, { 4, 800 } },
             Case { { 1000, 500 }, { 800, 600 }, { 800, 400 } },
         }) {
        EXPECT_EQ(ImageShrinker::fitInto(c.picture, c.box), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(ImageShrinker, WritesTheFittedPictureInTheTargetsFormat)
{
    const QString dir = scratchDir("shrink");
    ImageShrinker shrinker;
    struct Case {
        QSize picture;
        const char* target;
        QSize written;
        const char* format;
    };
    // No dimensions are set, so these sizes rest on the shrinker's default box of 800 x 800: 900 x
    // 1800 is limited by its height and comes out as 400 x 800.
    for (const Case& c : { Case { { 1600, 1200 }, "big.jpg", { 800, 600 }, "jpeg" },
             Case { { 400, 300 }, "small.JPEG", { 400, 300 }, "jpeg" }, // kept, still written as JPEG
             Case { { 900, 1800 }, "tall.png", { 400, 800 }, "png" } }) {
        SCOPED_TRACE(c.target);
        const IFileInfoPtr src = savePicture(dir + "/src.png", halves(c.picture.width(), c.picture.height()));
        const IFileInfoPtr target = FileInfo::create(dir + "/" + c.target);
        // The returned point carries the written width in x and the height in y.
        EXPECT_EQ(shrinker.shrink(src, target), QPoint(c.written.width(), c.written.height()));
        QImageReader reader(target->FullName());
        EXPECT_EQ(reader.format(), c.format);
        EXPECT_EQ(reader.size(), c.written);
        const QImage shrunk = reader.read();
        // Sampled well away from the colour edge in the middle, where resampling and JPEG blend
        // red into blue.
        EXPECT_TRUE(near(colourAt(shrunk, 0.1, 0.5), Qt::red));
        EXPECT_TRUE(near(colourAt(shrunk, 0.9, 0.5), Qt::blue));
    }
    // ffprobe reads the JPEG as we wrote it.
    const auto probe = testing_support::ffprobe((dir + "/big.jpg").toStdString());
    // ASSERT, because the lines below dereference the probe and its stream.
    ASSERT_TRUE(probe && probe->stream("video"));
    EXPECT_EQ(probe->stream("video")->at("width"), "800");
    EXPECT_EQ(probe->stream("video")->at("height"), "600");
    // A format Qt cannot write is refused at once and writes nothing.
    const IFileInfoPtr src = savePicture(dir + "/src.png", halves(10, 10));
    EXPECT_THROW(shrinker.shrink(src, FileInfo::create(dir + "/x.doc")), Exception);
    EXPECT_FALSE(QFile::exists(dir + "/x.doc"));
}

TEST(ImageShrinker, TurnsPicturesUprightByTheirOrientationMark)
{
    const QString dir = scratchDir("exif");
    // Stored lying on its side (200 x 100); mark 6 says: turn a quarter clockwise to view.
    writeFile(dir + "/side.jpg", jpegWithOrientation(halves(200, 100), 6));
    const IFileInfoPtr src = FileInfo::create(dir + "/side.jpg");

    ImageShrinker shrinker;
    // Upright the picture is 100 x 200, so a box of 80 x 80 gives 40 x 80. Fitting before turning
    // would still fit the box, but the returned size must be that of the turned picture.
    shrinker.setDimensions(QSize(80, 80));
    EXPECT_EQ(shrinker.shrink(src, FileInfo::create(dir + "/up.jpg")), QPoint(40, 80));
    const QImage upright(dir + "/up.jpg");
    ASSERT_EQ(upright.size(), QSize(40, 80));
    EXPECT_TRUE(near(colourAt(upright, 0.5, 0.1), Qt::red)) << "the left half turned to the top";
    EXPECT_TRUE(near(colourAt(upright, 0.5, 0.9), Qt::blue));

    // Into a stream: JPEG at the stream's position, behind what was there.
    QByteArray bytes("HEAD");
    // The buffer writes straight into bytes, which is why the array can be inspected afterwards
    // without asking the stream.
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadWrite));
    // Opening leaves the position at 0; without the seek the JPEG would overwrite HEAD.
    stream.seek(4);
    shrinker.shrinkToStreamAsJpeg(src, stream);
    // FF D8 is the marker a JPEG starts with, so it must follow directly after the four bytes
    // already there.
    EXPECT_TRUE(bytes.startsWith("HEAD\xFF\xD8"));
    const QImage fromStream = QImage::fromData(bytes.mid(4), "jpeg");
    EXPECT_EQ(fromStream.size(), QSize(40, 80));

    // Without turning, the stored 200 x 100 is fitted as it lies: 80 x 40.
    shrinker.setAutoRotate(false);
    EXPECT_EQ(shrinker.shrink(src, FileInfo::create(dir + "/raw.jpg")), QPoint(80, 40));
}

TEST(ImageShrinker, ShrinkingAFileOntoItselfGoesThroughAWorkFile)
{
    const QString dir = scratchDir("same");
    const IFileInfoPtr photo = savePicture(dir + "/photo.jpg", halves(1600, 800));
    ImageShrinker shrinker;
    // The target is made by its own create call from the same path, so source and target are one
    // file though not passed as one variable.
    EXPECT_EQ(shrinker.shrink(photo, FileInfo::create(dir + "/photo.jpg")), QPoint(800, 400));
    EXPECT_EQ(QImage(dir + "/photo.jpg").size(), QSize(800, 400));
    // Hidden files are listed as well, so that a work file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({ "photo.jpg" }));
}

TEST(ImageShrinker, RetriesInputOutputAndResourceErrorsThreeTimes)
{
    const auto ioError = [] { throw EInOutError("The device is busy"); };
    const auto noMemory = [] { throw EOutOfResources("Out of memory"); };
    const auto badData = [] { throw Exception("Not a picture"); };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> failures;
        bool sameFile;
        int reads;
        bool succeeds;
    };
    // The reads column counts the first attempt plus up to three retries. Three failures therefore
    // succeed on read 4, a fourth failure ends it at 4, and an error of another kind ends it at 1.
    // Both resource and i/o errors draw on the same allowance, as the mixed case shows.
    const std::vector<Case> cases {
        { "three i/o errors, then the picture", { ioError, ioError, ioError }, false, 4, true },
        { "three resource errors, then the picture", { noMemory, noMemory, noMemory }, false, 4, true },
        { "mixed, then the picture", { noMemory, ioError, noMemory }, true, 4, true },
        { "four i/o errors", { ioError, ioError, ioError, ioError }, false, 4, false },
        { "four i/o errors onto itself", { ioError, ioError, ioError, ioError }, true, 4, false },
        { "other errors at once", { badData }, true, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder must hold nothing from the previous case, since the listing below is compared
        // in full: a p.jpg left by an earlier success would fail the cases that expect p.png
        // alone.
        const QString dir = scratchDir("retry");
        const IFileInfoPtr src = savePicture(dir + "/p.png", halves(1000, 500));
        const QByteArray before = readFile(dir + "/p.png");
        const IFileInfoPtr target = c.sameFile ? src : FileInfo::create(dir + "/p.jpg");
        // A new reader for each case, so the count starts at 0 and no failures are carried over.
        auto io = std::make_shared<ScriptedIo>();
        io->failures.assign(c.failures.begin(), c.failures.end());
        ImageShrinker shrinker(io);
        if (c.succeeds) {
            EXPECT_EQ(shrinker.shrink(src, target), QPoint(800, 400));
            EXPECT_EQ(QImage(target->FullName()).size(), QSize(800, 400));
        } else {
            // The base class is enough here, because the cases end in different exception types.
            EXPECT_THROW(shrinker.shrink(src, target), Exception);
            EXPECT_EQ(readFile(dir + "/p.png"), before) << "the picture stays as it was";
        }
        EXPECT_EQ(io->reads, c.reads);
        // Only a success with a separate target adds a file. The names stand in the order
        // entryList sorts them, p.jpg before p.png.
        const QStringList expected
            = c.sameFile || !c.succeeds ? QStringList { "p.png" } : QStringList { "p.jpg", "p.png" };
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), expected) << "no work file is left";
    }
}

TEST(ImageShrinker, APictureThatCannotBeReadRaisesAfterTheRetries)
{
    const QString dir = scratchDir("unreadable");
    auto io = std::make_shared<ScriptedIo>(); // the real reader, counted
    ImageShrinker shrinker(io);
    // The specific type is caught so that the message can be checked for the file's name; another
    // exception type would escape and fail the test.
    try {
        shrinker.shrink(FileInfo::create(dir + "/gone.jpg"), FileInfo::create(dir + "/out.jpg"));
        FAIL() << "a missing picture was shrunk";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.message().contains("gone.jpg")) << e.message().toStdString();
    }
    // kAttempts is the total number of reads, the first one included, not the number of retries
    // after it.
    EXPECT_EQ(io->reads, ImageShrinker::kAttempts);
    // Content that is no picture is not retried.
    writeFile(dir + "/text.jpg", "this is no picture");
    // Reset because the same reader is used on; without it the reads of the missing file would be
    // added to this count.
    io->reads = 0;
    EXPECT_THROW(
        shrinker.shrink(FileInfo::create(dir + "/text.jpg"), FileInfo::create(dir + "/out.jpg")), Exception);
    EXPECT_EQ(io->reads, 1);
    EXPECT_FALSE(QFile::exists(dir + "/out.jpg"));
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    // The stream road reports a missing file with the same exception type as the file road.
    EXPECT_THROW(shrinker.shrinkToStreamAsJpeg(FileInfo::create(dir + "/gone.jpg"), stream), EInOutError);
}

// A few hundred bytes can claim a picture larger than any photo (65,500 x 65,500 pixels, 17 GB
// decoded): the shrinker refuses it by its header, before decoding, and says why; a photo of the
// largest cameras' size still shrinks. Every road reads through the same reader: the file
// shrink, the stream and the stage picture of the movies.
TEST(ImageShrinker, APictureLargerThanAnyPhotoIsRefusedBeforeDecoding)
{
    const QString dir = scratchDir("too-large");
    const auto cases = jpeg_fixtures::picturesLargerThanPhotos();
    ImageShrinker shrinker;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty fixture would also be refused, but for being no picture, and would prove
        // nothing about size.
        ASSERT_FALSE(c.bytes.isEmpty());
        writeFile(dir + "/" + c.name, c.bytes);
        const IFileInfoPtr photo = FileInfo::create(dir + "/" + c.name);
        try {
            shrinker.shrink(photo, FileInfo::create(dir + "/out.jpg"));
            FAIL() << "a picture larger than any photo was shrunk";
        } catch (const Exception& e) {
            // The message is checked because other refusals, such as unreadable data, also raise
            // an Exception.
            EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
        }
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        EXPECT_THROW(shrinker.shrinkToStreamAsJpeg(photo, stream), Exception);
        // The refusal has to come before output starts, so the caller's stream does not end up
        // with part of a JPEG.
        EXPECT_TRUE(stream.data().isEmpty());
        // Can be checked in each round because out.jpg is first written after the loop, by the
        // picture that is accepted.
        EXPECT_FALSE(QFile::exists(dir + "/out.jpg"));
    }
    // 10,000 x 10,000, the size of the largest camera photos' order: shrunk.
    writeFile(dir + "/large.jpg", jpeg_fixtures::jpegClaiming(10000, 10000));
    // Also shows that the refusals above did not leave the shrinker unusable, as the same object
    // goes on. A square picture fills the default box: 800 x 800.
    EXPECT_EQ(shrinker.shrink(FileInfo::create(dir + "/large.jpg"), FileInfo::create(dir + "/out.jpg")),
        QPoint(800, 800));
}

namespace {

using jpeg_fixtures::photoLike;
using jpeg_fixtures::psnr;

} // namespace

TEST(ImageShrinker, EveryOrientationMarkComesOutUprightAndUnmarked)
{
    const QString dir = scratchDir("orient");
    // Marks 1 to 4 keep the sides, 5 to 8 swap them, so the 320 x 160 picture views as 160 x 320
    // for the second half of the loop.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir + QString("/o%1.jpg").arg(orientation);
        writeFile(path, jpegWithOrientation(markedCorner(320, 160), quint16(orientation)));
        const IFileInfoPtr src = FileInfo::create(path);
        // Qt's own reading of the mark is the independent reference.
        QImageReader reference(path);
        reference.setAutoTransform(true);
        const QImage expected = reference.read();
        const QSize upright = expected.size();
        // The dimensions are those of the picture as viewed, not as stored; for mark 6 that is 160
        // x 320.
        EXPECT_EQ(ImageShrinker::getDimensions(src), QPoint(upright.width(), upright.height()));

        ImageShrinker shrinker;
        shrinker.setDimensions(QSize(160, 160));
        const IFileInfoPtr target = FileInfo::create(dir + QString("/up%1.jpg").arg(orientation));
        const QPoint size = shrinker.shrink(src, target);
        // Read once without and once with the mark applied. A leftover quarter turn would make the
        // two sizes differ, 80 x 160 against 160 x 80.
        QImageReader plain(target->FullName());
        plain.setAutoTransform(false);
        const QImage written = plain.read();
        QImageReader turned(target->FullName());
        turned.setAutoTransform(true);
        EXPECT_EQ(turned.read().size(), written.size()) << "the written file carries no turning mark";
        // ASSERT, because the reference is scaled to this size and the corners are only comparable
        // when it is right.
        ASSERT_EQ(written.size(), QSize(size.x(), size.y()));
        // The reference is brought to the written size first, so both pictures are sampled at the
        // same scale.
        const QImage reduced
            = expected.scaled(written.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // All four corners are needed to tell turns from mirrorings, some of which agree in a
        // single corner. Samples lie 5% inside the edge.
        for (const QPointF corner :
            { QPointF(0.05, 0.05), QPointF(0.95, 0.05), QPointF(0.05, 0.95), QPointF(0.95, 0.95) }) {
            const QColor want = colourAt(reduced, corner.x(), corner.y());
            const QColor got = colourAt(written, corner.x(), corner.y());
            // Red and green differences are added up and must stay below 60, which leaves room for
            // two resamplers and JPEG loss.
            EXPECT_LT(std::abs(want.green() - got.green()) + std::abs(want.red() - got.red()), 60)
                << "corner " << corner.x() << "," << corner.y();
        }
    }
}

TEST(ImageShrinker, ShrinkToScreenCentresTheFittedPictureOnTheBackground)
{
    struct Case {
        QSize picture;
        QSize box;
        QRect placed;
    };
    // The offset is half of the space left over. 300 x 200 gives (800 - 300) / 2 = 250 and (600 -
    // 200) / 2 = 200; 1600 x 800 becomes 800 x 400 with 100 above it; 301 x 201 gives 249.5 and
    // 199.5, cut to 249 and 199.
    for (const Case& c : {
             Case { { 300, 200 }, { 800, 600 }, { 250, 200, 300, 200 } }, // kept, centred
             Case { { 1600, 800 }, { 800, 600 }, { 0, 100, 800, 400 } }, // shrunk to the width
             Case { { 400, 1200 }, { 800, 600 }, { 300, 0, 200, 600 } }, // shrunk to the height
             Case { { 301, 201 }, { 800, 600 }, { 249, 199, 301, 201 } }, // edges rounded down
         }) {
        SCOPED_TRACE(c.picture.width());
        QImage bm(c.picture, QImage::Format_RGB32);
        bm.fill(Qt::red);
        ImageShrinker shrinker;
        shrinker.setDimensions(c.box);
        // The picture is replaced in place: bm goes in with its own size and comes out with the
        // size of the box.
        shrinker.shrinkToScreen(bm, Qt::white);
        ASSERT_EQ(bm.size(), c.box);
        // The red area is where the picture went; all else is white.
        QRect red;
        // Grows a rectangle around the red pixels, starting from an empty one. A stray red pixel
        // elsewhere would widen it, so the comparison checks position and size together.
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x)
                if (near(bm.pixelColor(x, y), Qt::red))
                    red |= QRect(x, y, 1, 1);
        EXPECT_EQ(red, c.placed);
        // These corners are background in each case, since no placed picture fills both
        // directions. The colour can be compared exactly because nothing here passes through JPEG.
        EXPECT_EQ(bm.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(bm.pixelColor(c.box.width() - 1, c.box.height() - 1), QColor(Qt::white));
    }
}

TEST(ImageShrinker, ScaledJpegDecodingMatchesAFullDecodeResampledAlike)
{
    const QString dir = scratchDir("scaled");
    const QString path = dir + "/big.jpg";
    ASSERT_TRUE(photoLike(4000, 3000).save(path, "jpeg", 92));
    ImageShrinker shrinker;
    // Uses the default box, in which 4000 x 3000 is limited by its width: 3000 * 800 / 4000 = 600.
    const QImage viaScale = shrinker.loadFitted(FileInfo::create(path));
    ASSERT_EQ(viaScale.size(), QSize(800, 600));
    // The whole picture decoded by Qt and brought to the same size by the same resampler.
    const QImage full(path);
    ASSERT_EQ(full.size(), QSize(4000, 3000));
    QImage bm = full;
    // The box is set to exactly the fitted size, so shrinkToScreen has no border to fill and the
    // black background does not enter the comparison.
    shrinker.setDimensions(QSize(800, 600));
    shrinker.shrinkToScreen(bm, Qt::black);
    // Converted so that both pictures are compared in the same pixel format.
    const double db = psnr(viaScale.convertToFormat(QImage::Format_RGB32), bm);
    // With 8-bit channels, 35 dB stands for a root mean square error of about 4.5 levels (255 /
    // 10^1.75), so small differences in decoding pass while a shift or wrong scale in a detailed
    // picture lowers the value.
    EXPECT_GE(db, 35.0) << db;
}

TEST(ImageShrinker, GetDimensionsReadsOtherFormatsAndRaisesOnBadFiles)
{
    const QString dir = scratchDir("dims");
    const IFileInfoPtr png = savePicture(dir + "/p.png", halves(123, 45));
    // The size comes back unfitted, odd numbers included.
    EXPECT_EQ(ImageShrinker::getDimensions(png), QPoint(123, 45));
    // A missing file is an i/o error, while a file that is there but holds no picture is only
    // required to raise some Exception.
    EXPECT_THROW(ImageShrinker::getDimensions(FileInfo::create(dir + "/gone.jpg")), EInOutError);
    writeFile(dir + "/text.png", "no picture at all");
    EXPECT_THROW(ImageShrinker::getDimensions(FileInfo::create(dir + "/text.png")), Exception);
}

TEST(ImageShrinker, AFailedShrinkOntoItselfLeavesThePhotoAsItWas)
{
    const QString dir = scratchDir("keep");
    const IFileInfoPtr photo = savePicture(dir + "/photo.jpg", halves(1600, 800));
    // Kept as bytes rather than as a picture, so that even writing the same picture again with
    // other compression would show.
    const QByteArray before = readFile(dir + "/photo.jpg");
    // A folder where the work file would be renamed cannot take it: make the folder read-only
    // after the work file was written is not portable, so fail the writing itself.
    class FailingWrite : public ImageShrinker::ImageIo {
    public:
        // Puts some bytes into the device before throwing, as a disk that fills up midway does.
        // Were the device the photo itself, those bytes would already have damaged it. Reading is
        // not overridden, so the shrink gets as far as writing.
        void write(const QImage& image, QIODevice& device, const QByteArray& format, int quality) override
        {
            device.write("partial");
            (void)image, (void)format, (void)quality;
            throw EInOutError("The disk is full");
        }
    };
    ImageShrinker shrinker(std::make_shared<FailingWrite>());
    EXPECT_THROW(shrinker.shrink(photo, photo), EInOutError);
    EXPECT_EQ(readFile(dir + "/photo.jpg"), before);
    // The partly written work file must be gone as well, not only the photo intact.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({ "photo.jpg" }));
}
