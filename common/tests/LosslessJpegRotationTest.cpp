#include <gtest/gtest.h>

#include "common/LosslessJpegRotation.h"
#include "common/ScaledJpegDecoder.h"
#include "common/tests/ArithmeticJpegFixtures.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/ThreadReads.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <cstring>
#include <string>

using namespace tellora;
using jpeg_fixtures::arithmeticCoded;
using jpeg_fixtures::greenCorners;
using jpeg_fixtures::jpegWithOrientation;
using jpeg_fixtures::markedCorner;

namespace {

// The picture as a viewer shows it: turned by its orientation mark.
QImage shown(const QString& path)
{
    return jpeg_fixtures::readPicture(path);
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

} // namespace

// Photos of whole blocks on every edge: what the user sees turns a quarter, whatever the mark
// says, and keeps every pixel.
TEST(LosslessJpegRotation, WhatTheUserSeesTurnsAQuarterWhateverTheOrientationMark)
{
    const QString dir = scratchDir("turn");
    for (const QSize size : { QSize(208, 144), QSize(96, 176) }) {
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
                EXPECT_EQ(after.size(), expected.size());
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

namespace {

// White with a black quarter in the top-left corner: every turn and mirror shows, in grey too.
QImage darkCorner(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, width / 4, height / 4, Qt::black);
    return image;
}

// Which corners of the picture are dark, looking 3 pixels in from each.
std::array<bool, 4> darkCorners(const QImage& image)
{
    const int r = image.width() - 4, b = image.height() - 4;
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 80; };
    return { dark(3, 3), dark(r, 3), dark(r, b), dark(3, b) };
}

} // namespace

// Blocks move whole. A photo whose edge that the turn brings to the top or the left holds part of
// a block (blocks of 8 pixels in full colour and in grey, of 16 where the colour is stored at half
// resolution) would lose that edge: such a photo is turned by its orientation mark, every byte of
// it but the mark's kept. Either way what the user sees turns and keeps every pixel.
TEST(LosslessJpegRotation, APhotoWhoseEdgeWouldBeLostIsTurnedByItsMarkAndEveryOtherByItsBlocks)
{
    const QString dir = scratchDir("edges");
    enum class Colour { Half, Full, Grey };
    struct Case {
        const char* name;
        QSize size;
        Colour colour;
        int orientation;
        bool clockwise;
        int byMark; // the mark the photo is turned by; 0: turned by its blocks
    };
    // 250 and 187 are no multiple of 8, 248 and 184 of 8 but not of 16, 240 and 176 of 16.
    const Case cases[] = {
        { "half colour, 250 x 187, clockwise", { 250, 187 }, Colour::Half, 1, true, 6 },
        { "half colour, 250 x 187, counter-clockwise", { 250, 187 }, Colour::Half, 1, false, 8 },
        { "half colour, 240 x 187, clockwise", { 240, 187 }, Colour::Half, 1, true, 6 },
        { "half colour, 240 x 187, counter-clockwise", { 240, 187 }, Colour::Half, 1, false, 0 },
        { "half colour, 250 x 176, clockwise", { 250, 176 }, Colour::Half, 1, true, 0 },
        { "half colour, 250 x 176, counter-clockwise", { 250, 176 }, Colour::Half, 1, false, 8 },
        { "half colour, 248 x 184, clockwise", { 248, 184 }, Colour::Half, 1, true, 6 },
        { "full colour, 248 x 184, clockwise", { 248, 184 }, Colour::Full, 1, true, 0 },
        { "full colour, 248 x 184, counter-clockwise", { 248, 184 }, Colour::Full, 1, false, 0 },
        { "full colour, 250 x 187, clockwise", { 250, 187 }, Colour::Full, 1, true, 6 },
        { "grey, 248 x 187, counter-clockwise", { 248, 187 }, Colour::Grey, 1, false, 0 },
        { "grey, 248 x 187, clockwise", { 248, 187 }, Colour::Grey, 1, true, 6 },
        // Marked a quarter clockwise already: a quarter back brings the stored pixels upright,
        // which the mark alone says; a quarter on is half a turn, which moves both edges.
        { "marked a quarter, 250 x 176, counter-clockwise", { 250, 176 }, Colour::Half, 6, false, 1 },
        { "marked a quarter, 250 x 176, clockwise", { 250, 176 }, Colour::Half, 6, true, 3 },
        { "marked a quarter, 240 x 176, clockwise", { 240, 176 }, Colour::Half, 6, true, 0 },
        { "mirrored, 250 x 187, clockwise", { 250, 187 }, Colour::Half, 2, true, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = darkCorner(c.size.width(), c.size.height());
        QByteArray jpeg;
        switch (c.colour) {
        case Colour::Half:
            jpeg = jpeg_fixtures::jpegOf(picture);
            break;
        case Colour::Full:
            jpeg = arithmetic_jpeg_fixtures::jpegCoded(picture, { false, false, 0, true });
            break;
        case Colour::Grey:
            jpeg = jpeg_fixtures::jpegOf(picture.convertToFormat(QImage::Format_Grayscale8));
            break;
        }
        jpeg = jpeg_fixtures::markedWith(jpeg, quint16(c.orientation));
        const QString path = dir + "/photo.jpg";
        writeFile(path, jpeg);
        const QImage before = shown(path);
        ASSERT_FALSE(before.isNull());

        ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, c.clockwise), QString());

        const QByteArray turned = readFile(path);
        EXPECT_EQ(scaled_jpeg::exifOrientation(turned), c.byMark ? c.byMark : 1);
        if (c.byMark) {
            // Only the mark's byte changed.
            ASSERT_EQ(turned.size(), jpeg.size());
            qsizetype changed = 0;
            for (qsizetype i = 0; i < jpeg.size(); ++i)
                changed += turned[i] != jpeg[i];
            EXPECT_EQ(changed, 1);
        }
        EXPECT_EQ(
            QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("photo.jpg") });
        const QImage expected = before.transformed(QTransform().rotate(c.clockwise ? 90 : -90));
        const QImage after = shown(path);
        EXPECT_EQ(after.size(), expected.size()) << "no pixel lost";
        EXPECT_EQ(darkCorners(after), darkCorners(expected));
        EXPECT_LE(largestDifference(after, expected), 8);
    }
}

