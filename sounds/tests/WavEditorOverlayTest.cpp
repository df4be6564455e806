/*
 * Checks the in-place mix that WavEditor::overlay makes of a dub into a main file. The fixture
 * gives a test a scratch directory and a helper that writes 16-bit PCM files there; a test then
 * runs overlay on a temporary editor and reads the main file back from disk, so the stored result
 * is compared, not the editor's state. Expected values come from hand-worked sums, the return
 * value or exception, counted ticks, and a sox mix of the same two files.
 */
#include <gtest/gtest.h>

#include "common/OzException.h"
#include "sounds/WavEditor.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/ExternalProgram.h"

#include <cstdlib>

// Mixing a second WAV file into a file's samples in place: the arithmetic, loops, dubs that end
// early or claim too much, and agreement with sox.

using namespace tellora;
using namespace wav_fixtures;
using testing_support::RiffBuilder;

namespace {

using Samples = std::vector<std::int16_t>;

class WavEditorOverlayTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this initialiser asks for a scratch
    // directory once per test.
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("overlay");

    // Loops below reuse names such as main.wav, so a pass relies on this write replacing the file
    // that the previous pass mixed into.
    fs::path wav(const std::string& name, const Samples& samples, std::uint32_t rate = 22050,
        std::uint16_t channels = 1)
    {
        const fs::path file = dir / name;
        testing_support::writePcmWav(file, rate, channels, samples);
        return file;
    }
};

TEST_F(WavEditorOverlayTest, MixedSamplesAreClampedAndRoundedToEven)
{
    struct Case {
        double level1;
        double level2;
        Samples main;
        Samples dub;
        Samples mixed;
    };
    // A result is main * level1 + dub * level2. In the first case 30000 + 0.4 * 10000 = 34000 is
    // clamped to 32767, and 1 + 0.4 * 4 = 2.6 becomes 3. The second case is made of ties: 0.5 + 2
    // = 2.5 gives 2, 1.5 + 2 = 3.5 gives 4 and 0 + 0.5 gives 0, where rounding halves away from
    // zero would give 3, 4 and 1.
    const std::vector<Case> cases = {
        { 1.0, 0.4, { 30000, -1000, -30000, 1, 3 }, { 10000, 5, -10000, 4, 4 },
            { 32767, -998, -32768, 3, 5 } },
        { 0.5, 0.5, { 1, 3, -1, -3, 0 }, { 4, 4, -4, -4, 1 }, { 2, 4, -2, -4, 0 } },
    };
    for (const Case& c : cases) {
        const fs::path main = wav("main.wav", c.main), dub = wav("dub.wav", c.dub);
        ASSERT_TRUE(WavEditor(fileInfo(main)).overlay(fileInfo(dub), c.level1, c.level2, false, nullptr));
        EXPECT_EQ(samplesOf(main), c.mixed) << c.level1 << "/" << c.level2;
    }

    // A 44100 Hz stereo dub into a 22050 Hz mono file: the first channel of every second frame.
    const fs::path main = wav("main.wav", { 100, 200, 300 });
    // The dub advances 4 samples for one main sample, 2 for the channels times 2 for the rate:
    // samples 0, 4 and 8 hold 10, 12 and 14. A 99 in a sum would mean that the second channel was
    // used.
    const fs::path dub = wav("stereo.wav", { 10, 99, 11, 99, 12, 99, 13, 99, 14, 99, 15, 99 }, 44100, 2);
    ASSERT_TRUE(WavEditor(fileInfo(main)).overlay(fileInfo(dub), 1.0, 1.0, false, nullptr));
    EXPECT_EQ(samplesOf(main), (Samples { 110, 212, 314 }));
}

TEST_F(WavEditorOverlayTest, ShortDubIsMixedOnceOrLooped)
{
    const Samples main(10 * 22050, 1000);
    Samples dub(2 * 22050);
    // The ramp of 1 to 1000 makes a slip of one sample visible, and 1000 + 1000 stays far from the
    // clamp.
    for (std::size_t i = 0; i < dub.size(); ++i)
        dub[i] = static_cast<std::int16_t>(i % 1000 + 1);
    // The dub's data is followed by a chunk that is not sound and must not be mixed in.
    const fs::path dubFile = writeFile(dir, "dub.wav",
        RiffBuilder()
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
            .chunk("data", bytesOf(dub))
            .chunk("LIST", Bytes(3000, 0x7F))
            .bytes());
    for (const bool loop : { false, true }) {
        const fs::path mainFile = wav(loop ? "looped.wav" : "once.wav", main);
        const Bytes before = testing_support::readFileBytes(mainFile);
        ASSERT_TRUE(WavEditor(fileInfo(mainFile)).overlay(fileInfo(dubFile), 1.0, 1.0, loop, nullptr));
        const Samples mixed = samplesOf(mainFile);
        ASSERT_EQ(mixed.size(), main.size());
        for (std::size_t i = 0; i < mixed.size(); ++i) {
            // Sample 44100 is the first one past the two-second dub: looped it is 1000 + dub[0] =
            // 1001, mixed once it stays 1000.
            const int expected = i < dub.size() || loop ? 1000 + dub[i % dub.size()] : 1000;
            if (mixed[i] != expected) {
                ADD_FAILURE() << (loop ? "looped" : "once") << ": sample " << i << " is " << mixed[i]
                              << ", not " << expected;
                // A slipped mix would differ at nearly all of the 220500 samples, so the first
                // difference is enough.
                break;
            }
        }
        EXPECT_EQ(testing_support::readFileBytes(mainFile).size(), before.size());
    }
}

