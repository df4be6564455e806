/*
 * Runs the merger, the compressor and the mixer on real sound files and checks the results on
 * disk. The fixture registers the recorder component and makes tones and titled WMA sounds; each
 * test builds a worker on them, drives it with runToEnd and then reads its error message.
 * Durations, codecs and tags come from ffprobe, while files that must not change are compared byte
 * for byte with a copy read before the run. The tests also follow the sound's working WAV, which
 * getOriginal() gives, and the files left behind in workingFiles().
 */
#include "sounds/tests/EditingWorkerFixtures.h"

#include "sounds/FormatMgr.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundTrackCompressor.h"
#include "sounds/SoundTrackMerger.h"
#include "sounds/SoundTrackMixer.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/RealRecorder.h"

// The editing workers through the real recorder component (libzav-rec.so, registered by
// zavregsvr in this process's private registry); ffprobe judges the files they write.

using namespace tellora;
using namespace editing_fixtures;

namespace {

// Every tone is made at this rate; the frame length and the expected number of merge ticks are
// worked out from it.
constexpr std::uint32_t kRate = 22050;
// One WMA frame at 22050 Hz.
constexpr double kFrameSeconds = 1024.0 / kRate;

// Gives -1 when ffprobe can't be run or fails, a value no expected duration comes near, so the
// caller's comparison fails instead of this helper.
double secondsOf(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file.string());
    return probe && probe->exitCode == 0 ? std::stod(probe->formatValue("duration")) : -1.0;
}

// An empty result means either that ffprobe gave no answer or that the file has no title.
std::string titleOf(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file.string());
    return probe ? probe->formatValue("TAG:title") : std::string();
}

class SoundEditingEndToEnd : public SoundEditingTest {
protected:
    void SetUp() override
    {
        SoundEditingTest::SetUp();
        // Each test needs the real component for its conversions. A fatal failure in SetUp makes
        // gtest skip the test body, so no test runs on without it.
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
    }

    // A tone of the given length as a recorder WAV.
    fs::path toneWav(const std::string& name, double seconds, double frequency)
    {
        return write(name, recorderWav(testing_support::sineSamples(frequency, kRate, seconds, 8000.0)));
    }

    // A WMA sound of the given length, titled, as the program stores one.
    ISoundTrackPtr wmaSound(const std::string& name, double seconds)
    {
        // The tone exists only to feed the encoder and is removed after the conversion, which
        // leaves the WMA file alone under this name.
        const fs::path wav = toneWav(name + ".src.wav", seconds, 330.0);
        const fs::path wma = folder / name;
        EXPECT_TRUE(FormatMgr::getInstance()->convertWav(fileInfo(wav), fileInfo(wma), tafWma));
        fs::remove(wav);
        const ISoundTrackPtr sound = soundOn(wma);
        sound->setTitle("Greetings");
        sound->setAuthor("Ada");
        // The tags set above are only in the object until this writes them to the file. The title
        // is then checked with ffprobe, which can't see the object.
        sound->getStore()->saveHeader(sound, false);
        EXPECT_EQ(titleOf(wma), "Greetings");
        return soundOn(wma); // a fresh sound that reads its header from the file
    }
};

} // namespace