namespace {

// jpeg with an EXIF block as a camera writes one without an orientation mark: a maker (its text
// beyond the directory) and a program name (its text inside its entry), in Motorola order.
QByteArray withExifWithoutMark(const QByteArray& jpeg)
{
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    const auto put16 = [&tiff](quint16 v) { tiff += char(v >> 8), tiff += char(v & 0xFF); };
    const auto put32 = [&tiff](quint32 v) {
        for (int i = 3; i >= 0; --i)
            tiff += char(v >> (8 * i));
    };
    put16(2);
    put16(0x010F), put16(2), put32(8), put32(8 + 2 + 2 * 12 + 4);
    put16(0x0131), put16(2), put32(4), tiff += QByteArray("abc\0", 4);
    put32(0);
    tiff += QByteArray("TestCam\0", 8);
    const QByteArray content = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(content.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + content
        + jpeg.mid(2);
}

// What exiftool, an independent reader, finds of the photo's orientation, maker and faults.
std::string exifAsExiftoolReadsIt(const QString& path)
{
    const auto read = testing_support::runProgram(
        { "exiftool", "-n", "-S", "-Orientation", "-Make", "-Warning", "-Error", path.toStdString() });
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
}

// Whether djpeg, an independent decoder, reads the whole picture without a word.
void expectDjpegReadsIt(const QString& path)
{
    const auto read = testing_support::runProgram({ "djpeg", "-outfile", "/dev/null", path.toStdString() });
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.err, "") << "djpeg found a fault";
}

} // namespace

