#include <gtest/gtest.h>

#include "common/LosslessJpegRotation.h"
#include "common/ScaledJpegDecoder.h"
#include "common/tests/ArithmeticJpegFixtures.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "testing/FileSizeLimit.h"

#include <QDir>
#include <QImageReader>
#include <QTransform>
#include <string>

using namespace tellora;
using jpeg_fixtures::arithmeticCoded;
using jpeg_fixtures::jpegWithOrientation;
using jpeg_fixtures::markedCorner;

namespace {

// The picture as a viewer shows it: turned by its orientation mark.
QImage shown(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

// The largest difference in any channel of any pixel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < 3 * x.width(); ++i)
            largest
                = std::max(largest, std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i])));
    return largest;
}

// The codings photos arrive in, arithmetic-coded ones as libjpeg writes them.
struct NamedCoding {
    const char* name;
    arithmetic_jpeg_fixtures::Coding coding;
};
const NamedCoding kArithmeticCodings[] = {
    { "sequential", { true, false, 0 } },
    { "progressive", { true, true, 0 } },
    { "sequential-restart-every-row", { true, false, 1 } },
    { "progressive-restart-every-2-rows", { true, true, 2 } },
};

// Photos of both kinds the coding meets: grain in every block, and smooth gradients whose finest
// detail takes next to no data.
struct NamedPicture {
    std::string name;
    QImage image;
};
std::vector<NamedPicture> grainyAndSmooth(int width, int height)
{
    return { { "grainy", arithmetic_jpeg_fixtures::grainyPhoto(width, height) },
        { "smooth", arithmetic_jpeg_fixtures::smoothPhoto(width, height) } };
}

bool isGreen(const QColor& c)
{
    return c.green() > 180 && c.red() < 90 && c.blue() < 90;
}

// Which corners of the picture are green, looking 5 pixels in from each.
std::array<bool, 4> greenCorners(const QImage& image)
{
    const int r = image.width() - 6, b = image.height() - 6;
    return { isGreen(image.pixelColor(5, 5)), isGreen(image.pixelColor(r, 5)),
        isGreen(image.pixelColor(r, b)), isGreen(image.pixelColor(5, b)) };
}

} // namespace

TEST(LosslessJpegRotation, WhatTheUserSeesTurnsAQuarterWhateverTheOrientationMark)
{
    const QString dir = scratchDir("turn");
    // Sizes that are no multiple of the 16-pixel blocks: the turn may trim a partial edge block.
    for (const QSize size : { QSize(200, 150), QSize(90, 170) }) {
        for (const int orientation : { 1, 3, 6, 8 }) {
            for (const bool clockwise : { true, false }) {
                SCOPED_TRACE(testing::Message()
                    << size.width() << "x" << size.height() << " orientation " << orientation
                    << (clockwise ? " clockwise" : " counter-clockwise"));
                const QString path = dir + "/photo.jpg";
                writeFile(path,
                    jpegWithOrientation(
                        markedCorner(size.width(), size.height()), quint16(orientation), "kept comment"));
                const QImage before = shown(path);
                ASSERT_FALSE(before.isNull());

                ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, clockwise), QString());

                const QByteArray turned = readFile(path);
                const QImage after = shown(path);
                const QImage expected = before.transformed(QTransform().rotate(clockwise ? 90 : -90));
                // Only partial edge blocks may go.
                EXPECT_LE(after.width(), expected.width());
                EXPECT_GT(after.width(), expected.width() - 16);
                EXPECT_LE(after.height(), expected.height());
                EXPECT_GT(after.height(), expected.height() - 16);
                const auto corners = greenCorners(after);
                EXPECT_EQ(corners, greenCorners(expected));
                EXPECT_EQ(std::count(corners.begin(), corners.end(), true), 1);
                // The pixels now stand as shown: the mark is upright, the other markers stay.
                bool little = false;
                EXPECT_GE(scaled_jpeg::exifOrientationOffset(turned, &little), 0) << "the EXIF block stays";
                EXPECT_EQ(scaled_jpeg::exifOrientation(turned), 1);
                EXPECT_TRUE(turned.contains("kept comment"));
            }
        }
    }
}

TEST(LosslessJpegRotation, FourTurnsBringBackTheSamePixels)
{
    const QString dir = scratchDir("four");
    const QString path = dir + "/photo.jpg";
    // Whole blocks only: nothing is trimmed, so the turns lose nothing at all.
    writeFile(path, jpegWithOrientation(markedCorner(160, 96), 1));
    const QImage before = shown(path);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());
    EXPECT_EQ(shown(path), before) << "a lossless turn decodes to the very same pixels";
}

// Arithmetic coding is no reason to refuse: a photo whose data is there turns (and is written
// with Huffman coding, as every reader takes it).
TEST(LosslessJpegRotation, AnArithmeticCodedPhotoTurns)
{
    const QString dir = scratchDir("arithmetic");
    const QString path = dir + "/photo.jpg";
    // Photos as libjpeg codes them, whole (whole blocks: nothing is trimmed): the turned photo
    // shows the same pixels turned, but for the rounding of the decoder's inverse transform.
    for (const NamedPicture& photo : grainyAndSmooth(256, 176))
        for (const NamedCoding& c : kArithmeticCodings) {
            SCOPED_TRACE(photo.name + " " + c.name);
            writeFile(path, arithmetic_jpeg_fixtures::jpegCoded(photo.image, c.coding));
            const QImage before = shown(path);
            ASSERT_FALSE(before.isNull());
            ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());
            const QImage after = shown(path);
            ASSERT_EQ(after.size(), QSize(176, 256));
            EXPECT_LE(largestDifference(after, before.transformed(QTransform().rotate(90))), 4);
        }
}

