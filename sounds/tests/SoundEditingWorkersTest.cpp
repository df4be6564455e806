/*
 * Checks the sample arithmetic, file handling and tick counts of the mixer, compressor and merger,
 * and the wait for write access they share. Tests write small WAV files with computed samples, run
 * a worker with runToEnd and compare the result with values worked out here. For the compressor
 * the fake component is told beforehand which result and tags to give, and its recorded calls are
 * read afterwards. The last test uses no worker run: it holds a file open, first idle and then
 * growing, and times the wait against it.
 */
#include "sounds/tests/EditingWorkerFixtures.h"

#include "sounds/ISoundStore.h"
#include "sounds/SoundTrackCompressor.h"
#include "sounds/SoundTrackMerger.h"
#include "sounds/SoundTrackMixer.h"
#include "sounds/WavEditor.h"

#include "common/EInOutError.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <thread>

// The editing workers over the fake recorder component, registered in the test's private
// registry: mixing (which needs the component only for WMA and MP3 sounds) and the compressor's
// handling of a conversion that fails.

using namespace tellora;
using namespace editing_fixtures;

namespace {

// Gives samples from -30000 to 30000 that step by the stride and wrap at 60001. With start 3 and
// stride 7919 the first two are -29997 and -22078. Start and stride must not be negative, and
// start + i * stride has to fit in an int, as the largest use here does with about 157 million.
std::vector<std::int16_t> ramp(std::size_t count, int start, int stride)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>((start + static_cast<int>(i) * stride) % 60001 - 30000);
    return samples;
}

// The mix as the sound editing promises it, computed here on its own.
std::int16_t mixed(std::int16_t main, std::int16_t dub, double level1, double level2)
{
    // The sum is kept in double and clamped before the cast, because casting a value outside the
    // 16-bit range is undefined. For example 30000 * 1.0 + 32767 * 0.4 = 43106.8 becomes 32767.
    const double value = main * level1 + dub * level2;
    if (value > 32767.0)
        return 32767;
    if (value < -32768.0)
        return -32768;
    return static_cast<std::int16_t>(std::nearbyint(value)); // halves to the even neighbour
}

using SoundEditingWorkers = SoundEditingTest;

} // namespace