TEST_F(WavEditorOverlayTest, DubClaimingMoreThanItHoldsEndsTheMix)
{
    Bytes dubBytes = testing_support::pcmWav(22050, 1, Samples(300, 100));
    // These are the low three bytes of the little-endian size; the top byte stays 0, so the claim
    // is 0x00FFFFF0 = 16777200 bytes against the 600 present.
    dubBytes[40] = 0xF0; // the data chunk claims far more than the file holds
    dubBytes[41] = 0xFF;
    dubBytes[42] = 0xFF;
    const fs::path dub = writeFile(dir, "liar.wav", dubBytes);
    for (const bool loop : { false, true }) {
        const fs::path main = wav("main.wav", Samples(1000, 0));
        ASSERT_TRUE(WavEditor(fileInfo(main)).overlay(fileInfo(dub), 1.0, 0.5, loop, nullptr));
        const Samples mixed = samplesOf(main);
        // Sample 299 meets the dub's last real sample, 100 * 0.5 = 50. From 300 on the mix either
        // stops or starts the dub again, so the end of the real data decides, not the claimed
        // size.
        EXPECT_EQ(mixed[299], 50);
        EXPECT_EQ(mixed[300], loop ? 50 : 0);
        EXPECT_EQ(mixed.back(), loop ? 50 : 0);
    }
}

TEST_F(WavEditorOverlayTest, NothingToMixOrNoWayToMix)
{
    const fs::path empty = writeFile(dir, "empty.wav", testing_support::pcmWav(22050, 1, {}));
    const fs::path some = wav("some.wav", Samples(100, 9));
    const Bytes before = testing_support::readFileBytes(some);
    // An empty side is answered with false, also when looping is asked for and the dub has nothing
    // to repeat. Formats that cannot be combined throw instead.
    EXPECT_FALSE(WavEditor(fileInfo(empty)).overlay(fileInfo(some), 1.0, 0.4, true, nullptr));
    EXPECT_FALSE(WavEditor(fileInfo(some)).overlay(fileInfo(empty), 1.0, 0.4, true, nullptr));

    // A 22050 Hz dub into an 11025 Hz file, 8-bit samples: not in the table of conversions.
    const fs::path slow = wav("mono11.wav", Samples(100, 9), 11025);
    const fs::path eight = writeFile(dir, "eight.wav",
        RiffBuilder()
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 8))
            .chunk("data", Bytes(100, 128))
            .bytes());
    const std::vector<std::pair<fs::path, fs::path>> cases = { { slow, some }, { some, eight } };
    for (const auto& [target, dub] : cases) {
        try {
            WavEditor(fileInfo(target)).overlay(fileInfo(dub), 1.0, 0.4, false, nullptr);
            ADD_FAILURE() << dub << " into " << target;
        } catch (const OzException& e) {
            EXPECT_EQ(e.message(), "Can not run dubb operation with this combination of audio files.");
        }
    }
    // This file was the target of both the empty dub and the 8-bit one, so neither refusal may
    // have changed a byte of it.
    EXPECT_EQ(testing_support::readFileBytes(some), before);
}

TEST_F(WavEditorOverlayTest, AboutTwentyTicksAndNoneLostOnTinyFiles)
{
    struct Case {
        std::size_t mainSamples;
        int minTicks;
        int maxTicks;
    };
    // The looped dub restarts about 107 times over 220500 samples, yet the ticks must stay near
    // 20: they follow the main file's progress, not the passes of the dub.
    for (const Case& c : std::vector<Case> { { 10 * 22050, 19, 21 }, { 5, 1, 1 }, { 1, 1, 1 } }) {
        const fs::path main = wav("main.wav", Samples(c.mainSamples, 10));
        const fs::path dub = wav("dub.wav", Samples(2048, 20));
        TickCounter counter;
        ASSERT_TRUE(WavEditor(fileInfo(main)).overlay(fileInfo(dub), 1.0, 1.0, true, &counter));
        // Ticks that wait in the event queue are delivered here, before the count is read.
        QCoreApplication::processEvents();
        EXPECT_GE(counter.ticks, c.minTicks) << c.mainSamples;
        EXPECT_LE(counter.ticks, c.maxTicks) << c.mainSamples;
        EXPECT_EQ(samplesOf(main), Samples(c.mainSamples, 30));
    }
}

TEST_F(WavEditorOverlayTest, AgreesWithSoxMixingWithinOneStep)
{
    // The loudest possible sum is 20000 + 0.4 * (16000 + 1000) = 26800, so clamping plays no part
    // in the comparison.
    const Samples a = testing_support::sineSamples(330, 22050, 1.5, 20000);
    Samples b = testing_support::sineSamples(523, 22050, 1.5, 16000);
    for (std::size_t i = 0; i < b.size(); ++i) // some noise, so that fractions are everywhere
        b[i] = static_cast<std::int16_t>(b[i] + static_cast<int>(i * 7919 % 2001) - 1000);
    const fs::path mainFile = wav("a.wav", a), dubFile = wav("b.wav", b);
    const fs::path soxOut = dir / "sox.wav";
    // -D turns off sox's dither, which would add random differences, and the explicit -v levels
    // replace the scaling it applies by default when mixing. It must run before overlay, which
    // overwrites one of its inputs.
    const auto sox = testing_support::runProgram({ "sox", "-D", "-m", "-v", "1.0", mainFile.string(), "-v",
        "0.4", dubFile.string(), soxOut.string() });
    ASSERT_EQ(sox.exitCode, 0) << sox.err;

    ASSERT_TRUE(WavEditor(fileInfo(mainFile)).overlay(fileInfo(dubFile), 1.0, 0.4, false, nullptr));
    const Samples ours = samplesOf(mainFile), theirs = samplesOf(soxOut);
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, 1);
}

} // namespace