// Phone photos (4:2:0, whose 3000 and 1080 pixels are no multiple of the blocks' 16) turn every
// way, from every mark a camera leaves (none, an EXIF block without one, upright, a quarter, a
// half), again and again, and keep every pixel: what the user sees turns each time, and
// independent readers find the mark and the picture whole.
TEST(LosslessJpegRotation, APhonePhotoTurnsEveryWayAndKeepsEveryPixel)
{
    const QString dir = scratchDir("phone");
    enum class Mark { None, ExifWithoutIt, Upright, Quarter, Half };
    for (const QSize size : { QSize(400, 300), QSize(192, 108), QSize(108, 192) }) {
        for (const Mark mark :
            { Mark::None, Mark::ExifWithoutIt, Mark::Upright, Mark::Quarter, Mark::Half }) {
            for (const bool clockwise : { true, false }) {
                SCOPED_TRACE(testing::Message()
                    << size.width() << "x" << size.height() << " mark " << int(mark)
                    << (clockwise ? " clockwise" : " counter-clockwise"));
                const QByteArray plain = jpeg_fixtures::jpegOf(darkCorner(size.width(), size.height()));
                QByteArray jpeg = plain;
                if (mark == Mark::ExifWithoutIt)
                    jpeg = withExifWithoutMark(plain);
                else if (mark != Mark::None)
                    jpeg = jpeg_fixtures::markedWith(plain,
                        quint16(mark == Mark::Upright   ? 1
                                : mark == Mark::Quarter ? 6
                                                        : 3));
                const QString path = dir + "/phone.jpg";
                writeFile(path, jpeg);
                QImage before = shown(path);
                ASSERT_FALSE(before.isNull());
                // Four turns: every way, and back to where it began.
                for (int turn = 1; turn <= 4; ++turn) {
                    SCOPED_TRACE(turn);
                    ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, clockwise), QString());
                    const QImage expected = before.transformed(QTransform().rotate(clockwise ? 90 : -90));
                    const QImage after = shown(path);
                    ASSERT_EQ(after.size(), expected.size()) << "no pixel lost";
                    EXPECT_EQ(darkCorners(after), darkCorners(expected));
                    EXPECT_LE(largestDifference(after, expected), 8);
                    // The independent readers on the first turn, from every mark: each road taken.
                    if (turn > 1) {
                        before = after;
                        continue;
                    }
                    const std::string exif = exifAsExiftoolReadsIt(path);
                    const QByteArray bytes = readFile(path);
                    bool little = false;
                    if (scaled_jpeg::exifOrientationOffset(bytes, &little) >= 0) {
                        EXPECT_NE(
                            exif.find("Orientation: " + std::to_string(scaled_jpeg::exifOrientation(bytes))),
                            std::string::npos)
                            << exif;
                    } else {
                        EXPECT_EQ(exif.find("Orientation"), std::string::npos) << exif;
                    }
                    EXPECT_EQ(exif.find("Warning"), std::string::npos) << exif;
                    if (mark == Mark::ExifWithoutIt) {
                        EXPECT_NE(exif.find("Make: TestCam"), std::string::npos) << exif;
                    }
                    expectDjpegReadsIt(path);
                    before = after;
                }
                EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                    QStringList { QStringLiteral("phone.jpg") });
            }
        }
    }
}

namespace {

// A multi-picture index (MPF) as cameras write it before their first picture's data: two
// pictures, the first (offset 0) of firstSize bytes, the second of secondSize bytes at
// secondOffset from the index's TIFF header.
QByteArray multiPictureSegment(quint32 firstSize, quint32 secondSize, quint32 secondOffset)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto put16 = [&tiff](quint16 v) { tiff += char(v & 0xFF), tiff += char(v >> 8); };
    const auto put32 = [&tiff](quint32 v) {
        for (int i = 0; i < 4; ++i)
            tiff += char(v >> (8 * i));
    };
    put16(3);
    put16(0xB000), put16(7), put32(4), tiff += QByteArray("0100");
    put16(0xB001), put16(4), put32(1), put32(2);
    put16(0xB002), put16(7), put32(32), put32(8 + 2 + 3 * 12 + 4);
    put32(0);
    put32(0x20030000), put32(firstSize), put32(0), put32(0);
    put32(0x00010001), put32(secondSize), put32(secondOffset), put32(0);
    const QByteArray content = QByteArray("MPF\0", 4) + tiff;
    const int length = int(content.size()) + 2;
    return QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + content;
}

