#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "common/tests/JpegFixtures.h"
#include "photos/PlainFlashMaker.h"
#include "photos/tests/WorkerFixtures.h"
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

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <numeric>
#include <optional>
#include <set>

using namespace tellora;
using namespace photo_fixtures;
using namespace platform::swf;

namespace {

constexpr int kFps = 20;

// What a movie shows: where each slide starts (a frame with no picture counts by its sound),
// where sounds start and in which format, which frames stop all sounds or the movie, the
// buttons, and every picture decoded.
struct MovieLayout {
    std::vector<int> slideStarts;
    std::vector<int> soundStarts;
    std::vector<SwfSoundFormat> soundFormats;
    std::vector<int> stopSoundFrames;
    std::vector<int> stopFrames;
    std::vector<int> buttonDepths;
    std::vector<QSize> bitmapSizes; // every JPEG of the movie, decoded
    int frames = 0;
};

MovieLayout layoutOf(const SwfMovie& movie)
{
    MovieLayout layout;
    layout.frames = int(movie.frames.size());
    std::set<std::uint16_t> buttons;
    for (int f = 0; f < layout.frames; ++f) {
        for (const auto& e : movie.frames[f].events) {
            if (e.kind == SwfEvent::Place && e.hasCharacter && buttons.count(e.id))
                layout.buttonDepths.push_back(e.depth);
            else if (e.kind == SwfEvent::Place && e.hasCharacter && e.depth < PlainFlashMaker::kControlDepth)
                layout.slideStarts.push_back(f);
            if (e.kind == SwfEvent::StartSound)
                layout.soundStarts.push_back(f);
            if (e.kind == SwfEvent::Define) {
                if (const auto* sound = std::get_if<SwfSound>(e.character.get()))
                    layout.soundFormats.push_back(sound->format);
                if (const auto* bitmap = std::get_if<SwfBitmap>(e.character.get()))
                    layout.bitmapSizes.push_back(QImage::fromData(bitmap->jpeg, "JPG").size());
                if (std::holds_alternative<SwfButton>(*e.character))
                    buttons.insert(e.id);
            }
            if (e.kind == SwfEvent::Actions)
                for (const auto& a : e.actions) {
                    if (a.code == kActionStopSounds)
                        layout.stopSoundFrames.push_back(f);
                    if (a.code == kActionStop)
                        layout.stopFrames.push_back(f);
                }
        }
    }
    return layout;
}

// The slide lengths in frames; the last slide runs to the end of the movie less `tail`.
std::vector<int> slideLengths(const std::vector<int>& starts, int frames, int tail)
{
    std::vector<int> lengths;
    for (std::size_t i = 0; i < starts.size(); ++i)
        lengths.push_back((i + 1 < starts.size() ? starts[i + 1] : frames - tail) - starts[i]);
    return lengths;
}

std::vector<int> slideLengths(const MovieLayout& layout, int tail)
{
    return slideLengths(layout.slideStarts, layout.frames, tail);
}

SwfMovie readStrictly(const QString& path)
{
    const QByteArray data = readBytes(path);
    const auto result
        = SwfReader::read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    if (!result.movie)
        throw std::runtime_error("unreadable movie: " + result.error);
    std::string problems;
    for (const auto& p : result.problems)
        problems += p + "; ";
    EXPECT_TRUE(result.problems.empty()) << problems;
    return *result.movie;
}

// Files the maker leaves in its working folders: shrunk photos, converted sounds; the movie
// written beside an archive stays there by design.
QStringList leftovers()
{
    QStringList found;
    for (const char* folder : { "Tellora\\FotoMail", "Tellora\\Wav" })
        for (const QString& name : QDir(SystemInfo::getWorkingDir(folder)->FullName()).entryList(QDir::Files))
            if (!name.startsWith("slideshow"))
                found << name;
    return found;
}

// The length in seconds of the audio of a WAV file FFmpeg wrote: its data chunk over the byte
// rate of its fmt chunk; -1 when either is missing.
double wavSeconds(const std::string& path)
{
    const testing_support::Bytes bytes = testing_support::readFileBytes(path);
    const auto number = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        return value;
    };
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = number(at + 4, 4);
        if (id == "fmt " && size >= 12 && at + 20 <= bytes.size())
            byteRate = number(at + 16, 4);
        if (id == "data")
            return byteRate ? double(std::min<std::size_t>(size, bytes.size() - at - 8)) / byteRate : -1;
        at += 8 + std::size_t(size) + (size & 1);
    }
    return -1;
}

