/*
 * Checks AVI writing from the outside: a finished movie is read back with ffprobe and ffmpeg, its
 * first frame sampled at chosen pixels. Further tests cover the files the maker refuses and the
 * byte layout of its packed bitmaps. The movie tests share the recorder fixture, while the bitmap
 * test calls a static function and needs no maker.
 */
#include "photos/AviMaker.h"
#include "photos/tests/WorkerFixtures.h"

#include "common/Exception.h"
#include "testing/Ffprobe.h"

#include <QImage>
#include <QtEndian>
#include <cmath>

using namespace tellora;

namespace {

bool near(const QColor& a, const QColor& b)
{
    // Leaves room for lossy coding, yet still tells the test's colours apart: white and the
    // photo's red differ by 225 in green.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// The first frame of a video, decoded by ffmpeg.
QImage firstFrame(const QString& video, const QString& png)
{
    const auto out = testing_support::runProgram(
        { "ffmpeg", "-v", "error", "-y", "-i", video.toStdString(), "-frames:v", "1", png.toStdString() },
        std::chrono::seconds(60));
    // ASSERT_EQ cannot be used in a function that returns a value. If no png was written, the
    // QImage is null and the caller's size check stops the test.
    EXPECT_EQ(out.exitCode, 0) << out.err;
    return QImage(png);
}

} // namespace

class AviMakerTest : public RealRecorderTest { };

TEST_F(AviMakerTest, APhotoWithAnAdpcmCommentBecomesAFramedVideoWithPcmSound)
{
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(QColor(200, 30, 30));
    ASSERT_TRUE(red.save(dir + "/photo.PNG", "png"));
    const IFileInfoPtr photo = FileInfo::create(dir + "/photo.PNG");
    const IFileInfoPtr comment = adpcmComment("comment.wav", 2.0);
    const IFileInfoPtr target = FileInfo::create(dir + "/movie.avi");
    // Puts a file in the maker's way: ffprobe can only find streams below if the movie has
    // replaced this text.
    writeBytes(target->FullName(), "an old movie");
    {
        AviMaker maker(target, 2000, SoundMgr::getInstance().getRecorder());
        maker.setMovieDimensions(640, 480);
        // The second call must throw and leave the first size in force, as the probed 640 x 480
        // shows.
        EXPECT_THROW(maker.setMovieDimensions(800, 600), Exception);
        maker.addImage(photo, 0);
        maker.addAudio(comment, 0);
        maker.addImage(photo, 0);
        maker.close();
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    const auto probe = testing_support::ffprobe(target->FullName().toStdString());
    ASSERT_TRUE(probe);
    const auto* video = probe->stream("video");
    const auto* audio = probe->stream("audio");
    ASSERT_TRUE(video && audio) << probe->errors;
    EXPECT_EQ(video->at("width"), "640");
    EXPECT_EQ(video->at("height"), "480");
    // rfind with position 0 is a prefix test, so PCM of whatever sample width passes.
    EXPECT_EQ(audio->at("codec_name").rfind("pcm_", 0), 0u) << audio->at("codec_name");
    EXPECT_NEAR(audioSeconds(target->FullName()), 2.0, 0.1);

    const QImage frame = firstFrame(target->FullName(), dir + "/frame.png");
    ASSERT_EQ(frame.size(), QSize(640, 480));
    const QColor white(Qt::white), photoColour(200, 30, 30);
    struct Probe {
        int x, y;
        QColor colour;
    };
    // The 400 x 300 photo sits unscaled in the middle: (640 - 400) / 2 = 120 gives columns 120 to
    // 519, (480 - 300) / 2 = 90 gives rows 90 to 389. The probes keep four or five pixels from
    // each edge, where coding may blend the colours.
    for (const Probe& p :
        { Probe { 10, 240, white }, Probe { 116, 240, white }, Probe { 124, 240, photoColour },
            Probe { 515, 240, photoColour }, Probe { 524, 240, white }, Probe { 320, 86, white },
            Probe { 320, 94, photoColour }, Probe { 320, 385, photoColour }, Probe { 320, 394, white } })
        EXPECT_TRUE(near(frame.pixelColor(p.x, p.y), p.colour)) << p.x << "," << p.y;
}

TEST_F(AviMakerTest, RefusesOtherPicturesAndMp3Comments)
{
    AviMaker maker(FileInfo::create(dir + "/refused.avi"), 1000, SoundMgr::getInstance().getRecorder());
    struct Case {
        const char* file;
        bool picture;
        QString message;
    };
    for (const Case& c : { Case { "photo.gif", true, "Unsupported image type: photo.gif" },
             Case { "comment.mp3", false, "mp3 files not yet supported when creating .avi files!" },
             Case { "comment.ogg", false, "Audio file format not supported: comment.ogg" } }) {
        const IFileInfoPtr file = comment(dir + "/" + c.file);
        try {
            if (c.picture)
                maker.addImage(file, 0);
            else
                maker.addAudio(file, 0);
            // Reached only when nothing was thrown; the loop still goes on to the remaining cases.
            ADD_FAILURE() << c.file << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Closing after nothing but refusals must not throw, or the test fails.
    maker.close();
}

TEST(AviMakerDib, PacksBottomUpBgrRowsPaddedToFourBytes)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixelColor(0, 0, QColor(1, 2, 3)); // top left
    image.setPixelColor(2, 1, QColor(4, 5, 6)); // bottom right
    const QByteArray dib = AviMaker::toPackedDib(image);
    // A 40-byte header, then two rows of 3 x 3 = 9 bytes, each padded to 12.
    ASSERT_EQ(dib.size(), 40 + 12 * 2);
    EXPECT_EQ(qFromLittleEndian<quint32>(dib.constData()), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(dib.constData() + 4), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(dib.constData() + 8), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(dib.constData() + 14), 24);
    // The bottom row comes first.
    EXPECT_EQ(dib.mid(40, 12), QByteArray("\0\0\0\0\0\0\x06\x05\x04\0\0\0", 12));
    // The top row starts at 40 + 12 = 52, its first pixel (1, 2, 3) stored as 3, 2, 1. The
    // explicit length 12 keeps the zero bytes from ending the literal early.
    EXPECT_EQ(dib.mid(52, 12), QByteArray("\x03\x02\x01\0\0\0\0\0\0\0\0\0", 12));
}