// The camera's photo: its index after its start, telling of the preview to go after its end.
QByteArray indexingPreview(const QByteArray& picture, const QByteArray& preview)
{
    const QByteArray indexed = picture.left(2) + multiPictureSegment(0, 0, 0) + picture.mid(2);
    const qint64 headerAt = 2 + 4 + 4;
    return picture.left(2)
        + multiPictureSegment(
            quint32(indexed.size()), quint32(preview.size()), quint32(indexed.size() - headerAt))
        + picture.mid(2);
}

// The second picture's size and offset, and the first picture's size, as the photo's index
// tells them, with where the index's TIFF header lies.
struct IndexedPictures {
    qint64 headerAt = -1;
    quint32 firstSize = 0;
    quint32 secondSize = 0;
    quint32 secondOffset = 0;
};

IndexedPictures readIndex(const QByteArray& photo)
{
    IndexedPictures found;
    const qsizetype at = photo.indexOf(QByteArray("MPF\0II*\0", 8));
    if (at < 0)
        return found;
    found.headerAt = at + 4;
    const auto get32 = [&](qint64 offset) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uchar(photo[found.headerAt + offset + i]);
        return v;
    };
    const qint64 entries = 8 + 2 + 3 * 12 + 4;
    found.firstSize = get32(entries + 4);
    found.secondSize = get32(entries + 16 + 4);
    found.secondOffset = get32(entries + 16 + 8);
    return found;
}

// A short video as a phone appends to a motion photo, made by ffmpeg.
QByteArray shortVideo(const QString& dir)
{
    const QString file = dir + "/clip.mp4";
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=64x48:rate=10", "-t", "1", "-c:v", "mpeg4", "-f", "mp4", file.toStdString() });
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return readFile(file);
}

} // namespace

// What a camera or an editor stores after the picture stays as it was: a phone's motion photo
// (its video after the picture, found from the end of the file), a camera's preview found through
// the multi-picture index (which is told where it now lies), a maker's own trailer, and one larger
// than a piece of the read. The turned photo from the file and from its bytes are the same.
TEST(LosslessJpegRotation, WhatFollowsThePictureIsKeptByteForByte)
{
    const QString dir = scratchDir("trailers");
    const QByteArray picture = jpegWithOrientation(markedCorner(320, 240), 1, "kept comment");
    const QByteArray preview = jpeg_fixtures::jpegOf(markedCorner(160, 120));
    const QByteArray video = shortVideo(dir);
    ASSERT_TRUE(video.mid(4, 4) == "ftyp");
    const QByteArray indexed = indexingPreview(picture, preview);
    QByteArray makers = QByteArray("\0\0SEFH", 6);
    for (int i = 0; i < 3000; ++i)
        makers += char((i * 37) ^ (i >> 3));
    QByteArray large(10 << 20, '\0');
    for (qsizetype i = 0; i < large.size(); i += 4096)
        large[i] = char(0xFF), large[i + 1] = char(0xD9);
    struct Case {
        const char* name;
        QByteArray picture;
        QByteArray trailer;
    };
    const Case cases[] = {
        { "motion photo", picture, video },
        { "preview in the index", indexed, preview },
        { "maker's trailer", picture, makers },
        { "10 MB after the picture", picture, large },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/photo.jpg";
        writeFile(path, c.picture + c.trailer);

        ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());

        const QByteArray turned = readFile(path);
        ASSERT_GT(turned.size(), c.trailer.size());
        EXPECT_TRUE(turned.endsWith(c.trailer)) << "what follows the picture, byte for byte";
        const QByteArray turnedPicture = turned.chopped(c.trailer.size());
        EXPECT_EQ(QImage::fromData(turnedPicture).size(), QSize(240, 320));
        EXPECT_TRUE(turnedPicture.contains("kept comment"));
        EXPECT_EQ(lossless_jpeg::rotateJpegData(c.picture + c.trailer, true), turned);
        if (c.trailer == video) {
            const QString clip = dir + "/video.mp4";
            writeFile(clip, turned.right(video.size()));
            const auto probe = testing_support::ffprobe(clip.toStdString());
            ASSERT_TRUE(probe);
            EXPECT_TRUE(probe->stream("video")) << probe->errors;
        }
        if (c.trailer == preview) {
            const IndexedPictures index = readIndex(turned);
            ASSERT_GE(index.headerAt, 0);
            EXPECT_EQ(index.firstSize, quint32(turnedPicture.size()));
            EXPECT_EQ(index.secondSize, quint32(preview.size()));
            EXPECT_EQ(index.headerAt + index.secondOffset, turnedPicture.size())
                << "the index finds the preview";
            EXPECT_EQ(
                QImage::fromData(turned.mid(index.headerAt + index.secondOffset, index.secondSize)).size(),
                QSize(160, 120));
        }
    }
}