// FFmpeg's reading of a movie: an swf with an mjpeg stream, and one audio stream a sound, in
// the order given, each mp3 or 16-bit PCM at a rate the format has and, decoded, as long as its
// comment. Answers the decoded lengths in seconds (an MP3 holds its encoder's padding too).
// Every audio stream is decoded by one run of ffmpeg, into a WAV file of its own.
std::vector<double> expectFfmpegReads(const QString& movie, const std::vector<double>& soundSeconds)
{
    std::vector<double> lengths;
    const auto probe = testing_support::ffprobe(movie.toStdString());
    if (!probe) {
        ADD_FAILURE() << "ffprobe did not run";
        return lengths;
    }
    EXPECT_EQ(probe->formatValue("format_name"), "swf") << probe->errors;
    EXPECT_TRUE(probe->stream("video") && probe->stream("video")->at("codec_name") == "mjpeg");
    std::vector<const testing_support::ProbeSection*> audio;
    for (const auto& stream : probe->streams)
        if (stream.at("codec_type") == "audio")
            audio.push_back(&stream);
    EXPECT_EQ(audio.size(), soundSeconds.size());
    const std::size_t count = std::min(audio.size(), soundSeconds.size());
    std::vector<std::string> decode { "ffmpeg", "-v", "error", "-y", "-i", movie.toStdString() };
    std::vector<std::string> wavs;
    for (std::size_t k = 0; k < count; ++k) {
        wavs.push_back(movie.toStdString() + "." + std::to_string(k) + ".wav");
        decode.insert(decode.end(), { "-map", "0:a:" + std::to_string(k), "-c:a", "pcm_s16le", wavs.back() });
    }
    if (count > 0) {
        const auto out = testing_support::runProgram(decode, std::chrono::seconds(60));
        EXPECT_EQ(out.exitCode, 0) << out.err;
    }
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE("sound " + std::to_string(k));
        const std::string codec = audio[k]->at("codec_name");
        EXPECT_TRUE(codec == "mp3" || codec == "pcm_s16le") << codec;
        const int rate = std::stoi(audio[k]->at("sample_rate"));
        EXPECT_TRUE(rate == 5512 || rate == 11025 || rate == 22050 || rate == 44100) << rate;
        const double seconds = std::filesystem::exists(wavs[k]) ? wavSeconds(wavs[k]) : -1;
        EXPECT_NEAR(seconds, soundSeconds[k], 0.1);
        lengths.push_back(seconds);
    }
    return lengths;
}

// The frames a comment of this decoded length is given: its length and a pause of 16.
int commentFrames(double seconds)
{
    return int(kFps * seconds + 1e-6) + 16;
}

// Comments written by the real recorder component from a tone, and photos from QImage.
class FlashMakerTest : public RealRecorderTest {
protected:
    void SetUp() override
    {
        RealRecorderTest::SetUp();
        AppProps::setLameEncoderPath(nullptr); // the build's own encoder
    }

    // A comment file of a tone, `seconds` long, as the component writes it in `format` (tafWav:
    // the PCM WAV itself, at `rate` with `channels`).
    IFileInfoPtr commentFile(
        const QString& name, double seconds, TAudioFormat format, int rate = 22050, int channels = 1)
    {
        static const char* kExt[] = { ".wma", ".mp3", ".wav", ".wav" };
        const IFileInfoPtr file = FileInfo::create(dir + "/" + name + kExt[format]);
        const QString pcm = format == tafWav ? file->FullName() : dir + "/source-" + name + ".wav";
        testing_support::writePcmWav(pcm.toStdString(), rate, std::uint16_t(channels),
            testing_support::sineSamples(440.0, rate, seconds, 9000.0, std::uint16_t(channels)));
        if (format != tafWav) {
            EXPECT_TRUE(FormatMgr::getInstance()->convertWav(FileInfo::create(pcm), file, format))
                << name.toStdString();
        }
        EXPECT_GT(file->Length(), 0) << name.toStdString();
        return file;
    }