TEST_F(SoundEditingEndToEnd, MergesAWmaSoundWithAPcmWavIntoAWmaOfBothLengths)
{
    const ISoundTrackPtr sound = wmaSound("voice.wma", 3.0);
    const fs::path other = toneWav("other.wav", 2.0, 660.0);
    const fs::path voice = folder / "voice.wma";

    // With a null target the joined sound replaces the sound's own file, so voice.wma is both a
    // source and the result.
    SoundTrackMerger merger(sound, { fileInfo(voice), fileInfo(other) }, nullptr);
    // Ten ticks for each of the two files and five more.
    EXPECT_EQ(merger.calculateTicks(), 25);
    ProgressLog log;
    ASSERT_TRUE(runToEnd(merger, &log));
    ASSERT_EQ(merger.ErrorMesssage(), "");

    // An encoded file can end only on a frame boundary, hence the tolerance of one frame, 1024 /
    // 22050 or about 0.046 s.
    EXPECT_NEAR(secondsOf(voice), 5.0, kFrameSeconds);
    EXPECT_EQ(titleOf(voice), "Greetings") << "the sound's title is written into the joined file";
    EXPECT_EQ(sound->getTitle(), "Greetings");
    EXPECT_NEAR(sound->getDuration(), 5.0, kFrameSeconds) << "the header was read again";
    ASSERT_NE(sound->getOriginal(), nullptr);
    EXPECT_NEAR(secondsOf(sound->getOriginal()->FullName().toStdString()), 5.0, kFrameSeconds)
        << "the joined WAV is the sound's working copy";

    // 5 and 5 for the two PCM copies, a tick per ten blocks of the appended samples, 5, the long
    // phase, 5 after the conversion.
    const int appendedBlocks = (2 * kRate * 2 + 2047) / 2048;
    // Two seconds of 16-bit mono are 2 * 22050 * 2 = 88200 bytes, rounded up to 44 blocks of 2048.
    // The loop adds a tick for blocks 0, 10, 20, 30 and 40, so with the four fives the ticks come
    // to the 25 calculated above, the message of the long phase left aside.
    std::vector<std::pair<int, int>> expected { { 0, 5 }, { 0, 5 } };
    for (int block = 0; block < appendedBlocks; block += 10)
        expected.emplace_back(0, 1);
    expected.insert(expected.end(), { { 0, 5 }, { 99, 1 }, { 0, 5 } });
    EXPECT_EQ(log.messages, expected);
    EXPECT_EQ(workingFiles(), QStringList { sound->getOriginal()->Name() })
        << "only the working copy is kept";
}

TEST_F(SoundEditingEndToEnd, MergingInThePrependOrderLeavesTheOtherSoundsFileAlone)
{
    const ISoundTrackPtr sound = wmaSound("voice.wma", 3.0);
    const fs::path other = toneWav("other.wav", 2.0, 660.0);
    const Bytes otherBefore = testing_support::readFileBytes(other);

    // The list gives the order of the samples, while the first argument decides whose file is
    // replaced. Here the two differ: other.wav comes first, yet voice.wma must receive the result.
    SoundTrackMerger merger(sound, { fileInfo(other), fileInfo(folder / "voice.wma") }, nullptr);
    ASSERT_TRUE(runToEnd(merger, nullptr));
    ASSERT_EQ(merger.ErrorMesssage(), "");
    EXPECT_EQ(testing_support::readFileBytes(other), otherBefore)
        << "the other sound's file is byte for byte as it was";
    EXPECT_NEAR(secondsOf(folder / "voice.wma"), 5.0, kFrameSeconds);
    EXPECT_EQ(titleOf(folder / "voice.wma"), "Greetings");
    ASSERT_NE(sound->getOriginal(), nullptr);
    // The first file in the list is already PCM, but the sound must not take it as its working
    // WAV, since it belongs to another sound.
    EXPECT_FALSE(sound->getOriginal()->equals(fileInfo(other)));
    // The other sound's samples come first.
    const auto joined = samplesOf(sound->getOriginal()->FullName().toStdString());
    const auto head = samplesOf(other);
    // std::equal below reads as many samples from the joined sound as the head has, so a shorter
    // one must stop the test here.
    ASSERT_GE(joined.size(), head.size());
    // The head can be compared exactly because it was PCM from the start; the part that follows
    // was decoded from WMA.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), joined.begin()));
}

TEST_F(SoundEditingEndToEnd, TheSamePcmFileTwiceHoldsItsSamplesTwice)
{
    const fs::path a = toneWav("a.wav", 1.0, 440.0);
    // Read before the merge, which overwrites a.wav: the file is both sources and the target at
    // once.
    const auto samples = samplesOf(a);
    const ISoundTrackPtr sound = soundOn(a);
    sound->setTitle("Twice");

    SoundTrackMerger merger(sound, { fileInfo(a), fileInfo(a) }, nullptr);
    ASSERT_TRUE(runToEnd(merger, nullptr));
    ASSERT_EQ(merger.ErrorMesssage(), "");
    auto expected = samples;
    expected.insert(expected.end(), samples.begin(), samples.end());
    EXPECT_EQ(samplesOf(a), expected);
    // PCM has no encoder frames to fill, so the tolerance can be far smaller than for WMA.
    EXPECT_NEAR(secondsOf(a), 2.0, 0.001);
}