TEST_F(SoundEditingWorkers, MixesTheSecondSoundOverTheFirstIntoTheTarget)
{
    struct Case {
        const char* name;
        double level1;
        double level2;
        bool loop;
    };
    for (const Case& c : { Case { "defaults, looping", 1.0, 0.4, true }, Case { "once", 1.0, 0.4, false },
             Case { "halves", 0.5, 0.5, true } }) {
        SCOPED_TRACE(c.name);
        // The first is 0.5 s; the second is shorter and not a whole number of blocks, so it
        // wraps inside a block. Large samples on both sides make the sum clamp.
        const auto first = ramp(11025, 3, 7919);
        auto second = ramp(1500, 11, 104729);
        // The first samples are set by hand to reach the edges. At levels 0.5 and 0.5, 1 and 4
        // give 2.5, which rounds to 2. At 1.0 and 0.4 the second pair passes the upper limit, and
        // the third, -32768 with -534 from the ramp, gives -32981.6 and clamps to -32768.
        second[0] = 4;
        second[1] = 32767;
        auto main = first;
        main[0] = 1;
        main[1] = 30000;
        main[2] = -32768;
        const fs::path a = write("first.wav", recorderWav(main));
        const fs::path b = write("second.wav", recorderWav(second));
        const Bytes aBefore = testing_support::readFileBytes(a);
        const Bytes bBefore = testing_support::readFileBytes(b);
        const ISoundTrackPtr sound1 = soundOn(a);
        const ISoundTrackPtr sound2 = soundOn(b);

        SoundTrackMixer mixer(sound1, sound2, fileInfo(folder / "mixed.wav"));
        // The defaults are read before the setters below replace them.
        EXPECT_EQ(mixer.Level1(), 1.0);
        EXPECT_EQ(mixer.Level2(), 0.4);
        EXPECT_TRUE(mixer.Loop());
        EXPECT_EQ(mixer.calculateTicks(), 20) << "neither sound has a working WAV";
        mixer.setLevel1(c.level1);
        mixer.setLevel2(c.level2);
        mixer.setLoop(c.loop);
        ProgressLog log;
        ASSERT_TRUE(runToEnd(mixer, &log));
        EXPECT_EQ(mixer.ErrorMesssage(), "");

        const auto result = samplesOf(folder / "mixed.wav");
        // The loop indexes the result by the first sound's length, so a shorter result must end
        // the test here.
        ASSERT_EQ(result.size(), main.size()) << "the target keeps the first sound's length";
        for (std::size_t i = 0; i < main.size(); ++i) {
            // When looping, the index wraps every 1500 samples: seven full passes and 525 samples
            // of an eighth. Without looping, the samples from 1500 on are the first sound's alone;
            // level1 is 1.0 in that row, so main[i] is right with or without scaling.
            const bool dubbed = c.loop || i < second.size();
            const std::int16_t expected
                = dubbed ? mixed(main[i], second[i % second.size()], c.level1, c.level2) : main[i];
            ASSERT_EQ(result[i], expected) << "sample " << i;
        }
        EXPECT_EQ(testing_support::readFileBytes(a), aBefore);
        EXPECT_EQ(testing_support::readFileBytes(b), bBefore);
        // A PCM WAV sound is its own working WAV.
        EXPECT_TRUE(sound1->getOriginal() && sound1->getOriginal()->equals(fileInfo(a)));
        EXPECT_TRUE(sound2->getOriginal() && sound2->getOriginal()->equals(fileInfo(b)));
        // This mixer is built only to be asked for its ticks. The first run gave both sounds a
        // working WAV, which brings the count from 20 down to 10.
        EXPECT_EQ(SoundTrackMixer(sound1, sound2, fileInfo(folder / "again.wav")).calculateTicks(), 10)
            << "both sounds have a working WAV now";
        if (c.loop) {
            EXPECT_GE(log.ticks(), 20) << "about 20 ticks over the whole first sound";
        }
        EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
    }
}