    // A sound with a recorded comment (none when seconds is negative) and photos of 640 x 480.
    ISoundTrackPtr sound(
        const QString& name, double seconds, TAudioFormat format, const QStringList& photos, int rate = 22050)
    {
        ISoundTrackPtr made = seconds < 0
            ? SoundTrack::create(TGlob(), nullptr, nullptr, false)
            : SoundTrack::createFromFile(commentFile(name, seconds, format, rate), nullptr);
        auto attachment = std::make_unique<SoundImageAttachment>();
        for (const QString& p : photos)
            attachment->addImage(photo(dir + "/" + p, 640, 480));
        made->setAttachment(std::move(attachment));
        return made;
    }

    std::unique_ptr<PlainFlashMaker> maker(
        const std::vector<ISoundTrackPtr>& sounds, const QString& target, int w = 320, int h = 240)
    {
        auto list = std::make_shared<SoundTrackList>();
        for (const auto& s : sounds)
            list->Add(s);
        auto made = std::make_unique<PlainFlashMaker>(
            std::vector<IFileInfoPtr>(), std::vector<IFileInfoPtr>(), w, h, kFps);
        made->setTargetFile(FileInfo::create(target));
        made->setSounds(list);
        made->setShowPlayStopButtons(true);
        made->setForceStopAtEnd(true);
        made->setWrapFirstImage(true);
        made->setReplayButton(true);
        return made;
    }

    // A maker of the photo and comment lists, as the workers make it without sounds.
    std::unique_ptr<PlainFlashMaker> listMaker(const std::vector<IFileInfoPtr>& photos,
        const std::vector<IFileInfoPtr>& comments, const QString& target)
    {
        auto made = std::make_unique<PlainFlashMaker>(photos, comments, 320, 240, kFps);
        made->setTargetFile(FileInfo::create(target));
        return made;
    }

    // Without an MP3 encoder set up (the comments are already written).
    void forgetMp3Encoder() { AppProps::setLameEncoderPath(FileInfo::create(dir + "/no-encoder.so")); }

    // The progress the maker reports, summed by kind.
    static std::shared_ptr<std::vector<int>> countProgress(PlainFlashMaker& made)
    {
        auto counts = std::make_shared<std::vector<int>>(3);
        made.setOnProgress([counts](UploadProgressMessageType kind, int amount) {
            counts->at(kind) += amount;
            return true;
        });
        return counts;
    }
};

