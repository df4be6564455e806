#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/PlainFlashMaker.h"
#include "photos/tests/PhotoFixtures.h"
#include "platform/swf/SwfReader.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"

#include <QCoreApplication>
#include <QImage>
#include <numeric>
#include <optional>

using namespace tellora;
using namespace photo_fixtures;
using namespace platform::swf;

namespace {

constexpr int kFps = 20;

// What a movie shows: where each slide starts, where sounds start and in which format, which
// frames stop all sounds, and the slides' pictures.
struct MovieLayout {
    std::vector<int> slideStarts;
    std::vector<int> soundStarts;
    std::vector<SwfSoundFormat> soundFormats;
    std::vector<int> stopSoundFrames;
    std::vector<QSize> bitmapSizes; // every JPEG of the movie, decoded
    int frames = 0;
};

MovieLayout layoutOf(const SwfMovie& movie)
{
    MovieLayout layout;
    layout.frames = int(movie.frames.size());
    for (int f = 0; f < layout.frames; ++f) {
        for (const auto& e : movie.frames[f].events) {
            if (e.kind == SwfEvent::Place && e.hasCharacter && e.depth < PlainFlashMaker::kControlDepth)
                layout.slideStarts.push_back(f);
            if (e.kind == SwfEvent::StartSound)
                layout.soundStarts.push_back(f);
            if (e.kind == SwfEvent::Define)
                if (const auto* sound = std::get_if<SwfSound>(e.character.get()))
                    layout.soundFormats.push_back(sound->format);
            if (e.kind == SwfEvent::Define)
                if (const auto* bitmap = std::get_if<SwfBitmap>(e.character.get()))
                    layout.bitmapSizes.push_back(QImage::fromData(bitmap->jpeg, "JPG").size());
            if (e.kind == SwfEvent::Actions)
                for (const auto& a : e.actions)
                    if (a.code == kActionStopSounds)
                        layout.stopSoundFrames.push_back(f);
        }
    }
    return layout;
}

// The slide lengths in frames; the last slide runs to the end of the movie less `tail`.
std::vector<int> slideLengths(const MovieLayout& layout, int tail)
{
    std::vector<int> lengths;
    for (std::size_t i = 0; i < layout.slideStarts.size(); ++i) {
        const int end = i + 1 < layout.slideStarts.size() ? layout.slideStarts[i + 1] : layout.frames - tail;
        lengths.push_back(end - layout.slideStarts[i]);
    }
    return lengths;
}

SwfMovie readStrictly(const QString& path)
{
    const QByteArray data = readBytes(path);
    const auto result = SwfReader::read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    if (!result.movie)
        throw std::runtime_error("unreadable movie: " + result.error);
    std::string problems;
    for (const auto& p : result.problems)
        problems += p + "; ";
    EXPECT_TRUE(result.problems.empty()) << problems;
    return *result.movie;
}

// Files the maker leaves in the working folders.
QStringList leftovers()
{
    QStringList found;
    for (const char* folder : { "Tellora\\FotoMail", "Tellora\\Wav" })
        for (const QString& name : QDir(SystemInfo::getWorkingDir(folder)->FullName()).entryList(QDir::Files))
            if (name.startsWith("image") || name.startsWith("wavconv"))
                found << name;
    return found;
}

// Comments written by the real recorder component from a tone, and photos from QImage.
class FlashMakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        dir = scratch("flash");
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }

    // A comment of `seconds` in the format given (tafWav: the PCM WAV itself, at `rate`), with
    // the photos attached; a negative length gives a sound without a comment file.
    ISoundTrackPtr sound(const QString& name, double seconds, TAudioFormat format, const QStringList& photos,
        int rate = 22050)
    {
        static const char* kExt[] = { ".wma", ".mp3", ".wav", ".wav" };
        const IFileInfoPtr file = FileInfo::create(dir + "/" + name + kExt[format]);
        ISoundTrackPtr made;
        if (seconds < 0) {
            made = SoundTrack::create(TGlob(), nullptr, nullptr, false);
        } else {
            const QString pcm = format == tafWav ? file->FullName() : dir + "/" + name + "-source.wav";
            testing_support::writePcmWav(
                pcm.toStdString(), rate, 1, testing_support::sineSamples(440.0, rate, seconds, 9000.0));
            if (format == tafMp3) // the encoder of the component needs a LAME set-up; ffmpeg's is the same library
                EXPECT_EQ(testing_support::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                              pcm.toStdString(), "-c:a", "libmp3lame", "-b:a", "64k", file->FullName().toStdString() })
                              .exitCode,
                    0);
            else if (format != tafWav)
                EXPECT_TRUE(FormatMgr::getInstance()->convertWav(FileInfo::create(pcm), file, format)) << name.toStdString();
            EXPECT_GT(file->Length(), 0) << name.toStdString();
            made = SoundTrack::createFromFile(file, nullptr);
        }
        auto attachment = std::make_unique<SoundImageAttachment>();
        for (const QString& p : photos)
            attachment->addImage(photo(dir + "/" + p, 640, 480));
        made->setAttachment(std::move(attachment));
        return made;
    }

    std::unique_ptr<PlainFlashMaker> maker(const std::vector<ISoundTrackPtr>& sounds, const QString& target,
        int w = 320, int h = 240)
    {
        auto list = std::make_shared<SoundTrackList>();
        for (const auto& s : sounds)
            list->Add(s);
        auto made = std::make_unique<PlainFlashMaker>(std::vector<IFileInfoPtr>(), std::vector<IFileInfoPtr>(), w, h, kFps);
        made->setTargetFile(FileInfo::create(target));
        made->setSounds(list);
        made->setShowPlayStopButtons(true);
        made->setForceStopAtEnd(true);
        made->setWrapFirstImage(true);
        made->setReplayButton(true);
        return made;
    }

    QString dir;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList reports;
};

