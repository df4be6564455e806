/*
 * Drives the sound store, the format manager and the recorder client with real audio files and
 * compares what comes back with what went in. The fixture generates one short tone on disk, and
 * the cases convert it, record from it or try to tag it. Results are checked from outside, by
 * probing the written file, reading its header through a new track or comparing raw bytes, so
 * state held in memory cannot stand in for data on disk. Errors arrive through a listener that
 * collects them in the fixture. The managers are process-wide singletons, so each case installs
 * its listener and dialogs first and releases them all at the end.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/FormatMgr.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/WavEditor.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Tags, bext blocks and conversions of real files through the real recorder component
// (libzav-rec.so, registered by zavregsvr in this process's private registry); ffprobe judges
// what was written.

using namespace tellora;
namespace fs = std::filesystem;

namespace {

constexpr double kToneSeconds = 2.0;

// ffprobe delivers the duration as text. std::stod throws when the text does not start with a
// number, and gtest then counts the case as failed.
double secondsOf(const testing_support::ProbeResult& probe)
{
    return std::stod(probe.formatValue("duration"));
}

class SoundFilesEndToEnd : public ::testing::Test {
protected:
    // Registration comes first because nothing else works without the component. A failed ASSERT
    // here makes gtest skip the test body but still run TearDown, which therefore must not rely on
    // anything set below.
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        // The listener captures this, so it must be removed before the fixture dies; TearDown does
        // that.
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back(msg);
            levels.push_back(level);
        });
        dir = testing_support::TestEnvironment::makeScratchDir("e2e");
        tone = dir / "tone.wav";
        testing_support::writePcmWav(
            tone, 22050, 1, testing_support::sineSamples(440.0, 22050, kToneSeconds, 9000.0));
    }

    void TearDown() override
    {
        // Reports still posted to the messenger belong to this case, not to the next one.
        QCoreApplication::processEvents();
        // The singletons go while the error listener is still attached, so a report raised during
        // their release still lands in this fixture's vectors.
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    // Only names a path in the scratch folder. The file need not exist, and most callers pass the
    // result as a destination still to be written.
    IFileInfoPtr fileIn(const std::string& name) const
    {
        return FileInfo::create(QString::fromStdString((dir / name).string()));
    }
    IFileInfoPtr toneFile() const { return FileInfo::create(QString::fromStdString(tone.string())); }

    // A sound on file in a plain store, its header not read yet.
    static ISoundTrackPtr soundOn(const IFileInfoPtr& file)
    {
        return SoundTrackFactory::byName("SoundTrackFactory")->newSoundTrack(TGlob {}, file, nullptr);
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    // Filled together with levels by the listener: levels[i] belongs to reports[i].
    std::vector<QString> reports;
    std::vector<int> levels;
    fs::path dir;
    // The PCM source of the conversions, and the sound handed to the recorder as its capture file.
    fs::path tone;
};

} // namespace

// Encodes the tone, writes tags into the encoded file and reads them back through a second track.
// The duration is measured before and after tagging, so damage done by the header writer can be
// told from damage done by the encoder.
TEST_F(SoundFilesEndToEnd, WmaAndMp3SoundsKeepTheirTagsThroughTheStore)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const QUuid skin("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    struct Case {
        const char* name;
        TAudioFormat format;
        const char* codec;
        // Both sounds are marked private before saving. Only the WMA is expected to come back
        // private; the MP3 reads back as not private.
        bool keepsPrivacy;
    };
    for (const Case& c :
        { Case { "note.wma", tafWma, "wmav2", true }, Case { "note.mp3", tafMp3, "mp3", false } }) {
        SCOPED_TRACE(c.name);
        const IFileInfoPtr file = fileIn(c.name);
        ASSERT_TRUE(formats->convertWav(toneFile(), file, c.format));
        // Complete as soon as convertWav returned.
        const auto encoded = testing_support::ffprobe(file->FullName().toStdString());
        ASSERT_TRUE(encoded && encoded->stream("audio"));
        EXPECT_EQ(encoded->stream("audio")->at("codec_name"), c.codec);
        EXPECT_NEAR(secondsOf(*encoded), kToneSeconds, 0.15);

        const ISoundTrackPtr sound = soundOn(file);
        sound->setTitle("Greetings");
        sound->setAuthor("Ada");
        // The braces hold a time mark inside the text. The full transcript must return with it,
        // while the text-only form drops it: "Hello {1.5sec}there" becomes "Hello there".
        sound->setTranscript("Hello {1.5sec}there");
        sound->setSkinId(skin);
        sound->setPrivate(true);
        sound->getStore()->saveHeader(sound, false);

        const auto tagged = testing_support::ffprobe(file->FullName().toStdString());
        ASSERT_TRUE(tagged);
        EXPECT_EQ(tagged->formatValue("TAG:title"), "Greetings");
        EXPECT_EQ(tagged->formatValue("TAG:artist"), "Ada");
        EXPECT_NEAR(secondsOf(*tagged), kToneSeconds, 0.15) << "the tags left the sound as it was";

        // A second track on the same path has none of the values set above, so whatever it returns
        // was read from the file.
        const ISoundTrackPtr reread = soundOn(FileInfo::create(file->FullName()));
        ASSERT_TRUE(reread->getImplementation()->loadHeaderInfo());
        EXPECT_EQ(reread->getTitle(), "Greetings");
        EXPECT_EQ(reread->getAuthor(), "Ada");
        EXPECT_EQ(reread->getTranscript(), "Hello {1.5sec}there");
        EXPECT_EQ(reread->getTranscriptTextOnly(), "Hello there");
        EXPECT_EQ(reread->getSkinId(), skin);
        EXPECT_EQ(reread->isPrivate(), c.keepsPrivacy);
        EXPECT_NEAR(reread->getDuration(), kToneSeconds, 0.15);
    }
    // Reports may still be waiting in the event queue; without this call the check below could
    // pass too early.
    QCoreApplication::processEvents();
    // reports.front() is evaluated only when the expectation fails, that is when the vector has an
    // element.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
}

TEST_F(SoundFilesEndToEnd, AnUnreadableWmaLeavesTheSoundUnloadedSoNoSaveOverwritesItsTags)
{
    const IFileInfoPtr wma = fileIn("broken.wma");
    // 4000 equal bytes make a file that exists and can be opened but holds no sound, so the
    // failure comes from its content and not from a missing path.
    testing_support::writeFileBytes(dir / "broken.wma", testing_support::Bytes(4000, 0x5a));
    const ISoundTrackPtr sound = soundOn(wma);
    sound->setTitle("Kept");
    EXPECT_FALSE(sound->getImplementation()->loadHeaderInfo());
    EXPECT_EQ(sound->getTitle(), "Kept");
    EXPECT_FALSE(sound->getImplementation()->isHeaderLoaded());
}

TEST_F(SoundFilesEndToEnd, WavRecordingGetsItsBextTagsAndKeepsItsSamples)
{
    // Set before the recorder client is requested, so the capture source is already in place when
    // the client starts. The last argument makes setenv replace an earlier value.
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", tone.c_str(), 1), 0);
    TCoVoiceRecorder* client = SoundMgr::getInstance().getRecorder();
    ASSERT_NE(client, nullptr);
    std::vector<TRecorderState> states;
    client->setOnStateChanged([&](QObject*, TRecorderState state) { states.push_back(state); });
    const IFileInfoPtr wav = fileIn("take.wav");
    RecordingOptions options;
    client->prepareToRecord(wav, options, false);
    // The empty() test must come first, since back() on an empty vector is undefined. Later waits
    // can drop it because rsPaused is already in the list.
    ASSERT_TRUE(
        testing_support::processEventsUntil([&] { return !states.empty() && states.back() == rsPaused; }));
    ASSERT_EQ(client->resume(), S_OK);
    // Recording runs on until the position reaches one second, which is what the duration check of
    // at least 1.0 further down relies on.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return client->getPosition() >= 1.0; }));
    ASSERT_EQ(client->stop(), S_OK);
    // stop() returning S_OK does not yet mean the file is finished; it may be read only once this
    // state has arrived.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return states.back() == rsWavWritten; }));

    WavEditor before(wav);
    before.readHeader();
    // Holds the whole file, headers included, so that offsets in the comparison below are file
    // offsets.
    const auto samplesBefore = testing_support::readFileBytes(dir / "take.wav");

    const ISoundTrackPtr sound = soundOn(wav);
    ASSERT_TRUE(sound->getImplementation()->loadHeaderInfo());
    EXPECT_EQ(sound->getFormatInfo(), (SoundFormatInfo { 1, 1, 22050, 16 }));
    // WavEditor counts in units of 100 ns, so 10,000,000 of them make one second.
    EXPECT_NEAR(sound->getDuration(), static_cast<double>(before.Duration()) / 1e7, 1e-6);
    EXPECT_GE(sound->getDuration(), 1.0);
    EXPECT_EQ(sound->getTitle(), "");

    const QUuid skin = QUuid::createUuid();
    sound->setTitle("Recorded here");
    sound->setAuthor("Bea");
    sound->setPrivate(true);
    sound->setSkinId(skin);
    sound->getStore()->saveHeader(sound, false);
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();

    WavEditor after(wav);
    after.readHeader();
    EXPECT_EQ(after.Tags().Title, "Recorded here");
    EXPECT_EQ(after.Tags().Speaker, "Bea");
    EXPECT_TRUE(after.Tags().Privat);
    EXPECT_EQ(after.Tags().SkinId, skin);
    EXPECT_EQ(after.Duration(), before.Duration());
    const auto samplesAfter = testing_support::readFileBytes(dir / "take.wav");
    // Has to be fatal: the loop below indexes both buffers with the size of one.
    ASSERT_EQ(samplesAfter.size(), samplesBefore.size()) << "the chunk was rewritten in place";
    // Only the bext chunk's bytes changed; the format and the samples behind it did not.
    std::size_t firstDifference = 0;
    std::size_t lastDifference = 0;
    for (std::size_t i = 0; i < samplesAfter.size(); ++i) {
        if (samplesAfter[i] != samplesBefore[i]) {
            // Zero stands for no difference found yet. If nothing had changed, firstDifference
            // would stay 0 and the check after the loop would fail as well.
            if (!firstDifference)
                firstDifference = i;
            lastDifference = i;
        }
    }
    EXPECT_GT(firstDifference, 12u);
    // 12 bytes of RIFF header, 8 bytes of chunk id and size, then 802 bytes of chunk content: the
    // last changed byte must lie below offset 822.
    EXPECT_LT(lastDifference, 12u + 8u + 802u);
    const auto probe = testing_support::ffprobe(wav->FullName().toStdString());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "pcm_s16le");
}

// The generated tone has no bext chunk to hold tags. Saving must then report an error through the
// listener instead of throwing, and must leave the file byte for byte the same.
TEST_F(SoundFilesEndToEnd, WavWithoutBextReportsTheFailureAndStaysAsItWas)
{
    const auto bytes = testing_support::readFileBytes(tone);
    const ISoundTrackPtr sound = soundOn(toneFile());
    sound->setTitle("No room");
    sound->setDuration(kToneSeconds);
    sound->getStore()->saveHeader(sound, false);
    // Fatal because the next lines read element 0 of both vectors.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(levels[0], 2);
    EXPECT_TRUE(reports[0].startsWith("Error saving header")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("cannot carry a title, a speaker or a skin")) << reports[0].toStdString();
    EXPECT_EQ(testing_support::readFileBytes(tone), bytes);

    // Into a copy: the failed copy is not left behind and the sound keeps its file.
    reports.clear();
    sound->getHeaderEditor()->writeHeaderInfo(sound, fileIn("copy.wav"));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "copy.wav"));
    EXPECT_TRUE(sound->getClassification()->equals(toneFile()));
    EXPECT_EQ(testing_support::readFileBytes(tone), bytes);
}

TEST_F(SoundFilesEndToEnd, DestinationWavIsWrittenAsAdpcm)
{
    const auto formats = std::dynamic_pointer_cast<FormatMgr>(FormatMgr::getInstance());
    const ISoundTrackPtr sound = soundOn(fileIn("note.wav"));
    // The tone is the source of the conversion, while the track's own file, note.wav, is the
    // destination and does not exist yet.
    sound->setOriginal(toneFile());
    formats->writeDestinationFile(sound, nullptr);
    // The conversion may still be running when writeDestinationFile returns, so the file must not
    // be probed before this wait succeeds.
    ASSERT_TRUE(formats->waitForPendingConversion());
    const auto probe = testing_support::ffprobe((dir / "note.wav").string());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "adpcm_ms");
    EXPECT_NEAR(secondsOf(*probe), kToneSeconds, 0.1);

    // The ADPCM sound's PCM copy is complete when asPcm returns.
    sound->setOriginal(nullptr);
    // With the original removed, note.wav itself is what asPcm has to decode. The track was
    // created before that file was written, so its format is stated here.
    formats->initializeFormatInfo(sound, tafAdpcm);
    const IFileInfoPtr pcm = formats->asPcm(sound);
    ASSERT_NE(pcm, nullptr);
    EXPECT_TRUE(pcm->Name().startsWith("wavconv"));
    const auto decoded = testing_support::ffprobe(pcm->FullName().toStdString());
    ASSERT_TRUE(decoded && decoded->stream("audio"));
    EXPECT_EQ(decoded->stream("audio")->at("codec_name"), "pcm_s16le");
    EXPECT_NEAR(secondsOf(*decoded), kToneSeconds, 0.1);
    // Depth 0 means that each hourglass shown was also taken away again.
    EXPECT_EQ(dialogs->waitCursorDepth, 0);
}

TEST_F(SoundFilesEndToEnd, PcmCopyOfAWmaSoundIsWholeWhenAsPcmReturns)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const IFileInfoPtr wma = fileIn("talk.wma");
    ASSERT_TRUE(formats->convertWav(toneFile(), wma, tafWma));
    const ISoundTrackPtr sound = soundOn(wma);
    const IFileInfoPtr pcm = formats->asPcm(sound);
    ASSERT_NE(pcm, nullptr);
    EXPECT_TRUE(pcm->Name().startsWith("wavconv"));
    // The decoded copy must be a separate file, not the WMA handed back.
    EXPECT_FALSE(pcm->equals(wma));
    const auto probe = testing_support::ffprobe(pcm->FullName().toStdString());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "pcm_s16le");
    EXPECT_NEAR(secondsOf(*probe), kToneSeconds, 0.15);
    // convertWav and asPcm together showed the hourglass once.
    EXPECT_EQ(dialogs->waitCursors, 1);
    EXPECT_EQ(dialogs->waitCursorDepth, 0);

    // A source the component cannot convert gives no file and leaves none behind.
    const ISoundTrackPtr broken = soundOn(fileIn("broken.wma"));
    // Written after the track was made, which works because creating a track does not read its
    // file.
    testing_support::writeFileBytes(dir / "broken.wma", testing_support::Bytes(4000, 0x5a));
    EXPECT_EQ(formats->asPcm(broken), nullptr);
    EXPECT_FALSE(formats->convertWav(fileIn("broken.wma"), fileIn("never.wma"), tafWma));
    EXPECT_FALSE(fs::exists(dir / "never.wma"));
}

TEST_F(SoundFilesEndToEnd, EditingWorkersConvertOnTheirOwnThreads)
{
    // The editing workers find the client made on the main thread.
    ASSERT_NE(SoundMgr::getInstance().getRecorder(), nullptr);
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const IFileInfoPtr wma = fileIn("worker.wma");
    IFileInfoPtr pcm;
    bool converted = false;
    // Atomic because the worker sets it while the main thread polls it. The plain variables
    // converted and pcm are read only after join().
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        converted = formats->convertWav(toneFile(), wma, tafWma);
        pcm = formats->asPcm(soundOn(wma));
        finished = true;
    });
    // The main thread goes on serving events meanwhile, the hourglass among them.
    const bool ended = testing_support::processEventsUntil([&] { return finished.load(); }, 60000);
    // Joined before any ASSERT: a fatal check returns from the function, and destroying a thread
    // that is still joinable ends the process.
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(converted);
    ASSERT_NE(pcm, nullptr);
    const auto probe = testing_support::ffprobe(pcm->FullName().toStdString());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_NEAR(secondsOf(*probe), kToneSeconds, 0.15);
    // Hourglass calls posted by the worker may still be queued; they must run before the counters
    // are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->waitCursors, 1);
    EXPECT_EQ(dialogs->waitCursorDepth, 0);
    EXPECT_TRUE(reports.empty());
}
