/*
 * Checks how the mixer adds a dub to a microphone stream: levels and clamping, missing dub, buffer
 * sizes that don't match, odd byte counts, end of stream, blocking and accepted formats. Dub words
 * pushed into the second input wait in the mixer until a microphone buffer comes, and each
 * microphone buffer gives an output buffer of its own length. Because pushes run on the test's
 * thread, dub must go in before the microphone buffer it belongs to and must fit the mixer's
 * reserve; the test that overfills it pushes from another thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "DubTestSink.h"
#include "dub/KAudioMixer.h"
#include "platform/media/testing/FilterHarness.h"
#include "platform/media/testing/PushSource.h"

using namespace zavrec;
using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {

using dub_testing::Bytes;
using dub_testing::toWords;
using dub_testing::Words;

Bytes toBytes(const Words& w)
{
    Bytes out(w.size() * 2);
    std::memcpy(out.data(), w.data(), out.size());
    return out;
}

// The mixer between the harness's microphone source and collector, with a second push source
// on "Audio In" for the dub; both sources are pushed from the test's thread.
struct MixerRig {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function, which GoogleTest
    // does not allow in a constructor.
    MixerRig()
    {
        EXPECT_EQ(KAudioMixer::CreateInstance(mixer), S_OK);
        EXPECT_EQ(harness.attach(mixer, type, { 4, 65536 }), S_OK);
        EXPECT_EQ(harness.graph().addFilter(dub, "Dub"), S_OK);
        EXPECT_EQ(harness.graph().connect(dub->output(), mixer->secondInput(), &type), S_OK);
        EXPECT_EQ(harness.run(), S_OK);
    }

    HRESULT pushDub(const Words& w) { return dub->push(toBytes(w), -1, -1); }
    HRESULT pushMic(const Words& w) { return harness.pushPcm16(w); }
    Words mixed() { return toWords(harness.output().allBytes()); }

    // Declared before the dub source, whose initializer reads it: members are initialized in the
    // order of declaration.
    const MediaType type = MediaType::pcm(44100, 2, 16);
    std::shared_ptr<KAudioMixer> mixer;
    FilterHarness harness;
    std::shared_ptr<PushSource> dub = std::make_shared<PushSource>(type, PoolProperties { 4, 65536 });
};

// The rig is a base of its own so that a test can also build one directly, as the level table does
// for each case.
class MixerFixture : public ::testing::Test, public MixerRig { };

struct LevelCase {
    std::int16_t mic;
    std::int16_t dub;
    double mainLevel;
    double secondLevel;
    std::int16_t expected;
};

} // namespace

TEST(KAudioMixerTest, MixesBothInputsAtTheirLevelsClampedAndCutTowardZero)
{
    // The sum is limited only at the end: 30000 + 30000 gives 32767. The fraction is dropped
    // toward zero on both sides: 1000 + 2001 * 0.5 = 2000.5 becomes 2000, and -2000.5 becomes
    // -2000, not -2001.
    const std::vector<LevelCase> cases {
        { 1000, 2000, 1.0, 0.5, 2000 },
        { 1000, 2000, 1.0, 0.0, 1000 },
        { 1000, 2000, 2.0, 1.0, 4000 },
        { 30000, 30000, 1.0, 1.0, 32767 },
        { -30000, -30000, 1.0, 1.0, -32768 },
        { 1000, 2001, 1.0, 0.5, 2000 },
        { -1000, -2001, 1.0, 0.5, -2000 },
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mic) + " + " + std::to_string(c.dub) + " at "
            + std::to_string(c.mainLevel) + "/" + std::to_string(c.secondLevel));
        // A fresh rig for each case, so that neither dub left over nor output collected from one
        // case reaches the next.
        MixerRig f;
        f.mixer->setMainInputLevel(c.mainLevel);
        f.mixer->setSecondInputLevel(c.secondLevel);
        // One dub buffer covers two microphone buffers, so the second of them must go on reading
        // where the first stopped.
        ASSERT_EQ(f.pushDub(Words(2200, c.dub)), S_OK);
        ASSERT_EQ(f.pushMic(Words(1100, c.mic)), S_OK);
        ASSERT_EQ(f.pushMic(Words(1100, c.mic)), S_OK);
        EXPECT_EQ(f.mixed(), Words(2200, c.expected));
    }
}

TEST_F(MixerFixture, AStalledDubNeitherHoldsNorDropsTheMicrophone)
{
    mixer->setSecondInputLevel(0.5);
    // Some dub arrives, then none: the microphone goes on, mixed with silence where the dub
    // is missing.
    ASSERT_EQ(pushDub(Words(500, 2000)), S_OK);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(pushMic(Words(1000, 1000)), S_OK);
    Words expected(20000, 1000);
    // The 500 dub words at half level add 1000 to the first 500 words. The other 19500 keep the
    // microphone's value.
    std::fill_n(expected.begin(), 500, 2000);
    EXPECT_EQ(mixed(), expected);
    EXPECT_EQ(harness.output().sampleCount(), 20u);
}

TEST_F(MixerFixture, TheDubRunsOnWithoutGapsAcrossBufferSizes)
{
    struct Sizes {
        std::size_t dub;
        std::size_t mic;
    };
    mixer->setSecondInputLevel(1.0);
    Words ramp(40000);
    // Neighbouring words differ, so a lost or repeated word shows at its index. The wrap at 20000
    // keeps the values in 16 bits and the sum, at most 20099, below the clamp.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i % 20000);
    std::size_t dubAt = 0;
    std::size_t micAt = 0;
    for (const Sizes s :
        { Sizes { 2200, 1100 }, Sizes { 1100, 1100 }, Sizes { 500, 1700 }, Sizes { 1700, 500 } }) {
        SCOPED_TRACE(std::to_string(s.dub) + " dub words against " + std::to_string(s.mic));
        for (int round = 0; round < 6; ++round) {
            // Enough dub for the next microphone buffer, never more than the mixer keeps.
            while (dubAt < micAt + s.mic) {
                ASSERT_EQ(pushDub(Words(ramp.begin() + dubAt, ramp.begin() + dubAt + s.dub)), S_OK);
                dubAt += s.dub;
            }
            ASSERT_EQ(pushMic(Words(s.mic, 100)), S_OK);
            micAt += s.mic;
        }
    }
    const Words out = mixed();
    // The output is as long as the microphone's input, 6 * (1100 + 1100 + 1700 + 500) = 26400
    // words. Dub that is still waiting does not lengthen it.
    ASSERT_EQ(out.size(), micAt);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 100 + ramp[i]) << "word " << i;
}

TEST_F(MixerFixture, OddLengthsMixWholeWordsOnly)
{
    mixer->setSecondInputLevel(1.0);
    Bytes dubBytes = toBytes(Words(10, 5));
    dubBytes.push_back(0x7F); // a stray byte, dropped
    ASSERT_EQ(dub->push(dubBytes, -1, -1), S_OK);
    // Were the stray byte kept, each word of this buffer would be put together from halves of two
    // words and not read as 7.
    ASSERT_EQ(pushDub(Words(10, 7)), S_OK);

    Bytes micBytes = toBytes(Words(15, 100));
    // The microphone's odd byte has no word to be mixed in, but it must come out as it went in, so
    // the buffer keeps its length.
    micBytes.push_back(0x33);
    ASSERT_EQ(harness.push(micBytes), S_OK);
    const Bytes out = harness.output().allBytes();
    ASSERT_EQ(out.size(), micBytes.size());
    EXPECT_EQ(out.back(), 0x33);
    Words expected(10, 105);
    expected.insert(expected.end(), 5, 107);
    EXPECT_EQ(toWords(out), expected);
}

TEST_F(MixerFixture, AfterTheDubEndsTheMicrophonePassesUnchangedUntilANewSegment)
{
    mixer->setMainInputLevel(2.0);
    mixer->setSecondInputLevel(1.0);
    ASSERT_EQ(pushDub(Words(1000, 5)), S_OK);
    ASSERT_EQ(dub->pushEndOfStream(), S_OK);
    ASSERT_EQ(pushMic(Words(1000, 300)), S_OK);
    // Neither level applies after the end of the dub: the main level of 2.0 would give 600, and
    // the 1000 dub words still waiting are not added.
    EXPECT_EQ(mixed(), Words(1000, 300));

    ASSERT_EQ(mixer->secondInput().newSegment(0, -1, 1.0), S_OK);
    ASSERT_EQ(pushMic(Words(1000, 300)), S_OK);
    const Words out = mixed();
    // The new segment turns mixing on again and finds the dub words from before the end still
    // there: 300 * 2.0 + 5 * 1.0 = 605.
    EXPECT_EQ(Words(out.begin() + 1000, out.end()), Words(1000, 605));
}

TEST_F(MixerFixture, ADubInputWaitingForRoomIsReleasedByTheMicrophoneAndByStop)
{
    // The reserve is counted in bytes, and a word is two of them. The first push fills it exactly
    // and returns, so the second has to wait.
    const std::size_t reserveWords = KAudioMixer::kSecondInputReserve / 2;
    ASSERT_EQ(pushDub(Words(reserveWords, 1)), S_OK);
    auto waiting = std::async(std::launch::async, [&] { return pushDub(Words(reserveWords, 2)); });
    ASSERT_TRUE(mixer->waitForBlockedSecondInput(5s));
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);

    // Nothing the microphone side does waits for the dub side.
    auto level = std::async(std::launch::async, [&] { mixer->setSecondInputLevel(1.0); });
    ASSERT_EQ(level.wait_for(5s), std::future_status::ready);
    // Reading half the reserve is enough to release a waiting push of a whole reserve, so the wait
    // is not for room for the complete buffer.
    ASSERT_EQ(pushMic(Words(reserveWords / 2, 0)), S_OK);
    EXPECT_EQ(mixed(), Words(reserveWords / 2, 1));
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), S_OK);

    auto blocked = std::async(std::launch::async, [&] { return pushDub(Words(reserveWords, 3)); });
    ASSERT_TRUE(mixer->waitForBlockedSecondInput(5s));
    ASSERT_EQ(harness.stop(), S_OK);
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    // S_FALSE tells the dub's source that the stream stopped and its buffer was not taken in the
    // normal way, without reporting an error.
    EXPECT_EQ(blocked.get(), S_FALSE);
}

TEST(KAudioMixerTest, BothInputsTakeOnly44100Hz16BitPcm)
{
    KAudioMixer mixer;
    struct TypeCase {
        MediaType type;
        bool accepted;
    };
    // Mono passes as well as stereo, but the rate and the sample width must match exactly, since
    // the mixer adds words without converting them.
    const std::vector<TypeCase> cases {
        { MediaType::pcm(44100, 2, 16), true },
        { MediaType::pcm(44100, 1, 16), true },
        { MediaType::pcm(22050, 2, 16), false },
        { MediaType::pcm(44100, 2, 8), false },
        { MediaType::stream(STREAM_SUBTYPE_WAVE), false },
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type.describe());
        EXPECT_EQ(mixer.input().checkMediaType(c.type) == S_OK, c.accepted);
        EXPECT_EQ(mixer.secondInput().checkMediaType(c.type) == S_OK, c.accepted);
    }
    EXPECT_EQ(mixer.pinCount(), 3u);
    EXPECT_EQ(mixer.pin(2)->name(), "Audio In");
}