// Slides of recorded comments in every format: 4.0 s gives 80 + 16 frames, no comment and a
// comment of 0.005 s the minimum 40, 1.5 s gives 30 + 16; each sound starts in its slide's
// second frame; ffprobe sees the pictures and sounds at rates the movie format has.
TEST_F(FlashMakerTest, SlidesLastTheirCommentsInEveryFormat)
{
    struct Case {
        const char* name;
        double seconds;
        TAudioFormat format;
        int rate;
        int frames; // 0: from the sound's duration as read
        std::optional<SwfSoundFormat> inMovie;
    };
    const Case cases[] = {
        { "mp3", 4.0, tafMp3, 22050, 0, SwfSoundFormat::Mp3 },
        { "none", -1, tafWav, 22050, 40, std::nullopt },
        { "adpcm", 1.5, tafAdpcm, 22050, 46, SwfSoundFormat::PcmLittleEndian },
        { "wma", 2.5, tafWma, 22050, 0, std::nullopt },
        { "tiny", 0.005, tafWav, 22050, 40, std::nullopt },
        { "pcm16k", 1.0, tafWav, 16000, 40, SwfSoundFormat::PcmLittleEndian },
    };
    std::vector<ISoundTrackPtr> sounds;
    for (const Case& c : cases)
        sounds.push_back(sound(c.name, c.seconds, c.format, { QString(c.name) + ".jpg" }));
    const QString target = dir + "/show.swf";
    auto made = maker(sounds, target);
    std::vector<int> progress(3);
    made->setOnProgress([&](UploadProgressMessageType kind, int amount) {
        progress.at(kind) += amount;
        return true;
    });
    made->prepareNew();
    made->save();

    const MovieLayout layout = layoutOf(readStrictly(target));
    std::vector<int> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const double d = sounds[i]->getDuration();
        if (cases[i].seconds > 0.01)
            EXPECT_NEAR(d, cases[i].seconds, 0.1) << cases[i].name;
        expected.push_back(cases[i].frames ? cases[i].frames : std::max(40, int(kFps * d) + 16));
    }
    // 4.0 s gives 80 + 16; the encoder's padding may add a frame to what the header reads.
    EXPECT_NEAR(expected[0], 96, 1);
    EXPECT_EQ(slideLengths(layout, 2), expected);
    EXPECT_EQ(layout.frames, std::accumulate(expected.begin(), expected.end(), 0) + 2);

    // One sound per slide with a comment, in its second frame; the slides stop what plays.
    std::vector<int> soundSlides = { 0, 2, 3, 5 };
    ASSERT_EQ(layout.soundStarts.size(), soundSlides.size());
    for (std::size_t k = 0; k < soundSlides.size(); ++k)
        EXPECT_EQ(layout.soundStarts[k], layout.slideStarts[soundSlides[k]] + 1);
    EXPECT_EQ(layout.soundFormats.front(), SwfSoundFormat::Mp3);
    EXPECT_EQ(layout.soundFormats.at(1), SwfSoundFormat::PcmLittleEndian);
    EXPECT_EQ(layout.stopSoundFrames.size(), std::size(cases));
    for (const QSize& size : layout.bitmapSizes)
        EXPECT_FALSE(size.isEmpty());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(layout.bitmapSizes.at(2 + i), QSize(320, 240)) << "slide " << i; // after stop and play
    EXPECT_EQ(progress, (std::vector<int> { 6, 4, 2 }));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();

    const auto probe = testing_support::ffprobe(target.toStdString());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->formatValue("format_name"), "swf") << probe->errors;
    ASSERT_TRUE(probe->stream("video"));
    EXPECT_EQ(probe->stream("video")->at("codec_name"), "mjpeg");
    ASSERT_TRUE(probe->stream("audio"));
    const std::string codec = probe->stream("audio")->at("codec_name");
    EXPECT_TRUE(codec == "mp3" || codec == "pcm_s16le") << codec;
    const int rate = std::stoi(probe->stream("audio")->at("sample_rate"));
    EXPECT_TRUE(rate == 5512 || rate == 11025 || rate == 22050 || rate == 44100) << rate;
}