// Slides of recorded comments in every format: 4.0 s gives 80 + 16 frames, no comment and a
// comment of 0.005 s the minimum 40, 1.5 s gives 30 + 16; each sound starts in its slide's
// second frame; ffmpeg reads the pictures and every sound at its comment's length.
TEST_F(FlashMakerTest, SlidesLastTheirCommentsInEveryFormat)
{
    struct Case {
        const char* name;
        double seconds;
        TAudioFormat format;
        int rate;
        int frames; // 0: from the length of the sound in the movie (an MP3 holds its padding)
        std::optional<SwfSoundFormat> inMovie;
    };
    const Case cases[] = {
        { "wma", 4.0, tafWma, 22050, 96, SwfSoundFormat::PcmLittleEndian },
        { "none", -1, tafWav, 22050, 40, std::nullopt },
        { "adpcm", 1.5, tafAdpcm, 22050, 46, SwfSoundFormat::PcmLittleEndian },
        { "mp3", 2.0, tafMp3, 22050, 0, SwfSoundFormat::Mp3 },
        { "tiny", 0.005, tafWav, 22050, 40, std::nullopt },
        { "pcm16k", 1.0, tafWav, 16000, 40, SwfSoundFormat::PcmLittleEndian },
    };
    std::vector<ISoundTrackPtr> sounds;
    for (const Case& c : cases)
        sounds.push_back(sound(c.name, c.seconds, c.format, { QString(c.name) + ".jpg" }, c.rate));
    const QString target = dir + "/show.swf";
    auto made = maker(sounds, target);
    const auto progress = countProgress(*made);
    made->prepareNew();
    made->save();

    std::vector<int> soundSlides;
    std::vector<SwfSoundFormat> formats;
    std::vector<double> seconds;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].inMovie) {
            soundSlides.push_back(int(i));
            formats.push_back(*cases[i].inMovie);
            seconds.push_back(cases[i].seconds);
        }
    }
    const std::vector<double> lengths = expectFfmpegReads(target, seconds);
    ASSERT_EQ(lengths.size(), seconds.size());
    std::vector<int> expected;
    for (std::size_t i = 0, k = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        expected.push_back(c.frames ? c.frames : commentFrames(lengths[k]));
        k += c.inMovie ? 1 : 0;
    }
    const MovieLayout layout = layoutOf(readStrictly(target));
    EXPECT_EQ(slideLengths(layout, 2), expected);
    EXPECT_EQ(layout.frames, std::accumulate(expected.begin(), expected.end(), 0) + 2);

    // One sound per slide with a comment, in its second frame; the slides stop what plays.
    ASSERT_EQ(layout.soundStarts.size(), soundSlides.size());
    for (std::size_t k = 0; k < soundSlides.size(); ++k)
        EXPECT_EQ(layout.soundStarts[k], layout.slideStarts[soundSlides[k]] + 1);
    EXPECT_EQ(layout.soundFormats, formats);
    EXPECT_EQ(layout.stopSoundFrames, layout.slideStarts);
    // The stop and play buttons first, then each slide at the stage size, then the panel's two.
    ASSERT_EQ(layout.bitmapSizes.size(), 2 + std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(layout.bitmapSizes[2 + i], QSize(320, 240)) << "slide " << i;
    EXPECT_EQ(layout.buttonDepths.size(), 4u);
    EXPECT_EQ(layout.stopFrames, std::vector<int>({ layout.frames - 1 }))
        << "the movie stops on its last frame";
    EXPECT_EQ(*progress, (std::vector<int> { 6, 4, 2 }));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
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
    expectFfmpegReads(target, { 10.0 });
}