// A camera's photo turned by its mark: the EXIF block it is given comes before the index, which
// still finds the preview after the grown picture.
TEST(LosslessJpegRotation, APhotoTurnedByItsMarkKeepsItsPreviewFound)
{
    const QString dir = scratchDir("marked-index");
    const QByteArray picture = jpeg_fixtures::jpegOf(markedCorner(320, 232));
    const QByteArray preview = jpeg_fixtures::jpegOf(markedCorner(160, 120));
    const QByteArray indexed = indexingPreview(picture, preview);
    const QString path = dir + "/photo.jpg";
    writeFile(path, indexed + preview);

    ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());

    const QByteArray turned = readFile(path);
    EXPECT_EQ(scaled_jpeg::exifOrientation(turned), 6);
    ASSERT_TRUE(turned.endsWith(preview));
    const QByteArray turnedPicture = turned.chopped(preview.size());
    EXPECT_TRUE(turnedPicture.endsWith(picture.mid(2))) << "the picture data byte for byte";
    const IndexedPictures index = readIndex(turned);
    ASSERT_GE(index.headerAt, 0);
    EXPECT_EQ(index.firstSize, quint32(turnedPicture.size()));
    EXPECT_EQ(index.headerAt + index.secondOffset, turnedPicture.size()) << "the index finds the preview";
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

// Arithmetic coding is no reason to refuse: a photo whose data is there turns (and stays
// arithmetic-coded).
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

namespace {

// The frame header's marker: baseline, extended, progressive, and their arithmetic kin.
int frameMarker(const QByteArray& jpeg)
{
    for (const uchar code : { 0xC0, 0xC1, 0xC2, 0xC9, 0xCA })
        if (jpeg_fixtures::headerMarker(jpeg, code) >= 0)
            return code;
    return -1;
}

} // namespace