// One comment with three photos: the photos follow the comment's show timings and the sound
// plays on across them.
TEST_F(FlashMakerTest, SingleCommentPlaysAcrossItsPhotos)
{
    const auto only = sound("ten", 10.0, tafMp3, { "a.jpg", "b.jpg", "c.jpg" });
    const QString target = dir + "/single.swf";
    auto made = maker({ only }, target);
    made->prepareNew();
    made->save();
    const MovieLayout layout = layoutOf(readStrictly(target));
    ASSERT_EQ(layout.slideStarts.size(), 3u);
    const auto lengths = slideLengths(layout, 2);
    EXPECT_GE(lengths[0], 40);
    EXPECT_NEAR(std::accumulate(lengths.begin(), lengths.end(), 0), int(kFps * only->getDuration()), 40);
    EXPECT_EQ(layout.soundStarts, std::vector<int>({ 1 }));
    EXPECT_EQ(layout.stopSoundFrames, std::vector<int>({ 0 })) << "only the first slide stops sounds";
}

// The stage takes the first photo's shape inside the asked box; only JPEG and PNG are read.
TEST_F(FlashMakerTest, StageFitsTheFirstPhoto)
{
    struct Case {
        const char* name;
        QSize photo;
        QSize stage; // empty: the type error
    };
    const Case cases[] = {
        { "wide.jpg", { 1600, 1200 }, { 800, 600 } },
        { "tall.png", { 600, 1200 }, { 400, 800 } },
        { "small.jpg", { 400, 300 }, { 400, 300 } },
        { "Beach.JPEG", { 1000, 500 }, { 800, 400 } },
        { "Beach.gif", { 100, 100 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        QImage image(c.photo, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, QString(c.name).endsWith(".png") ? "PNG" : "JPG"));
        auto s = SoundTrack::create(TGlob(), nullptr, nullptr, false);
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(FileInfo::create(path));
        s->setAttachment(std::move(attachment));
        const QString target = dir + "/" + c.name + ".swf";
        auto made = maker({ s }, target, 800, 800);
        if (c.stage.isEmpty()) {
            try {
                made->prepareNew();
                FAIL() << "a GIF was taken";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), "images not supported with type: .gif (expected: .jpg, .jpeg or .png)");
            }
            EXPECT_FALSE(QFile::exists(target) && QFileInfo(target).size() > 0);
            continue;
        }
        made->prepareNew();
        made->save();
        EXPECT_EQ(made->getDimensions(), c.stage);
        const SwfMovie movie = readStrictly(target);
        EXPECT_EQ(movie.stage.xMax, c.stage.width() * 20);
        EXPECT_EQ(movie.stage.yMax, c.stage.height() * 20);
    }
}