// With several sounds the further photos of one are slides of the shortest length, and the
// sound plays on across them until the next sound's slide. A sound without a photo clears the
// stage for its time.
TEST_F(FlashMakerTest, FurtherPhotosOfSeveralSoundsLastTheShortestSlide)
{
    const auto first = sound("three", 3.0, tafWav, { "x.jpg", "y.jpg", "z.jpg" });
    const auto second = sound("silent", -1, tafWav, { "w.jpg" });
    const auto bare = sound("bare", -1, tafWav, {});
    const auto last = sound("last", -1, tafWav, { "v.jpg" });
    const QString target = dir + "/several.swf";
    auto made = maker({ first, second, bare, last }, target);
    made->prepareNew();
    made->save();
    const SwfMovie movie = readStrictly(target);
    const MovieLayout layout = layoutOf(movie);
    // "w" is followed by the 40 frames of the sound without a photo.
    EXPECT_EQ(slideLengths(layout, 2), (std::vector<int> { 76, 40, 40, 80, 40 }));
    EXPECT_EQ(layout.soundStarts, std::vector<int>({ 1 }));
    EXPECT_EQ(layout.stopSoundFrames, (std::vector<int> { 0, 156, 236 }));
    int removedAt196 = 0;
    for (const auto& e : movie.frames.at(196).events)
        removedAt196 += e.kind == SwfEvent::Remove ? 1 : 0;
    EXPECT_EQ(removedAt196, 1) << "the photo-less sound takes the slide before it away";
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
                EXPECT_EQ(
                    e.message(), "images not supported with type: .gif (expected: .jpg, .jpeg or .png)");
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

// Photos and their comment files, with and without an MP3 encoder: each comment lasts its
// length + 16 frames, several comments of one photo play one after the other, a photo
// without comment shows for the minimum; with the encoder every comment the encoder takes goes
// in as MP3, without it WAV, ADPCM and WMA go in as PCM.
TEST_F(FlashMakerTest, PhotoListSlidesLastTheirComments)
{
    const SwfSoundFormat mp3 = SwfSoundFormat::Mp3, pcm = SwfSoundFormat::PcmLittleEndian;
    struct Comment {
        const char* name;
        double seconds;
        TAudioFormat format;
        int channels;
        SwfSoundFormat withEncoder, without;
    };
    struct Slide {
        const char* photo;
        std::vector<Comment> comments;
        int frames; // without the encoder; 0: from the length of the MP3 in the movie
    };
    const std::vector<Slide> slides = {
        { "wma.jpg", { { "wma", 4.0, tafWma, 1, mp3, pcm } }, 96 },
        { "none.jpg", {}, 40 },
        { "adpcm.jpg", { { "adpcm", 1.5, tafAdpcm, 1, mp3, pcm } }, 46 },
        { "mp3.jpg", { { "mp3", 2.0, tafMp3, 1, mp3, mp3 } }, 0 },
        // the photo's own comment, then its numbered one: (20 + 16) + (30 + 16)
        { "two.jpg", { { "two", 1.0, tafWav, 1, mp3, pcm }, { "two.1", 1.5, tafWav, 1, mp3, pcm } }, 82 },
        // a WAV the encoder does not take goes in as it is
        { "stereo.jpg", { { "stereo", 1.0, tafWav, 2, pcm, pcm } }, 40 },
    };
    std::vector<IFileInfoPtr> photos, comments;
    for (const Slide& s : slides) {
        photos.push_back(photo(dir + "/" + s.photo, 640, 480));
        for (const Comment& c : s.comments)
            comments.push_back(commentFile(c.name, c.seconds, c.format, 22050, c.channels));
    }
    // a comment of no photo in the list, and a gap as a show's parallel lists have it
    comments.push_back(commentFile("stray", 1.0, tafWav));
    comments.push_back(nullptr);

    for (const bool encoder : { true, false }) {
        SCOPED_TRACE(encoder ? "with an MP3 encoder" : "without an MP3 encoder");
        if (!encoder)
            forgetMp3Encoder();
        const QString target = dir + (encoder ? "/encoded.swf" : "/pcm.swf");
        auto made = listMaker(photos, comments, target);
        const auto progress = countProgress(*made);
        made->prepare();
        made->save();

        std::vector<SwfSoundFormat> formats;
        std::vector<double> seconds;
        for (const Slide& s : slides)
            for (const Comment& c : s.comments) {
                formats.push_back(encoder ? c.withEncoder : c.without);
                seconds.push_back(c.seconds);
            }
        const std::vector<double> lengths = expectFfmpegReads(target, seconds);
        ASSERT_EQ(lengths.size(), seconds.size());
        // Each sound starts after the frames of the one before it on its slide.
        std::vector<int> frames, soundStarts;
        int at = 0;
        std::size_t k = 0;
        for (const Slide& s : slides) {
            int offset = 1, length = 0;
            for (std::size_t n = 0; n < s.comments.size(); ++n, ++k) {
                soundStarts.push_back(at + offset);
                offset += commentFrames(lengths[k]);
                length += commentFrames(lengths[k]);
            }
            frames.push_back(std::max(length, 40));
            if (!encoder && s.frames) {
                EXPECT_EQ(frames.back(), s.frames) << s.photo;
            }
            at += frames.back();
        }
        const MovieLayout layout = layoutOf(readStrictly(target));
        EXPECT_EQ(slideLengths(layout, 0), frames);
        EXPECT_EQ(layout.frames, at);
        EXPECT_EQ(layout.soundStarts, soundStarts);
        EXPECT_EQ(layout.soundFormats, formats);
        EXPECT_TRUE(layout.buttonDepths.empty());
        EXPECT_TRUE(layout.stopFrames.empty());
        ASSERT_EQ(layout.bitmapSizes.size(), slides.size());
        for (const QSize& size : layout.bitmapSizes)
            EXPECT_EQ(size, QSize(320, 240));
        EXPECT_EQ(*progress, (std::vector<int> { int(slides.size()), int(seconds.size()), 2 }));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
        EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    }
}

// The shapes of a photo list: one photo gets the stop and play buttons and a movie that stops
// at its end; a photo in another format than JPEG goes in as JPEG, one that fits the stage as it
// is; a photo that cannot be read is reported and its slide shows no picture.
TEST_F(FlashMakerTest, PhotoListEdges)
{
    struct Case {
        const char* name;
        QStringList photos; // "!" marks a photo that is not a picture
        QStringList commented;
        std::vector<int> frames; // slides with a picture
        std::vector<QSize> bitmaps; // buttons first
        int buttons;
        int tail; // frames after the last slide
        int reported;
    };
    const Case cases[] = {
        { "one photo", { "solo.jpg" }, { "solo" }, { 56 }, { { 32, 32 }, { 32, 32 }, { 320, 240 } }, 2, 2,
            0 },
        { "second without comment", { "a.jpg", "b.jpg" }, { "a" }, { 56, 40 }, { { 320, 240 }, { 320, 240 } },
            0, 0, 0 },
        { "small and png", { "small.jpg", "pic.png" }, {}, { 40, 40 }, { { 160, 120 }, { 320, 240 } }, 0, 0,
            0 },
        { "unreadable", { "broken!.jpg", "c.jpg" }, { "broken!" }, { 40 }, { { 320, 240 } }, 0, 0, 1 },
    };
    forgetMp3Encoder(); // the WAV comments go in as they are
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        std::vector<IFileInfoPtr> photos, comments;
        for (QString name : c.photos) {
            const bool broken = name.contains('!');
            name.remove('!');
            const QString path = dir + "/" + name;
            photos.push_back(broken ? comment(path, "not a picture")
                                    : photo(path, name.startsWith("small") ? 160 : 640,
                                        name.startsWith("small") ? 120 : 480));
        }
        for (QString name : c.commented)
            comments.push_back(commentFile(name.remove('!'), 2.0, tafWav));
        const QString target = dir + "/" + QString(c.name).replace(' ', '-') + ".swf";
        auto made = listMaker(photos, comments, target);
        made->prepare();
        made->save();
        const MovieLayout layout = layoutOf(readStrictly(target));
        EXPECT_EQ(slideLengths(layout, c.tail), c.frames);
        EXPECT_EQ(layout.bitmapSizes, c.bitmaps);
        EXPECT_EQ(layout.buttonDepths, (c.buttons ? std::vector<int> { 2, 3 } : std::vector<int> {}));
        EXPECT_EQ(layout.stopFrames, c.tail ? std::vector<int> { layout.frames - 1 } : std::vector<int> {});
        EXPECT_EQ(int(reports.size()), c.reported) << reports.join("|").toStdString();
        if (c.reported) {
            EXPECT_EQ(reports.value(0), "Error loading jpeg image" + photos[0]->FullName());
        }
        EXPECT_EQ(layout.soundStarts.size(), c.commented.size());
    }
}