TEST(LosslessJpegRotation, AFailedTurnLeavesTheFileByteForByte)
{
    const QString dir = scratchDir("refused");
    QImage picture = markedCorner(120, 90);
    struct Case {
        std::string name;
        QByteArray content;
        bool fullDisk;
        // What the error says, when it says something in particular.
        const char* says = "";
    };
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "png");
    }
    const QByteArray jpeg = jpegWithOrientation(picture, 6);
    std::vector<Case> cases = {
        { "picture.png", png, false },
        { "text.jpg", QByteArray("not a picture at all\n"), false },
        { "cut.jpg", jpeg.left(jpeg.size() / 3), false },
        // Cut inside the picture's data: libjpeg-turbo only warns of the premature end and would
        // fill the rest with grey.
        { "cut-in-scan.jpg", jpeg.left(jpeg.size() * 3 / 4), false },
        { "full-disk.jpg", jpeg, true },
        // A few hundred bytes that claim 65,500 x 65,500 pixels: the turn would hold every block
        // of them at once (a gigabyte); refused by its header.
        { "claims-65500.jpg", jpeg_fixtures::jpegClaiming(65500, 65500), false, "too large" },
        // Within the pixel limit, but the turn would hold the 360 MB of coefficients of a picture
        // in one scan, and a second set for the turned copy.
        { "arithmetic-claims-10950.jpg", arithmeticCoded(jpeg_fixtures::jpegClaiming(10950, 10950)), false,
            "too large" },
        { "claims-10950-with-data.jpg",
            jpeg_fixtures::withCodedData(jpeg_fixtures::jpegClaiming(10950, 10950), 360 << 10), false,
            "too large" },
        // Arithmetic-coded data that ends long before the blocks: the decoder fills in the rest
        // without a warning, and the turn would write the made-up picture over the photo.
        { "arithmetic-claims-4000.jpg", arithmeticCoded(jpeg_fixtures::jpegClaiming(4000, 4000)), false,
            "too short" },
    };
    // Photos cut short with an end-of-image marker after the cut: arithmetic-coded data read on
    // with zeros at its end without a warning, and the turn would write the rows made up from
    // them over the photo. Cut a third and half way through their data, and within the last but
    // one row of blocks of their last scan.
    const int rows = 240 / 16;
    struct Cut {
        const char* name;
        double share;
        bool withinLastScan;
    };
    const Cut cuts[] = { { "third", 1.0 / 3, false }, { "half", 0.5, false },
        { "last-but-one-row", (rows - 1.5) / rows, true } };
    const auto photos = grainyAndSmooth(240, 240);
    for (const NamedPicture& photo : photos)
        for (const NamedCoding& coding : kArithmeticCodings)
            for (const Cut& cut : cuts) {
                // The last scan of a smooth progressive picture codes its last rows in a byte or
                // two: a cut there cannot be told from its end.
                if (photo.name == "smooth" && coding.coding.progressive && cut.withinLastScan)
                    continue;
                cases.push_back(
                    { "arithmetic-" + photo.name + "-" + coding.name + "-cut-" + cut.name + ".jpg",
                        arithmetic_jpeg_fixtures::cutWithEnd(
                            arithmetic_jpeg_fixtures::jpegCoded(photo.image, coding.coding), cut.share,
                            cut.withinLastScan),
                        false, "ends before its last rows" });
            }
    // Huffman-coded data cut so: its decoder warns of the early end itself.
    for (const bool progressive : { false, true })
        cases.push_back(
            { std::string("huffman-") + (progressive ? "progressive" : "sequential") + "-cut-half.jpg",
                arithmetic_jpeg_fixtures::cutWithEnd(
                    arithmetic_jpeg_fixtures::jpegCoded(photos[0].image, { false, progressive, 0 }), 0.5),
                false });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + QString::fromStdString(c.name);
        writeFile(path, c.content);
        QString error;
        {
            std::unique_ptr<testing_support::FileSizeLimit> limit;
            if (c.fullDisk)
                limit = std::make_unique<testing_support::FileSizeLimit>(200);
            error = lossless_jpeg::rotateJpegFile(path, true);
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_EQ(readFile(path), c.content);
        EXPECT_EQ(
            QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList { QString::fromStdString(c.name) })
            << "nothing left beside it";
        QFile::remove(path);
    }
    EXPECT_EQ(lossless_jpeg::rotateJpegFile(dir + "/missing.jpg", true).isEmpty(), false);
}

TEST(LosslessJpegRotation, OnlyJpegNamesAreTurned)
{
    for (const char* name : { "a.jpg", "b.JPEG", "/x/c.Jpg" })
        EXPECT_TRUE(lossless_jpeg::isRotatableName(QString::fromLatin1(name))) << name;
    for (const char* name : { "a.png", "b.jpg.png", "jpg", "c.jpe" })
        EXPECT_FALSE(lossless_jpeg::isRotatableName(QString::fromLatin1(name))) << name;
}