// A ".zav" target holds the movie and its document; the HTML snippet names the movie file.
TEST_F(FlashMakerTest, ZavTargetWrapsTheMovie)
{
    const auto s = sound("zav", 1.0, tafMp3, { "zav.jpg" });
    const QString target = dir + "/show.zav";
    auto made = maker({ s }, target, 800, 800);
    EXPECT_EQ(made->TargetFile()->FullName(), target);
    const QString movieName = made->MovieFile()->Name();
    EXPECT_TRUE(movieName.startsWith("slideshow") && movieName.endsWith(".swf")) << movieName.toStdString();
    made->prepareNew();
    made->save();

    const auto listed = testing_support::runProgram({ "unzip", "-l", target.toStdString() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(movieName.toStdString()), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Tellora.xml"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 files"), std::string::npos) << listed.out;
    const QByteArray xml = ZipReader(target).read("Tellora.xml", 1 << 20);
    EXPECT_TRUE(xml.contains("filename=\"" + movieName.toUtf8() + "\"")) << xml.toStdString();
    // The stage took the 640 x 480 photo's size, as it fits the 800 x 800 asked for.
    EXPECT_TRUE(xml.contains("width=\"640\"") && xml.contains("height=\"480\"")) << xml.toStdString();

    const QString html = made->getHtml(QString());
    EXPECT_TRUE(html.contains("VALUE=\"" + movieName + "\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("src=\"" + movieName + "\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("WIDTH=\"640\" HEIGHT=\"480\""));
    EXPECT_FALSE(html.contains('\n'));
}

TEST_F(FlashMakerTest, TargetMustBeAMovieOrAnArchive)
{
    PlainFlashMaker made({}, {}, 320, 240, kFps);
    EXPECT_EQ(made.SlideMinDuration(), 2000);
    EXPECT_EQ(made.MinDurationFrames(), 40);
    for (const char* name : { "movie.mp4", "movie", "movie.SWF.txt" }) {
        const QString path = dir + "/" + name;
        try {
            made.setTargetFile(FileInfo::create(path));
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Invalid file extension " + path);
        }
    }
    made.setTargetFile(FileInfo::create(dir + "/Movie.SWF"));
    EXPECT_EQ(made.TargetFile()->Name(), "Movie.SWF");
}

// A photo that cannot be shrunk after a converted comment: the failure is raised and neither
// the shrunk photos nor the converted sound stay behind.
TEST_F(FlashMakerTest, FailureLeavesNoTemporaries)
{
    const auto good = sound("first", 1.0, tafAdpcm, { "first.jpg" });
    const auto bad = sound("second", -1, tafWav, {});
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(comment(dir + "/broken.jpg", "not a picture at all"));
    bad->setAttachment(std::move(attachment));
    const QString target = dir + "/failed.swf";
    auto made = maker({ good, bad }, target);
    EXPECT_ANY_THROW(made->prepareNew());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(target) && QFileInfo(target).size() > 0);
}

} // namespace