// A failure part way (a photo that cannot be shrunk, a comment in no format the program knows)
// is raised, and neither the shrunk photos nor the converted sounds made before it stay behind.
TEST_F(FlashMakerTest, FailureLeavesNoTemporaries)
{
    for (const bool fromList : { false, true }) {
        SCOPED_TRACE(fromList ? "photo list" : "sounds");
        QStringList madeMeanwhile;
        const auto noteWorkingFiles = [&](UploadProgressMessageType, int) {
            madeMeanwhile << leftovers();
            return true;
        };
        const QString target = dir + (fromList ? "/failed-list.swf" : "/failed.swf");
        std::unique_ptr<PlainFlashMaker> made;
        if (fromList) {
            made = listMaker({ photo(dir + "/l1.jpg", 640, 480), photo(dir + "/l2.jpg", 640, 480) },
                { commentFile("l1", 1.0, tafAdpcm), comment(dir + "/l2.wav", "RIFF but no sound") }, target);
        } else {
            const auto good = sound("first", 1.0, tafAdpcm, { "first.jpg" });
            const auto bad = sound("second", -1, tafWav, {});
            auto attachment = std::make_unique<SoundImageAttachment>();
            attachment->addImage(comment(dir + "/broken.jpg", "not a picture at all"));
            bad->setAttachment(std::move(attachment));
            made = maker({ good, bad }, target);
        }
        made->setOnProgress(noteWorkingFiles);
        EXPECT_ANY_THROW(fromList ? made->prepare() : made->prepareNew());
        EXPECT_FALSE(madeMeanwhile.filter(QRegularExpression("^image.*\\.jpg$")).isEmpty())
            << madeMeanwhile.join(", ").toStdString();
        EXPECT_FALSE(madeMeanwhile.filter(QRegularExpression("^wavconv.*\\.wav$")).isEmpty())
            << madeMeanwhile.join(", ").toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(target) && QFileInfo(target).size() > 0);
    }
}