TEST_F(SoundEditingWorkers, ASoundTheEditingCannotTakeEndsTheRunWithItsReason)
{
    const fs::path good = write("good.wav", recorderWav(ramp(5000, 1, 3)));
    const fs::path eight = write("eight.wav", eightBitWav(5000));
    const Bytes goodBefore = testing_support::readFileBytes(good);
    const Bytes eightBefore = testing_support::readFileBytes(eight);
    struct Case {
        const char* name;
        fs::path first;
        fs::path second;
        QString error;
    };
    // The 8-bit file is tried in both places, since either sound can be the one refused. The
    // format message gives the bare file name, the missing file message the full path.
    const std::vector<Case> cases {
        { "an 8-bit second sound", good, eight, "Can not convert eight.wav. Audio format not supported" },
        { "an 8-bit first sound", eight, good, "Can not convert eight.wav. Audio format not supported" },
        { "a missing file", good, folder / "gone.wav",
            "File does not exist: " + QString::fromStdString((folder / "gone.wav").string()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundTrackMixer mixer(soundOn(c.first), soundOn(c.second), fileInfo(folder / "mixed.wav"));
        // True means only that the worker ended; why it ended is in the error message checked
        // next.
        ASSERT_TRUE(runToEnd(mixer, nullptr));
        EXPECT_EQ(mixer.ErrorMesssage(), c.error);
        // No target may be left behind, not even a partly written one.
        EXPECT_FALSE(fs::exists(folder / "mixed.wav"));
        EXPECT_EQ(testing_support::readFileBytes(good), goodBefore);
        EXPECT_EQ(testing_support::readFileBytes(eight), eightBefore);
    }
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
}

TEST_F(SoundEditingWorkers, TheCompressorReplacesTheStoredFileOnlyWithASuccessfulConversion)
{
    // The fake encodes by copying, so WAV bytes can stand in a .wma file and the result can be
    // compared byte for byte with the mix.
    const Bytes stored = recorderWav(ramp(3000, 5, 17)); // what the fake "encoded" before
    const Bytes mixedWav = recorderWav(ramp(8000, 2, 31));
    struct Case {
        const char* name;
        HRESULT wav2wma;
        bool replaced;
    };
    for (const Case& c :
        { Case { "the conversion succeeds", S_OK, true }, Case { "the component refuses", E_FAIL, false } }) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the successful one replaces it.
        const fs::path note = write("note.wma", stored);
        const fs::path wav = write("mixed.wav", mixedWav);
        const ISoundTrackPtr sound = soundOn(note);
        fake()->setWmaTags(u"Ada", u"Greetings", u"", 0, GUID {}, false);
        fake()->setResult("wav2wma", c.wav2wma);
        // The fake serves both cases, so calls made before this run, those of the previous case
        // included, must not count below.
        fake()->clearCalls();

        SoundTrackCompressor compressor(sound, fileInfo(wav));
        ProgressLog log;
        ASSERT_TRUE(runToEnd(compressor, &log));
        // The same single progress message is expected whether or not the conversion succeeds.
        EXPECT_EQ(log.messages, (std::vector<std::pair<int, int>> { { 99, 1 } }));
        if (c.replaced) {
            EXPECT_EQ(compressor.ErrorMessage(), "");
            EXPECT_EQ(testing_support::readFileBytes(note), mixedWav) << "the fake encodes by copying";
            // Exactly one write of tags is expected, and front() on an empty list would be
            // undefined, so this has to be an ASSERT.
            ASSERT_EQ(fake()->callsOf("writeWmaTags").size(), 1u);
            const auto tags = fake()->callsOf("writeWmaTags").front().args;
            EXPECT_EQ(tags.at(0), note.string());
            EXPECT_EQ(tags.at(2), "Greetings") << "the sound's own tags go into the new file";
            EXPECT_TRUE(sound->getOriginal() && sound->getOriginal()->equals(fileInfo(wav)));
        } else {
            EXPECT_TRUE(compressor.ErrorMessage().contains("could not be converted"))
                << compressor.ErrorMessage().toStdString();
            EXPECT_EQ(testing_support::readFileBytes(note), stored)
                << "the stored file is byte for byte as it was";
            EXPECT_TRUE(fake()->callsOf("writeWmaTags").empty());
            EXPECT_EQ(sound->getOriginal(), nullptr) << "the working WAV still matches the stored file";
        }
        EXPECT_EQ(testing_support::readFileBytes(wav), mixedWav);
        EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();
    }
}

TEST_F(SoundEditingWorkers, TheMergersTicksFollowTheNumberOfFiles)
{
    const fs::path a = write("a.wav", recorderWav(ramp(100, 1, 1)));
    for (int files : { 1, 2, 3 }) {
        QList<IFileInfoPtr> list;
        for (int i = 0; i < files; ++i)
            list << fileInfo(a);
        // The count goes by list entries, not by distinct files: the same file once, twice and
        // three times gives 15, 25 and 35.
        EXPECT_EQ(SoundTrackMerger(soundOn(a), list, nullptr).calculateTicks(), 10 * files + 5);
    }
}

TEST_F(SoundEditingWorkers, MergingIntoATargetOfItsOwnLeavesTheSoundsFileAlone)
{
    const auto first = ramp(3000, 1, 13);
    const auto second = ramp(2000, 7, 29);
    const fs::path a = write("a.wav", recorderWav(first));
    const fs::path b = write("b.wav", recorderWav(second));
    {
        // A sound object of its own writes the tags and is gone before the merge, so the sound
        // under test can know them only from the file.
        const ISoundTrackPtr tagging = soundOn(a);
        tagging->setTitle("Joined");
        tagging->setAuthor("Ada");
        tagging->getStore()->saveHeader(tagging, false);
    }
    // Taken after the tagging, which itself changes a.wav; a copy from before it would not match
    // at the end.
    const Bytes aBefore = testing_support::readFileBytes(a);
    const Bytes bBefore = testing_support::readFileBytes(b);
    const ISoundTrackPtr sound = soundOn(a); // reads its tags from the file

    const fs::path joined = folder / "joined.wav";
    SoundTrackMerger merger(sound, { fileInfo(a), fileInfo(b) }, fileInfo(joined));
    ASSERT_TRUE(runToEnd(merger, nullptr));
    ASSERT_EQ(merger.ErrorMesssage(), "");

    auto expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(samplesOf(joined), expected);
    WavEditor target(fileInfo(joined));
    // The header has to be read before Tags() can give what the file holds.
    target.readHeader();
    EXPECT_EQ(target.Tags().Title, "Joined") << "the sound's tags go into the target";
    EXPECT_EQ(target.Tags().Speaker, "Ada");
    EXPECT_EQ(testing_support::readFileBytes(a), aBefore)
        << "the sound's own file is neither copied over nor deleted";
    EXPECT_EQ(testing_support::readFileBytes(b), bBefore);
    // The sound still refers to a.wav and has not been moved over to the joined file.
    EXPECT_TRUE(sound->getClassification()->equals(fileInfo(a)));
}

namespace {

// The workers' wait for write access, reached from a test.
class WriteAccessProbe : public SoundEditingWorker {
public:
    using SoundEditingWorker::waitUntilWritable;

protected:
    // Nothing is run as a worker here: the tests call only the wait, which the using declaration
    // makes public.
    void Execute() override { }
};

} // namespace

TEST_F(SoundEditingWorkers, WaitingForWriteAccessGivesUpOnlyOnAFileThatStoppedGrowing)
{
    // The workers' own pace (100 ms, a look at the length every 50 tries) five times faster.
    const WriteAccessWait wait { 20, 50 };
    // 20 ms times 50 tries is 1000 ms, against 5000 ms at the workers' own pace.
    const auto lengthCheck = std::chrono::milliseconds(wait.tryIntervalMs * wait.triesPerLengthCheck);
    const fs::path path = write("encoded.wma", Bytes {});
    const IFileInfoPtr file = fileInfo(path);
    WriteAccessProbe::waitUntilWritable(file, wait); // nobody holds it

    // How long the tries up to one look at the length take here, the looks at who holds the
    // file included.
    std::chrono::steady_clock::duration gaveUpAfter {};
    {
        // Held and not growing: given up on at the first look at the length.
        QFile holder(QString::fromStdString(path.string()));
        // Append mode keeps the file's content and lets the writer below lengthen it step by step.
        ASSERT_TRUE(holder.open(QIODevice::WriteOnly | QIODevice::Append));
        const auto start = std::chrono::steady_clock::now();
        try {
            WriteAccessProbe::waitUntilWritable(file, wait);
            ADD_FAILURE() << "a held file was taken as free";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.message(), "File can not be opened for write access.");
        }
        // Measured while the holder still has the file open, so the time is that of giving up and
        // not of a release. It can exceed one second, because the looks at the holders take time
        // as well.
        gaveUpAfter = std::chrono::steady_clock::now() - start;
        EXPECT_GE(gaveUpAfter, lengthCheck) << "given up on before looking at the length";
    }

    // Held while it grows for longer than one look at the length, then let go: waited for.
    std::atomic<bool> released = false;
    std::thread writer([&] {
        QFile holder(QString::fromStdString(path.string()));
        // If the file can't be opened, released stays false and the check after the wait fails.
        if (!holder.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // Twice the measured time, not a fixed one, so that on a slow machine too the file goes on
        // growing past the first look at its length.
        const auto until = std::chrono::steady_clock::now() + gaveUpAfter * 2;
        while (std::chrono::steady_clock::now() < until) {
            holder.write("x", 1);
            // Without the flush the bytes could stay in QFile's buffer, and the length on disk
            // would seem to stand still.
            holder.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(wait.tryIntervalMs));
        }
        // Set while the holder is still open; it closes when the lambda ends. Whoever finds the
        // file free therefore finds this already true.
        released = true;
    });
    // Gives the thread 40 ms to open the file, so that the wait below meets a held file and not a
    // free one.
    std::this_thread::sleep_for(std::chrono::milliseconds(wait.tryIntervalMs * 2));
    // The macro catches what the wait throws. An exception leaving the test here would destroy a
    // thread not yet joined, which ends the whole process.
    EXPECT_NO_THROW(WriteAccessProbe::waitUntilWritable(file, wait));
    EXPECT_TRUE(released) << "it returned while the file was still held";
    writer.join();
}