// A turn keeps the photo's coding: tables made for the photo stay made for it, progressive stays
// progressive, arithmetic stays arithmetic, and the turned photo is about as large as it was.
TEST(LosslessJpegRotation, ATurnKeepsThePhotosCoding)
{
    const QString dir = scratchDir("coding");
    struct Case {
        const char* name;
        arithmetic_jpeg_fixtures::Coding coding;
    };
    const Case cases[] = {
        { "standard tables", { false, false, 0, false, false } },
        { "tables made for the photo", { false, false, 0, false, true } },
        { "progressive", { false, true, 0, false, false } },
        { "arithmetic", { true, false, 0, false, false } },
        { "arithmetic progressive", { true, true, 0, false, false } },
        { "tables made for the photo, restart every row", { false, false, 1, false, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg
            = arithmetic_jpeg_fixtures::jpegCoded(arithmetic_jpeg_fixtures::grainyPhoto(256, 176), c.coding);
        const QString path = dir + "/photo.jpg";
        writeFile(path, jpeg);

        ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());

        const QByteArray turned = readFile(path);
        EXPECT_EQ(frameMarker(turned), frameMarker(jpeg));
        EXPECT_EQ(jpeg_fixtures::headerMarker(turned, 0xDD) >= 0, c.coding.restartRows > 0);
        EXPECT_LE(std::abs(turned.size() - jpeg.size()), jpeg.size() / 50)
            << "from " << jpeg.size() << " to " << turned.size() << " bytes";
        EXPECT_EQ(QImage::fromData(turned).size(), QSize(176, 256));
        expectDjpegReadsIt(path);
    }
}

TEST(LosslessJpegRotation, AFailedTurnLeavesTheFileByteForByte)
{
    const QString dir = scratchDir("refused");
    // Whole blocks on every edge, so that the turn moves the blocks: one that sets the mark alone
    // writes no picture data, and loses none of a damaged one.
    QImage picture = markedCorner(128, 96);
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
    const QByteArray edge = jpegWithOrientation(markedCorner(64, 43), 1);
    // A start, a frame and a scan header that runs past the end of the file.
    const QByteArray headerOnly
        = QByteArray::fromHex("ffd8ffc0001108002b004003011200021200031200ffda000c030100021103");
    // Where the picture data of its one scan (three components) begins.
    const qsizetype edgeData = edge.indexOf(QByteArray("\xFF\xDA", 2)) + 2 + 12;
    QByteArray strayMarker = edge;
    strayMarker.insert(edgeData + 40, QByteArray("\xFF\xFF\xB5\xF4\x8E", 5));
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
        // A photo whose edge holds part of a block is turned by its mark, which reads no picture
        // data: a file with a header but no picture, a picture cut short, and one whose markers'
        // walk is lost in its data (a stray marker with a length past the data's end) are left
        // as they are all the same.
        { "header-only.jpg", headerOnly, false, "holds no picture" },
        { "edge-cut-in-scan.jpg", edge.left(edgeData + (edge.size() - edgeData) / 2), false, "ends before" },
        { "edge-stray-marker.jpg", strayMarker, false, "cannot be told" },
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

namespace {

// A flat top over a band of detail at the bottom, as a photo of a wall with a bench below it: the
// flat rows take next to no data.
QImage flatTopOverDetail(int width, int height, int detailRows)
{
    QImage image = arithmetic_jpeg_fixtures::grainyPhoto(width, height);
    QPainter(&image).fillRect(0, 0, width, height - detailRows, QColor(128, 0, 128));
    return image;
}

// Whether the turned cut picture shows what the turned whole one shows, but for the last row of
// blocks of the photo (16 rows at most, now its left columns) and the colour drawn across its
// edge.
bool sameButTheLastRow(const QByteArray& turnedCut, const QByteArray& turnedWhole)
{
    const QImage cut = QImage::fromData(turnedCut).convertToFormat(QImage::Format_RGB888);
    const QImage whole = QImage::fromData(turnedWhole).convertToFormat(QImage::Format_RGB888);
    if (cut.size() != whole.size())
        return false;
    constexpr int kLastRowAndEdge = 24;
    for (int y = 0; y < cut.height(); ++y)
        if (std::memcmp(cut.constScanLine(y) + 3 * kLastRowAndEdge,
                whole.constScanLine(y) + 3 * kLastRowAndEdge, size_t(3 * (cut.width() - kLastRowAndEdge)))
            != 0)
            return false;
    return true;
}

} // namespace

// Arithmetic-coded data read on with zeros past a cut decodes to a picture as valid as any: a
// photo whose flat top takes no data, cut just after it, would have its detailed bottom rows made
// up as flat bands. Cut at any point, a photo is either not turned, or its turned picture is its
// whole turn in every row but the last row of blocks: the data reached it. So are small pictures
// cut in the first bytes of a scan, and a progressive one in its last scan.
TEST(LosslessJpegRotation, ACutArithmeticPhotoIsNeverTurnedWithRowsMadeUp)
{
    struct Photo {
        std::string name;
        QImage image;
        int cuts; // evenly through all its data
    };
    const Photo photos[] = {
        { "flat top over 48 detailed rows", flatTopOverDetail(640, 480, 48), 160 },
        { "small 48 x 48", arithmetic_jpeg_fixtures::grainyPhoto(48, 48), 0 },
        { "small 32 x 64", arithmetic_jpeg_fixtures::grainyPhoto(32, 64), 0 },
    };
    int turnedCuts = 0;
    int refusedCuts = 0;
    for (const Photo& photo : photos)
        for (const NamedCoding& coding : kArithmeticCodings) {
            SCOPED_TRACE(photo.name + " " + coding.name);
            const QByteArray whole = arithmetic_jpeg_fixtures::jpegCoded(photo.image, coding.coding);
            QString error;
            const QByteArray turnedWhole = lossless_jpeg::rotateJpegData(whole, true, &error);
            ASSERT_FALSE(turnedWhole.isEmpty()) << "the whole photo turns: " << error.toStdString();
            std::vector<std::pair<std::string, QByteArray>> cuts;
            for (int i = 1; i < photo.cuts; ++i)
                cuts.emplace_back("cut at " + std::to_string(i) + "/" + std::to_string(photo.cuts),
                    arithmetic_jpeg_fixtures::cutWithEnd(whole, double(i) / photo.cuts));
            // The first bytes of each scan, and of the last one especially.
            const auto scans = arithmetic_jpeg_fixtures::scanData(whole);
            for (size_t scan = 0; scan < scans.size(); ++scan)
                for (int bytes = 1; bytes <= 4; ++bytes) {
                    QByteArray cut = whole.left(scans[scan].first + bytes);
                    while (cut.endsWith(char(0xFF)))
                        cut.chop(1);
                    cuts.emplace_back(
                        "scan " + std::to_string(scan + 1) + " cut after " + std::to_string(bytes),
                        cut + QByteArray("\xFF\xD9", 2));
                }
            for (const auto& [what, cut] : cuts) {
                SCOPED_TRACE(what);
                const QByteArray turned = lossless_jpeg::rotateJpegData(cut, true, &error);
                if (turned.isEmpty()) {
                    ++refusedCuts;
                    continue;
                }
                ++turnedCuts;
                EXPECT_TRUE(sameButTheLastRow(turned, turnedWhole)) << "rows made up above the last";
            }
        }
    EXPECT_GT(refusedCuts, 0);
    EXPECT_GT(turnedCuts, 0) << "cuts within the last row are turned";
}

// A file far larger than any photo (sparse here: it takes no disk) that begins with a photo is
// refused by its size before any of it is read, and stays as it was: its picture alone is not
// written over it.
TEST(LosslessJpegRotation, AFileLargerThanAnyPhotoIsRefusedUnread)
{
    const QString path = scratchDir("huge") + "/huge.jpg";
    const QByteArray picture = jpegWithOrientation(markedCorner(320, 240), 1);
    const qint64 size = qint64(1536) << 20;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
        ASSERT_TRUE(file.resize(size));
    }
    const qint64 before = testing_support::bytesReadByThisThread();
    const QString error = lossless_jpeg::rotateJpegFile(path, true);
    EXPECT_LT(testing_support::bytesReadByThisThread() - before, qint64(1) << 20) << "bytes read";
    EXPECT_TRUE(error.contains(QLatin1String("too large to be a photo"))) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(picture.size()), picture);
}

TEST(LosslessJpegRotation, OnlyJpegNamesAreTurned)
{
    for (const char* name : { "a.jpg", "b.JPEG", "/x/c.Jpg" })
        EXPECT_TRUE(lossless_jpeg::isRotatableName(QString::fromLatin1(name))) << name;
    for (const char* name : { "a.png", "b.jpg.png", "jpg", "c.jpe" })
        EXPECT_FALSE(lossless_jpeg::isRotatableName(QString::fromLatin1(name))) << name;
}