// The pictures of a movie as stored, their orientation marks not applied: a movie player shows
// them as they are stored.
std::vector<QSize> storedBitmapSizes(const SwfMovie& movie)
{
    std::vector<QSize> sizes;
    for (const auto& frame : movie.frames)
        for (const auto& e : frame.events)
            if (e.kind == SwfEvent::Define)
                if (const auto* bitmap = std::get_if<SwfBitmap>(e.character.get())) {
                    QBuffer buffer;
                    buffer.setData(bitmap->jpeg);
                    buffer.open(QIODevice::ReadOnly);
                    QImageReader reader(&buffer, "jpeg");
                    reader.setAutoTransform(false);
                    sizes.push_back(reader.read().size());
                }
    return sizes;
}

// A camera photo stored on its side with an orientation mark is shown upright: the stage takes
// its upright shape, and its slide is turned upright whether or not it fits the stage; a photo
// that fits and stands upright as stored goes in as it is.
TEST_F(FlashMakerTest, TurnedPhotosStandUpright)
{
    const auto turned = [&](const QString& name, int w, int h) {
        writeBytes(
            dir + "/" + name, jpeg_fixtures::jpegWithOrientation(jpeg_fixtures::markedCorner(w, h), 6));
        return FileInfo::create(dir + "/" + name);
    };
    {
        SCOPED_TRACE("stage");
        auto s = SoundTrack::create(TGlob(), nullptr, nullptr, false);
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(turned("portrait.jpg", 400, 300));
        s->setAttachment(std::move(attachment));
        const QString target = dir + "/portrait.swf";
        auto made = maker({ s }, target, 800, 800);
        made->prepareNew();
        made->save();
        EXPECT_EQ(made->getDimensions(), QSize(300, 400));
        const SwfMovie movie = readStrictly(target);
        EXPECT_EQ(movie.stage.xMax, 300 * 20);
        EXPECT_EQ(movie.stage.yMax, 400 * 20);
        // The stop and play buttons first, then the slide.
        EXPECT_EQ(storedBitmapSizes(movie).at(2), QSize(300, 400));
    }
    {
        SCOPED_TRACE("photo list");
        const IFileInfoPtr upright = photo(dir + "/upright.jpg", 200, 150);
        const QString target = dir + "/turned-list.swf";
        auto made
            = listMaker({ turned("fits.jpg", 200, 150), turned("large.jpg", 400, 300), upright }, {}, target);
        made->prepare();
        made->save();
        EXPECT_EQ(storedBitmapSizes(readStrictly(target)),
            (std::vector<QSize> { { 150, 200 }, { 180, 240 }, { 200, 150 } }));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

} // namespace

namespace {

// The first channel's tone in Hz of a 16-bit PCM WAV file, from its zero crossings; 0 when the
// file has no tone.
double toneOfWav(const std::string& file)
{
    const testing_support::Bytes bytes = testing_support::readFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t fmt = text.find("fmt "), data = text.find("data");
    if (fmt == std::string::npos || data == std::string::npos || data + 8 > bytes.size())
        return 0;
    const auto le = [&](std::size_t at, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= std::uint32_t(bytes[at + i]) << (8 * i);
        return v;
    };
    const int channels = int(le(fmt + 10, 2));
    const double rate = le(fmt + 12, 4);
    std::vector<std::int16_t> first;
    for (std::size_t at = data + 8; at + 2 * channels <= bytes.size(); at += 2 * channels)
        first.push_back(std::int16_t(le(at, 2)));
    // A crossing is counted once the wave has gone well past zero, so the decoder's near-silent
    // ends count for nothing; the time runs from the first crossing to the last.
    std::vector<std::size_t> crossings;
    int side = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const int now = first[i] > 1000 ? 1 : first[i] < -1000 ? -1 : side;
        if (side != 0 && now != side)
            crossings.push_back(i);
        side = now;
    }
    if (crossings.size() < 3)
        return 0;
    return (crossings.size() - 1) / 2.0 / (double(crossings.back() - crossings.front()) / rate);
}

} // namespace