TEST_F(SoundEditingEndToEnd, AnEightBitWavEndsTheMergeAndChangesNoFile)
{
    const ISoundTrackPtr sound = wmaSound("voice.wma", 3.0);
    const fs::path eight = write("eight.wav", eightBitWav(22050));
    const Bytes voiceBefore = testing_support::readFileBytes(folder / "voice.wma");
    const Bytes eightBefore = testing_support::readFileBytes(eight);

    SoundTrackMerger merger(sound, { fileInfo(folder / "voice.wma"), fileInfo(eight) }, nullptr);
    // runToEnd tells only that the worker came to its end. A refused file is reported through the
    // error message, so a failed merge still passes this line.
    ASSERT_TRUE(runToEnd(merger, nullptr));
    EXPECT_EQ(merger.ErrorMesssage(), "Can not convert eight.wav. Audio format not supported");
    EXPECT_EQ(testing_support::readFileBytes(folder / "voice.wma"), voiceBefore);
    EXPECT_EQ(testing_support::readFileBytes(eight), eightBefore);
    // After a failed merge the sound must have no working WAV, and none may be left on disk.
    EXPECT_EQ(sound->getOriginal(), nullptr);
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
}

TEST_F(SoundEditingEndToEnd, CompressingAMixedWavReplacesTheSoundsFileAndKeepsItsTags)
{
    const ISoundTrackPtr sound = wmaSound("voice.wma", 3.0);
    const fs::path mixed = toneWav("mixed.wav", 4.0, 500.0);

    SoundTrackCompressor compressor(sound, fileInfo(mixed));
    ASSERT_TRUE(runToEnd(compressor, nullptr));
    ASSERT_EQ(compressor.ErrorMessage(), "");
    const auto probe = testing_support::ffprobe((folder / "voice.wma").string());
    // The lines below dereference the probe and its audio stream, so a missing one has to end the
    // test.
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "wmav2");
    // The sound was 3 s long and the mix is 4 s, so the new length shows that the file was really
    // replaced.
    EXPECT_NEAR(secondsOf(folder / "voice.wma"), 4.0, kFrameSeconds);
    EXPECT_EQ(probe->formatValue("TAG:title"), "Greetings");
    EXPECT_EQ(probe->formatValue("TAG:artist"), "Ada");
    // The mixed WAV itself becomes the working WAV and is not copied, which is why workingFiles()
    // stays empty.
    EXPECT_TRUE(sound->getOriginal() && sound->getOriginal()->equals(fileInfo(mixed)));
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
}

TEST_F(SoundEditingEndToEnd, ACompressionThatRunsOutOfDiskLeavesTheSoundsFileAsItWas)
{
    const ISoundTrackPtr sound = wmaSound("voice.wma", 3.0);
    const fs::path mixed = toneWav("mixed.wav", 6.0, 500.0);
    const Bytes before = testing_support::readFileBytes(folder / "voice.wma");

    // The compressor is declared outside the inner block because its message is read later, while
    // the size limit ends with that block and can't disturb the checks.
    SoundTrackCompressor compressor(sound, fileInfo(mixed));
    {
        // Far less than six seconds of WMA.
        testing_support::FileSizeLimit disk(4096);
        ASSERT_TRUE(runToEnd(compressor, nullptr));
    }
    EXPECT_FALSE(compressor.ErrorMessage().isEmpty());
    EXPECT_EQ(testing_support::readFileBytes(folder / "voice.wma"), before) << "byte for byte as it was";
    EXPECT_EQ(titleOf(folder / "voice.wma"), "Greetings");
    // Had the sound taken the mixed WAV, its working WAV would hold 6 s while the stored file
    // still holds the old 3 s.
    EXPECT_EQ(sound->getOriginal(), nullptr);
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
}

