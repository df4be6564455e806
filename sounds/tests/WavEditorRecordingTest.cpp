/*
 * Records about a second of sound through the real recorder, then has WavEditor read the result
 * and write tags into it. The steps depend on their order: the recorder is registered and the
 * capture file named before the client is created, and the file is opened only once the client
 * reports it written. ffprobe gives an independent duration before and after the tags are stored.
 */
#include <gtest/gtest.h>

#include "sounds/RecordingOptions.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/WavEditor.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"

#include <cstdlib>

// The WAV editor on a file the real recorder component wrote (libzav-rec.so, registered by
// zavregsvr in this process's private registry), recording from the file-backed capture device.

using namespace tellora;
using namespace wav_fixtures;
using testing_support::processEventsUntil;

namespace {

// Duration in seconds as ffprobe sees it, or -1 without a readable audio stream, a value that the
// comparison with the editor's length rejects.
double probedDuration(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file);
    if (!probe || !probe->stream("audio"))
        return -1;
    return std::stod(probe->stream("audio")->at("duration"));
}

TEST(WavEditorRecording, RecordedFileReadsItsLengthAndTakesItsTags)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("recorded");
    const fs::path source = dir / "voice.wav";
    testing_support::writePcmWav(source, 22050, 1, testing_support::sineSamples(440.0, 22050, 3.0, 9000.0));
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", source.c_str(), 1), 0);

    auto dialogs = RecordingUserDialogs::install();
    // Declared before the client, whose callback holds a reference to it, so that it is destroyed
    // after the client.
    std::vector<TRecorderState> states;
    TCoVoiceRecorder client;
    client.setOnStateChanged([&](QObject*, TRecorderState state) { states.push_back(state); });
    const fs::path file = dir / "message.wav";
    client.prepareToRecord(fileInfo(file), RecordingOptions(), false);
    ASSERT_TRUE(processEventsUntil([&] { return !states.empty() && states.back() == rsPaused; }, 15000));
    ASSERT_EQ(client.resume(), S_OK);
    ASSERT_TRUE(processEventsUntil([&] { return client.getPosition() >= 1.0; }, 15000));
    ASSERT_EQ(client.stop(), S_OK);
    // A successful stop() is not taken as the end of writing; the file is read only after this
    // state. The vector cannot be empty here, since the first wait saw rsPaused.
    ASSERT_TRUE(processEventsUntil([&] { return states.back() == rsWavWritten; }, 15000));

    const Bytes before = testing_support::readFileBytes(file);
    const auto chunks = chunksOf(before);
    ASSERT_FALSE(chunks.empty());
    ASSERT_TRUE(chunks.front().is("bext"));
    ASSERT_EQ(chunks.front().size, 802u);
    std::uint64_t dataBytes = 0;
    for (const auto& chunk : chunks)
        if (chunk.is("data"))
            dataBytes += chunk.size;
    // A position of at least 1.0 second means at least 22050 samples of 2 bytes.
    ASSERT_GE(dataBytes, 44100u);

    WavEditor editor(fileInfo(file));
    editor.readHeader();
    // Durations count units of 100 ns: 44100 bytes are one second, or 10000000 units, and the
    // division drops any fraction.
    EXPECT_EQ(editor.Duration(), static_cast<std::int64_t>(dataBytes * 10'000'000 / 44100));
    EXPECT_EQ(editor.Tags(), HeaderTags {});
    const double probed = probedDuration(file);
    EXPECT_NEAR(probed, editor.Duration() / 1e7, 1e-4);

    const HeaderTags tags = storedTags();
    ASSERT_TRUE(WavEditor(fileInfo(file)).updateBextHeader(tags));

    const Bytes after = testing_support::readFileBytes(file);
    // Only the 802 content bytes may differ; the chunk's header and the samples behind it must
    // match.
    EXPECT_TRUE(sameOutside(before, after, chunks.front().dataOffset, chunks.front().dataOffset + 802));
    WavEditor reader(fileInfo(file));
    reader.readHeader();
    EXPECT_EQ(reader.Tags(), tags);
    EXPECT_EQ(reader.Duration(), editor.Duration());
    EXPECT_DOUBLE_EQ(probedDuration(file), probed);
    UserDialogs::setInstance(nullptr);
}

} // namespace
