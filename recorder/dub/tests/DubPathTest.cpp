/*
 * Runs a whole dub branch in one filter graph and checks both of its ends word by word. A player's
 * file goes through a tee to the mixer's second input and to a monitor sink, while the test pushes
 * constant microphone buffers for the mixer to add the dub to. Before each push the test waits
 * until the dub input is blocked for lack of room, so the mixed result does not depend on thread
 * timing. Both sinks are read after the graph has stopped.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DubTestSink.h"
#include "dub/KAudioMixer.h"
#include "dub/KSrcPlayer.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/InfiniteTee.h"
#include "platform/media/testing/PushSource.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace zavrec;
using namespace media;
using namespace dub_testing;
using namespace std::chrono_literals;

namespace {

Words joined(const std::vector<Bytes>& buffers)
{
    Bytes all;
    for (const Bytes& b : buffers)
        all.insert(all.end(), b.begin(), b.end());
    return toWords(all);
}

} // namespace

// The dub branch of a mode-1 recording: player -> tee -> mixer's "Audio In" and -> monitor,
// with the microphone (pushed by the test) through the mixer to the writer's place.
TEST(DubPathTest, TheDubFileIsMixedIntoTheMicrophoneAndPlayedToTheMonitor)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir("dubpath");
    const auto file = dir / "background.wav";
    Words samples(6615);
    // The samples are even and lie between 1000 and 2398, so half of one is a whole number and the
    // sum with the microphone, at most 1000 + 1199 = 2199, is neither cut nor clamped.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(2 * (500 + i % 700));
    testing_support::writePcmWav(file, 22050, 1, samples);
    Words dubWords; // as the player sends it: 44100 Hz stereo
    // Twice the rate and two channels turn each file sample into four equal words, 26460 in all.
    for (std::int16_t s : samples)
        dubWords.insert(dubWords.end(), 4, s);

    const MediaType type = MediaType::pcm(44100, 2, 16);
    FilterGraph graph;
    ASSERT_EQ(graph.setClock(nullptr), S_OK);
    auto microphone = std::make_shared<media_testing::PushSource>(type, PoolProperties { 4, 65536 });
    std::shared_ptr<KAudioMixer> mixer;
    ASSERT_EQ(KAudioMixer::CreateInstance(mixer), S_OK);
    std::shared_ptr<KSrcPlayer> player;
    ASSERT_EQ(KSrcPlayer::CreateInstance(player), S_OK);
    auto tee = std::make_shared<InfiniteTee>();
    auto writer = std::make_shared<DubTestSink>();
    auto monitor = std::make_shared<DubTestSink>();
    ASSERT_EQ(player->SetFileName(file.u16string(), nullptr), S_OK);
    player->setLoop(false);
    mixer->setSecondInputLevel(0.5);
    mixer->setMainInputLevel(1.0);

    ASSERT_EQ(graph.addFilter(microphone, "Audio Capture"), S_OK);
    ASSERT_EQ(graph.addFilter(mixer, "Audio Mixer"), S_OK);
    ASSERT_EQ(graph.addFilter(writer, "ASF Writer"), S_OK);
    ASSERT_EQ(graph.addFilter(player, "Src Player"), S_OK);
    ASSERT_EQ(graph.addFilter(tee, "InfTee"), S_OK);
    ASSERT_EQ(graph.addFilter(monitor, "DirectSound Renderer"), S_OK);
    ASSERT_EQ(graph.connect(microphone->output(), mixer->input()), S_OK);
    ASSERT_EQ(graph.connect(mixer->output(), writer->input()), S_OK);
    ASSERT_EQ(graph.connect(player->output(), tee->input()), S_OK);
    ASSERT_EQ(graph.connect(*tee->outputs()[0], mixer->secondInput()), S_OK);
    ASSERT_EQ(graph.connect(*tee->outputs()[1], monitor->input()), S_OK);
    ASSERT_EQ(graph.run(), S_OK);

    // 4410 words are 50 ms of 44100 Hz stereo. Three buffers take 13230 words, half of what the
    // file gives, so the dub does not run out under the microphone.
    constexpr std::size_t kMicWords = 4410;
    constexpr int kMicBuffers = 3;
    const Words mic(kMicWords, 1000);
    const Bytes micBytes(reinterpret_cast<const std::uint8_t*>(mic.data()),
        reinterpret_cast<const std::uint8_t*>(mic.data() + mic.size()));
    for (int i = 0; i < kMicBuffers; ++i) {
        // The dub is ahead of the microphone before each buffer, as in a running recording.
        ASSERT_TRUE(mixer->waitForBlockedSecondInput(5s));
        ASSERT_EQ(microphone->push(micBytes, -1, -1), S_OK);
    }
    // Every dub buffer the mixer took has reached the monitor too once the next one waits.
    ASSERT_TRUE(mixer->waitForBlockedSecondInput(5s));
    ASSERT_EQ(graph.stop(), S_OK);

    const Words written = joined(writer->buffers());
    ASSERT_EQ(written.size(), kMicWords * kMicBuffers);
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], 1000 + dubWords[i] / 2) << "word " << i;

    const Words monitored = joined(monitor->buffers());
    // The monitor may be ahead by dub that the mixer took but had not mixed yet, hence a range and
    // not one length. With the loop off it can't get more than the file holds.
    ASSERT_GE(monitored.size(), written.size());
    ASSERT_LE(monitored.size(), dubWords.size());
    EXPECT_TRUE(std::equal(monitored.begin(), monitored.end(), dubWords.begin()));
}