TEST_F(SoundEditingEndToEnd, MixingAnAdpcmSoundDecodesItIntoAWorkingWav)
{
    const fs::path tone = toneWav("tone.wav", 2.0, 440.0);
    const fs::path adpcm = folder / "stored.wav";
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(fileInfo(tone), fileInfo(adpcm), tafAdpcm));
    const Bytes adpcmBefore = testing_support::readFileBytes(adpcm);
    const fs::path background = toneWav("background.wav", 0.5, 220.0);
    const ISoundTrackPtr sound1 = soundOn(adpcm);
    const ISoundTrackPtr sound2 = soundOn(background);

    SoundTrackMixer mixer(sound1, sound2, fileInfo(folder / "mixed.wav"));
    // Neither sound has a working WAV yet, so the mixer counts 20 ticks.
    EXPECT_EQ(mixer.calculateTicks(), 20);
    ASSERT_TRUE(runToEnd(mixer, nullptr));
    ASSERT_EQ(mixer.ErrorMesssage(), "");

    ASSERT_NE(sound1->getOriginal(), nullptr);
    // The background is PCM and serves as its own working WAV, so the only file made is the
    // decoded first sound.
    EXPECT_EQ(workingFiles(), QStringList { sound1->getOriginal()->Name() }) << "the ADPCM sound's PCM copy";
    const auto probe = testing_support::ffprobe((folder / "mixed.wav").string());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "pcm_s16le");
    // ADPCM is stored in whole blocks, so the decoded sound can be a little longer than the tone;
    // the exact sample count is compared with the decoded copy below.
    EXPECT_NEAR(secondsOf(folder / "mixed.wav"), 2.0, 0.1);
    EXPECT_EQ(testing_support::readFileBytes(adpcm), adpcmBefore);
    EXPECT_EQ(samplesOf(folder / "mixed.wav").size(),
        samplesOf(sound1->getOriginal()->FullName().toStdString()).size());
}

// On a busy machine the component lets go of a converted file a while after putting it in place
// (its thread is held up between the rename and the end, as a slow folder sync holds it): here the
// component holds each converted file 600 ms past its rename. Mixing or merging an ADPCM sound
// decodes it first and reads the decoded file; the conversion counts as done only once the file is
// let go of, so neither meets it in use.
TEST_F(SoundEditingEndToEnd, AnAdpcmSoundIsMixedAndMergedThoughItsDecodingLetsGoLate)
{
    const fs::path tone = toneWav("tone.wav", 2.0, 440.0);
    const fs::path background = toneWav("background.wav", 0.5, 220.0);
    ASSERT_EQ(::setenv("TELLORA_CONVERSION_HOLD_MS", "600", 1), 0);
    // Clears the variable on every way out, also when an ASSERT returns early; otherwise the hold
    // would carry over into later tests.
    struct Unset {
        ~Unset() { ::unsetenv("TELLORA_CONVERSION_HOLD_MS"); }
    } unset;

    // Each runs its worker to the end and gives its error message.
    struct Case {
        const char* what;
        std::function<QString(const ISoundTrackPtr&, const fs::path&)> run;
        double seconds; // of the decoded sound's working copy afterwards
    };
    // Mixing leaves the working copy as the decoded sound, 2.0 s. Merging makes the joined WAV the
    // working copy, so the background adds 0.5 s for 2.5 s.
    const Case cases[] = {
        { "mix",
            [&](const ISoundTrackPtr& sound, const fs::path&) {
                SoundTrackMixer mixer(sound, soundOn(background), fileInfo(folder / "mixed.wav"));
                // A run that doesn't end has no error message to give; this text makes the
                // comparison with an empty message fail.
                return runToEnd(mixer, nullptr) ? mixer.ErrorMesssage() : QStringLiteral("no end");
            },
            2.0 },
        { "merge",
            [&](const ISoundTrackPtr& sound, const fs::path& adpcm) {
                SoundTrackMerger merger(sound, { fileInfo(adpcm), fileInfo(background) }, nullptr);
                return runToEnd(merger, nullptr) ? merger.ErrorMesssage() : QStringLiteral("no end");
            },
            2.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an ADPCM file of its own, since the merge writes its result over the file
        // it is given.
        const fs::path adpcm = folder / (std::string(c.what) + ".wav");
        ASSERT_TRUE(FormatMgr::getInstance()->convertWav(fileInfo(tone), fileInfo(adpcm), tafAdpcm));
        const ISoundTrackPtr sound = soundOn(adpcm);
        EXPECT_EQ(c.run(sound, adpcm).toStdString(), "");
        ASSERT_NE(sound->getOriginal(), nullptr);
        EXPECT_NEAR(secondsOf(sound->getOriginal()->FullName().toStdString()), c.seconds, 0.1)
            << "the decoded sound's working copy";
    }
}