// MP3 comments at 22,050 Hz (with an ID3v2 tag and the encoder's Info frame), 48 kHz and
// 16 kHz: each sound the movie holds, decoded by FFmpeg, is as long as its comment and has its
// pitch; neither the tag nor the Info frame reaches the movie's sound data.
TEST_F(FlashMakerTest, Mp3CommentsKeepTheirLengthAndPitchAtEveryRate)
{
    struct Case {
        const char* name;
        int rate;
        double seconds;
        bool tagged; // an ID3v2 tag and an Info frame
    } cases[] = {
        { "tagged", 22050, 2.0, true },
        { "high", 48000, 2.04, false },
        { "low", 16000, 1.5, false },
    };
    std::vector<ISoundTrackPtr> sounds;
    std::vector<double> seconds;
    for (const Case& c : cases) {
        const std::string mp3 = (dir + "/" + c.name + ".mp3").toStdString();
        std::vector<std::string> args = { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=" + std::to_string(c.rate)
                + ":duration=" + std::to_string(c.seconds),
            "-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k" };
        if (c.tagged)
            args.insert(args.end(), { "-id3v2_version", "3", "-metadata", "title=Tagged comment" });
        else
            args.insert(args.end(), { "-id3v2_version", "0", "-write_xing", "0" });
        args.push_back(mp3);
        const auto made = testing_support::runProgram(args, std::chrono::seconds(60));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const testing_support::Bytes bytes = testing_support::readFileBytes(mp3);
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_EQ(text.rfind("ID3", 0) == 0 && text.find("Info") != std::string::npos, c.tagged) << c.name;
        const auto probed = testing_support::ffprobe(mp3);
        ASSERT_TRUE(probed);
        seconds.push_back(QString::fromStdString(probed->formatValue("duration")).toDouble());
        ISoundTrackPtr sound
            = SoundTrack::createFromFile(FileInfo::create(QString::fromStdString(mp3)), nullptr);
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(photo(dir + "/" + c.name + ".jpg", 640, 480));
        sound->setAttachment(std::move(attachment));
        sounds.push_back(sound);
    }
    const QString target = dir + "/rates.swf";
    auto made = maker(sounds, target);
    made->prepareNew();
    made->save();

    const std::vector<double> lengths = expectFfmpegReads(target, seconds);
    ASSERT_EQ(lengths.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_NEAR(toneOfWav(target.toStdString() + "." + std::to_string(k) + ".wav"), 440.0, 5.0);
    }
    std::vector<QByteArray> data;
    for (const auto& frame : readStrictly(target).frames)
        for (const auto& e : frame.events)
            if (e.kind == SwfEvent::Define)
                if (const auto* sound = std::get_if<SwfSound>(e.character.get()))
                    data.push_back(sound->data);
    ASSERT_EQ(data.size(), std::size(cases));
    EXPECT_FALSE(data[0].contains("ID3")) << "the tag reached the sound";
    EXPECT_FALSE(data[0].contains("Info")) << "the Info frame reached the sound";
    EXPECT_TRUE(!data[0].isEmpty() && std::uint8_t(data[0][0]) == 0xFF) << "the sound starts with a frame";
}
