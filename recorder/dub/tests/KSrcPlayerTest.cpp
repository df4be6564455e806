/*
 * Checks the player as an endless source: silence while it has no file, then the file converted to
 * 44100 Hz stereo, then empty buffers or the file again, depending on the loop setting. The player
 * runs in a graph with a sink that records its buffers, and the tests wait on the sink's contents,
 * not on time. With hold on, the sink keeps the buffers themselves, so the player's pool runs dry
 * and it stops at a known point; letting them go makes it run on. Stopping the graph rewinds the
 * file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "DubTestSink.h"
#include "dub/KSrcPlayer.h"
#include "platform/media/FilterGraph.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace zavrec;
using namespace media;
using namespace dub_testing;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kFileSamples = 22050; // 1 s at 22050 Hz

// Both the length and the content count: an empty buffer, as sent after the end of the file, is
// not silence.
bool isSilence(const Bytes& b)
{
    return b.size() == KSrcPlayer::kSilenceBytes
        && std::all_of(b.begin(), b.end(), [](auto v) { return v == 0; });
}

// The bytes of the file in what the player sent: the silence before the file and the empty
// buffers after it left out.
Bytes fileData(const std::vector<Bytes>& buffers)
{
    // Only leading silence is skipped. Silence after the first file data is kept in the result, so
    // a gap inside the file fails the comparison with the expected bytes.
    std::size_t i = 0;
    while (i < buffers.size() && (isSilence(buffers[i]) || buffers[i].empty()))
        ++i;
    Bytes out;
    for (; i < buffers.size(); ++i)
        out.insert(out.end(), buffers[i].begin(), buffers[i].end());
    return out;
}

std::size_t emptyCount(const std::vector<Bytes>& buffers)
{
    return std::count_if(buffers.begin(), buffers.end(), [](const Bytes& b) { return b.empty(); });
}

// A player on its own feeding a sink, in a graph without a clock; the dub file is a 22050 Hz
// mono WAV with no zero sample in it, so its data cannot be mistaken for silence.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testing_support::TestEnvironment::makeScratchDir("dub");
        file = dir / "dub.wav";
        std::vector<std::int16_t> samples(kFileSamples);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(1000 + (i % 700) * 3);
        testing_support::writePcmWav(file, 22050, 1, samples);
        for (std::int16_t s : samples)
            for (int k = 0; k < 4; ++k) {
                // Each mono sample becomes four words, low byte first: two frames for the doubled
                // rate with two channels each. The whole file makes 22050 * 8 = 176400 bytes.
                expected.push_back(static_cast<std::uint8_t>(s & 0xFF));
                expected.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }

        ASSERT_EQ(graph.setClock(nullptr), S_OK);
        ASSERT_EQ(KSrcPlayer::CreateInstance(player), S_OK);
        ASSERT_EQ(graph.addFilter(player, "Src Player"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
        ASSERT_EQ(graph.connect(player->output(), sink->input()), S_OK);
    }
    // Runs after a failed assertion as well, so the graph no longer streams when the fixture's
    // members are destroyed.
    void TearDown() override { graph.stop(); }

    std::u16string name(const std::filesystem::path& p) { return p.u16string(); }

    bool waitForFileBytes(std::size_t count)
    {
        // The sink calls this with its mutex locked, so the predicate may look only at the buffers
        // passed to it; calling a method of the sink that locks would deadlock.
        return sink->waitFor([&](const auto& b) { return fileData(b).size() >= count; }, 10s);
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    Bytes expected;
    FilterGraph graph;
    std::shared_ptr<KSrcPlayer> player;
    std::shared_ptr<DubTestSink> sink = std::make_shared<DubTestSink>();
};

} // namespace

TEST_F(PlayerFixture, SilenceFirstThenTheFileOnceThenEmptyBuffersWithoutEnd)
{
    // Set before the run so that the sink keeps the very first buffer too. Otherwise the player
    // could get buffers back and send any number of silent ones.
    sink->setHold(true);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitFor([](const auto& b) { return b.size() >= KSrcPlayer::kBufferCount; }, 5s));
    for (const Bytes& b : sink->buffers())
        EXPECT_TRUE(isSilence(b));

    ASSERT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    std::u16string current;
    EXPECT_EQ(player->GetCurFile(current, nullptr), S_OK);
    EXPECT_EQ(current, name(file));
    // Gives the held buffers back to the pool, and the waiting player goes on, now with the file.
    sink->setHold(false);

    // At least the expected number of bytes, since more could arrive before the test looks. The
    // exact comparison below then shows that the file was played just once.
    ASSERT_TRUE(waitForFileBytes(expected.size()));
    // The file has ended: the stream goes on with empty buffers and never ends.
    const std::size_t emptiesBefore = emptyCount(sink->buffers());
    ASSERT_TRUE(sink->waitFor([&](const auto& b) { return emptyCount(b) >= emptiesBefore + 3; }, 5s));
    EXPECT_EQ(fileData(sink->buffers()), expected);
    EXPECT_EQ(sink->endOfStreams(), 0);

    // Stopping rewinds: the next run plays the file from its start again.
    ASSERT_EQ(graph.stop(), S_OK);
    // After the stop, when no buffer of the first run can still arrive, and before the next run,
    // so that only its data is compared.
    sink->clear();
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(waitForFileBytes(expected.size()));
    const Bytes again = fileData(sink->buffers());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), again.begin()));
}

TEST_F(PlayerFixture, StoppingHalfWayStartsTheFileAgainFromItsBeginning)
{
    sink->setHold(true);
    ASSERT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitFor([](const auto& b) { return b.size() >= KSrcPlayer::kBufferCount; }, 5s));
    // Makes sure the stop really falls inside the file: the pool has at most 8 buffers of 17640
    // bytes, 141120 in all, and the file needs 176400.
    ASSERT_LT(fileData(sink->buffers()).size(), expected.size());
    ASSERT_EQ(graph.stop(), S_OK);

    // The buffers held from the first run must go back to the pool before the next one, or the
    // player would have none to fill.
    sink->setHold(false);
    sink->clear();
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(waitForFileBytes(expected.size()));
    const Bytes data = fileData(sink->buffers());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin()));
}

TEST_F(PlayerFixture, WithLoopOnTheFileStartsAgainAtItsEnd)
{
    player->setLoop(true);
    EXPECT_TRUE(player->getLoop());
    ASSERT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    // Three times the file, so that its end is passed at least twice.
    ASSERT_TRUE(waitForFileBytes(3 * expected.size()));
    ASSERT_EQ(graph.stop(), S_OK);

    const Bytes data = fileData(sink->buffers());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The rounds must follow each other without a gap: a single silent or lost byte at the end
        // of the file would shift the next round. The file ends on the value 2047 and starts on
        // 1000, so a start in the wrong place shows as well.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin() + round * expected.size()));
    }
}

TEST_F(PlayerFixture, AFileThatCannotBePlayedLeavesNoFileAndSilence)
{
    const auto notAudio = dir / "notes.wav";
    // Exists and can be read, but has no RIFF header, so it fails for its content where the other
    // name fails for being missing.
    testing_support::writeFileBytes(notAudio, Bytes(500, 'x'));
    for (const auto& bad : { dir / "missing.wav", notAudio }) {
        SCOPED_TRACE(bad.string());
        EXPECT_TRUE(failed(player->SetFileName(name(bad), nullptr)));
        // Filled beforehand to show that the call clears the string and does not just leave it
        // alone.
        std::u16string current = u"left over";
        EXPECT_EQ(player->GetCurFile(current, nullptr), S_OK);
        EXPECT_TRUE(current.empty());
        EXPECT_FALSE(player->isPlaying());
    }
    sink->setHold(true);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitFor([](const auto& b) { return b.size() >= KSrcPlayer::kBufferCount; }, 5s));
    for (const Bytes& b : sink->buffers())
        EXPECT_TRUE(isSilence(b));
}

TEST_F(PlayerFixture, FileNamesAreComparedWithTheirLetterCase)
{
    ASSERT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    // The same name again changes nothing.
    EXPECT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    // Still playing after the second call, so the same name neither closed the file nor failed.
    EXPECT_TRUE(player->isPlaying());
    // In other letters it names another file, which does not exist here.
    EXPECT_TRUE(failed(player->SetFileName(name(dir / "DUB.WAV"), nullptr)));
    std::u16string current;
    player->GetCurFile(current, nullptr);
    // The failed change has also dropped the file that was playing: the player does not fall back
    // to the earlier one.
    EXPECT_TRUE(current.empty());
}

TEST_F(PlayerFixture, NoFileWhilePausedFlushesAndTurnsTheOutputToSilence)
{
    ASSERT_EQ(player->SetFileName(name(file), nullptr), S_OK);
    sink->setHold(true);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitFor([](const auto& b) { return b.size() >= KSrcPlayer::kBufferCount; }, 5s));
    ASSERT_EQ(graph.pause(), S_OK);

    ASSERT_EQ(player->SetFileName(u"", nullptr), S_OK);
    std::u16string current = u"left over";
    EXPECT_EQ(player->GetCurFile(current, nullptr), S_OK);
    EXPECT_TRUE(current.empty());
    // Counted while the graph is paused and the sink still holds the pool's buffers, so nothing
    // can arrive in between. From this index on, each buffer was delivered after the file was
    // taken away.
    const std::size_t before = sink->buffers().size();
    sink->setHold(false);
    ASSERT_EQ(graph.run(), S_OK);
    // Several buffers, so that file data already prepared before the pause would show if it had
    // not been flushed.
    ASSERT_TRUE(sink->waitFor([&](const auto& b) { return b.size() >= before + 5; }, 5s));
    ASSERT_EQ(graph.stop(), S_OK);
    const auto all = sink->buffers();
    for (std::size_t i = before; i < all.size(); ++i)
        EXPECT_TRUE(isSilence(all[i])) << "buffer " << i << " of " << all[i].size() << " bytes";
}

TEST_F(PlayerFixture, TheEndlessStreamHasNoPositionsAndTenthOfASecondBuffers)
{
    ASSERT_TRUE(player->output().pool());
    // A tenth of a second: 44100 frames * 4 bytes / 10 = 17640.
    EXPECT_EQ(player->output().pool()->bufferSize(), 17640u);
    EXPECT_LE(player->output().pool()->count(), 8u);

    REFERENCE_TIME t = 12345;
    EXPECT_EQ(player->getDuration(t), E_NOTIMPL);
    EXPECT_EQ(player->getCurrentPosition(t), E_NOTIMPL);
    EXPECT_EQ(player->getStopPosition(t), E_NOTIMPL);
    // The calls that are not implemented must leave the caller's variable as it was.
    EXPECT_EQ(t, 12345);
    EXPECT_EQ(player->output().connectionMediaType(), MediaType::pcm(44100, 2, 16));
}
