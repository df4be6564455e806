/*
 * Runs whole conversions in a scratch folder and checks three things: the result code, the MP3
 * that comes out, and that no working file stays beside it. The real encoder library serves where
 * the sound itself matters, and external tools then judge it through mp3_probe. Faults in the
 * library come from the fakes, whose output has a known size. Two tests go below wav2mp3(): one
 * holds an Mp3OutputFile in a child process that gets killed, the other feeds encodeSamples() from
 * a callback that fails.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>

#include "Mp3Probe.h"
#include "mp3/KLameEncoder.h"
#include "mp3/KWavFileReader.h"
#include "mp3/Mp3OutputFile.h"
#include "platform/files/InProgressFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/KilledChild.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

namespace {

using namespace zavrec;
using testing_support::Bytes;
using testing_support::RiffBuilder;
namespace fs = std::filesystem;

// Keep this an absolute path: a relative library path is expected to be refused with
// ZAVREC_E_LAME_LOAD.
const fs::path kLame = TELLORA_LAME_LIBRARY;
// Maps a fake's name to its file: "fake_lame_ok" becomes libfake_lame_ok.so in MP3_FAKE_DIR.
fs::path fake(const std::string& name)
{
    return fs::path(MP3_FAKE_DIR) / ("lib" + name + ".so");
}

// Expected for a WAV that is readable but not 16-bit mono. The reader itself opens 8-bit files
// with 0, so this refusal is made after the open.
constexpr ResultCode kUnsupportedAudio = static_cast<ResultCode>(0x8004025Cu);
using mp3_probe::kFrame;

// GoogleTest builds a new fixture object for each test, so the scratch folder is asked for once
// per test. strayFiles() relies on it holding nothing but what the test put there.
class KLameEncoderTest : public ::testing::Test {
protected:
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("mp3");

    // Writes a 440 Hz tone and returns its path, so the call can stand directly in an argument
    // list. The sample count per channel is rate times seconds: 8000 Hz for 0.1 s gives 800.
    fs::path toneWav(
        const std::string& name, std::uint32_t rate, std::uint16_t channels = 1, double seconds = 1.0)
    {
        testing_support::writePcmWav(dir / name, rate, channels,
            testing_support::sineSamples(440.0, rate, seconds, 10000.0, channels));
        return dir / name;
    }

    // Files in the folder besides the ones named: left-overs of a conversion.
    std::vector<std::string> strayFiles(std::initializer_list<std::string> expected) const
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // Only surplus names are collected; an expected name that is absent goes unnoticed. A
            // test that wants no MP3 therefore leaves its name out of the list.
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                stray.push_back(name);
        }
        return stray;
    }
};

TEST_F(KLameEncoderTest, VoiceToneBecomesA22050HzMono32KbitMp3WithTheToneKept)
{
    const fs::path wav = toneWav("tone.wav", 8000);
    KLameEncoder encoder(kLame);
    int idleCalls = 0;
    // The comma expression counts the call and then returns 0, which wav2mp3() passes on as its
    // own result.
    ASSERT_EQ(encoder.wav2mp3(wav, dir / "tone.mp3", false, [&] { return ++idleCalls, 0; }), 0)
        << encoder.errorText();
    EXPECT_EQ(idleCalls, 1);
    // Counts samples of the source, not of the resampled output: one second at 8000 Hz is 8000,
    // although the MP3 runs at 22050 Hz.
    EXPECT_EQ(encoder.samplesEncoded(), 8000);
    EXPECT_EQ(strayFiles({ "tone.wav", "tone.mp3" }), std::vector<std::string> {});

    const auto info = mp3_probe::probe(dir / "tone.mp3");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 22050);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->bitRate, 32000);
    // At 32 kbit/s there is no room for an Info frame, so readers cannot trim the encoder's lead-in
    // and end padding (under three frames together): the stream is a little longer than the sound.
    EXPECT_GE(info->duration, 1.0 - kFrame);
    EXPECT_LE(info->duration, 1.0 + 3 * kFrame);

    // measureTone() leaves out the quiet ends, so the length can be held to one frame here while
    // the stream's duration above is allowed three.
    const auto tone = mp3_probe::measureTone(mp3_probe::decode(dir / "tone.mp3"), 22050);
    EXPECT_NEAR(tone.seconds, 1.0, kFrame);
    EXPECT_NEAR(tone.frequency, 440.0, 10.0);
}

TEST_F(KLameEncoderTest, RefusalsAnswerTheirCodeAndLeaveNoFile)
{
    const fs::path mono = toneWav("mono.wav", 8000, 1, 0.1);
    const fs::path stereo = toneWav("stereo.wav", 8000, 2, 0.1);
    // 800 bytes of 8-bit sound at 8000 Hz last 0.1 s; 128 is the middle of the unsigned range,
    // that is silence.
    testing_support::writeFileBytes(dir / "eight.wav",
        RiffBuilder()
            .chunk("fmt ", testing_support::pcmFormat(1, 8000, 8))
            .chunk("data", Bytes(800, 128))
            .bytes());
    testing_support::writeFileBytes(dir / "empty.wav", {});
    testing_support::writeFileBytes(dir / "not-a-library.so", { 'h', 'e', 'l', 'l', 'o' });

    struct Case {
        const char* name;
        fs::path library;
        fs::path wav;
        fs::path mp3;
        ResultCode expected;
    };
    // Apart from the row without an MP3 name, each row has a single fault and is otherwise valid,
    // so the expected code can only come from the check it names. Give a new row one fault as
    // well, or the order of the checks decides the answer.
    const Case cases[] = {
        { "no such library", dir / "missing.so", mono, dir / "out.mp3", ZAVREC_E_LAME_LOAD },
        { "relative library path", "libtellora-lame.so", mono, dir / "out.mp3", ZAVREC_E_LAME_LOAD },
        { "not a library", dir / "not-a-library.so", mono, dir / "out.mp3", ZAVREC_E_LAME_LOAD },
        { "a library without the entry points", "/usr/lib/x86_64-linux-gnu/libmp3lame.so.0", mono,
            dir / "out.mp3", ZAVREC_E_LAME_FUNCTION },
        { "a library without beWriteInfoTag", fake("fake_lame_no_info_tag"), mono, dir / "out.mp3",
            ZAVREC_E_LAME_FUNCTION },
        { "an encoder of version 4", fake("fake_lame_version4"), mono, dir / "out.mp3",
            ZAVREC_E_LAME_VERSION },
        // Checked before the library is even looked for.
        { "no MP3 name", dir / "missing.so", mono, {}, ZAVREC_E_MP3_PATH },
        { "stereo WAV", kLame, stereo, dir / "out.mp3", kUnsupportedAudio },
        { "8-bit WAV", kLame, dir / "eight.wav", dir / "out.mp3", kUnsupportedAudio },
        { "missing WAV", kLame, dir / "missing.wav", dir / "out.mp3", static_cast<ResultCode>(0x80070002u) },
        { "empty WAV", kLame, dir / "empty.wav", dir / "out.mp3", WAV_E_NO_HEADER },
        { "MP3 folder missing", kLame, mono, dir / "none" / "out.mp3", ZAVREC_E_OUTPUT_CREATE },
        { "MP3 name is a folder", kLame, mono, dir, ZAVREC_E_OUTPUT_CREATE },
    };
    for (const Case& tc : cases) {
        KLameEncoder encoder(tc.library);
        bool idle = false;
        // No graph is built here (false), so a successful conversion would call this. A refused
        // one must not make the recorder idle.
        EXPECT_EQ(encoder.wav2mp3(tc.wav, tc.mp3, false, [&] { return idle = true, 0; }), tc.expected)
            << tc.name;
        EXPECT_FALSE(idle) << tc.name;
        EXPECT_FALSE(encoder.errorText().empty()) << tc.name;
        // out.mp3 is not in the list, so a finished MP3 counts as a stray just like a leftover
        // working file.
        EXPECT_EQ(strayFiles({ "mono.wav", "stereo.wav", "eight.wav", "empty.wav", "not-a-library.so" }),
            std::vector<std::string> {})
            << tc.name;
    }
}

TEST_F(KLameEncoderTest, ALibraryMissingEntryPointsIsNeverLoaded)
{
    // The fake reads the variable in a constructor function that runs while it is being loaded, so
    // it has to be set before the first conversion. No marker file then means that none of the
    // library's code ran.
    const fs::path marker = dir / "loaded";
    ::setenv("FAKE_LAME_MARKER", marker.c_str(), 1);
    KLameEncoder refused(fake("fake_lame_no_info_tag"));
    EXPECT_EQ(
        refused.wav2mp3(toneWav("a.wav", 8000, 1, 0.1), dir / "a.mp3", false, {}), ZAVREC_E_LAME_FUNCTION);
    // The message has to name the missing function, not just say that one is missing.
    EXPECT_NE(refused.errorText().find("beWriteInfoTag"), std::string::npos) << refused.errorText();
    EXPECT_FALSE(fs::exists(marker));

    // The same fake with all seven entry points does get loaded: the marker works.
    KLameEncoder accepted(fake("fake_lame_ok"));
    // Reuses a.wav, which toneWav() wrote for the refused conversion above. The empty callback is
    // accepted even though no graph is built.
    EXPECT_EQ(accepted.wav2mp3(dir / "a.wav", dir / "a.mp3", false, {}), 0);
    EXPECT_TRUE(fs::exists(marker));
    ::unsetenv("FAKE_LAME_MARKER");
}

TEST_F(KLameEncoderTest, AFailureAfterOutputStartedKeepsTheOldFileAndLeavesNoPart)
{
    struct Case {
        const char* name;
        fs::path library;
        ResultCode expected;
    };
    // Both faults strike once encoded bytes exist: one in the middle of the chunks, the other
    // after the stream has ended. This shows that the target is replaced only after the last step.
    const Case cases[] = {
        { "a chunk fails to encode", fake("fake_lame_chunk_fails"), ZAVREC_E_ENCODE_CHUNK },
        // The library's answer is positive; it must not pass for success.
        { "the Info frame cannot be written", fake("fake_lame_info_tag_fails"), ZAVREC_E_MP3_PATH },
    };
    const fs::path wav = toneWav("long.wav", 8000, 1, 1.0); // eight chunks of the fake
    for (const Case& tc : cases) {
        // Written anew for each case, so a case that damaged the old file cannot spoil the next
        // one.
        testing_support::writeFileBytes(dir / "out.mp3", { 'o', 'l', 'd' });
        KLameEncoder encoder(tc.library);
        EXPECT_EQ(encoder.wav2mp3(wav, dir / "out.mp3", false, {}), tc.expected) << tc.name;
        EXPECT_EQ(testing_support::readFileBytes(dir / "out.mp3"), (Bytes { 'o', 'l', 'd' })) << tc.name;
        EXPECT_EQ(strayFiles({ "long.wav", "out.mp3" }), std::vector<std::string> {}) << tc.name;
    }
    // The same conversion with a sound library replaces the file.
    KLameEncoder encoder(fake("fake_lame_ok"));
    EXPECT_EQ(encoder.wav2mp3(wav, dir / "out.mp3", false, {}), 0);
    // The fake takes 1000 samples per chunk, so 8000 samples make 8 chunks of 100 bytes, and
    // ending the stream adds 10: 810 bytes. The header and Info frame calls of the fake write
    // nothing.
    EXPECT_EQ(testing_support::readFileBytes(dir / "out.mp3").size(), 8 * 100 + 10u);
}

// A conversion whose program is killed half-way leaves its working file beside the MP3, held by
// nobody and marked as the system's own: a later start's clean-up knows it for a leftover, while
// one being written is never taken for one, and the older file stays as it was.
TEST_F(KLameEncoderTest, AConversionKilledHalfWayLeavesAWorkingFileTheCleanUpKnows)
{
    testing_support::writeFileBytes(dir / "out.mp3", { 'o', 'l', 'd' });
    // The child reports the path only once the file is created and has bytes in it, so the parent
    // looks at a conversion that is truly under way.
    testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
        Mp3OutputFile out;
        if (out.create(dir / "out.mp3") && out.write("abc", 3))
            child.tell(out.workingPath().string());
        // Keeps the output object alive, and the working file locked, until the kill. Returning
        // from here would run the destructor, which leaves no working file behind.
        child.waitForKill();
    });
    // A child that could not create or write the file sends no path; the empty string then fails
    // the assertion below.
    const fs::path working = writer.nextLine().value_or("");
    ASSERT_FALSE(working.empty()) << "the conversion made no working file";
    EXPECT_EQ(working.parent_path(), dir);
    EXPECT_TRUE(platform::files::abandonedIn(dir).empty()) << "a conversion under way is no leftover";
    EXPECT_TRUE(writer.kill());
    // The file is the same as before the kill. Only the lock has gone with its process, and that
    // is what turns it into a leftover.
    EXPECT_EQ(platform::files::abandonedIn(dir), std::vector<fs::path> { working });
    EXPECT_EQ(testing_support::readFileBytes(dir / "out.mp3"), (Bytes { 'o', 'l', 'd' }));
}

// A disk that fills up while the MP3 is written answers the short write's code, a folder that
// takes no file the creation's code; either way the old file stays and no working file is left.
TEST_F(KLameEncoderTest, AFullDiskAndAReadOnlyFolderGiveTheirCodes)
{
    const fs::path wav = toneWav("long.wav", 22050, 1, 10.0); // about 40 kB of MP3
    fs::create_directory(dir / "locked");
    struct Case {
        const char* name;
        fs::path mp3;
        bool fullDisk;
        ResultCode expected;
    } cases[] = {
        { "full disk", dir / "out.mp3", true, ZAVREC_E_WRITE_SHORT },
        { "read-only folder", dir / "locked" / "out.mp3", false, ZAVREC_E_OUTPUT_CREATE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fullDisk)
            testing_support::writeFileBytes(c.mp3, { 'o', 'l', 'd' });
        KLameEncoder encoder(kLame);
        ResultCode result = 0;
        {
            // Both guards are destroyed at the end of this block, before the checks, so reading
            // the old file and listing the folders happen under normal conditions. That is also
            // why the result is declared outside.
            std::optional<testing_support::FileSizeLimit> limit;
            std::optional<testing_support::ReadOnlyFolder> locked;
            // Ten seconds at 32 kbit/s take 10 * 32000 / 8 = 40000 bytes, so a limit of 10000
            // strikes after part of the output was written.
            if (c.fullDisk)
                limit.emplace(10000);
            else
                locked.emplace(dir / "locked");
            result = encoder.wav2mp3(wav, c.mp3, false, {});
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(encoder.errorText().empty());
        if (c.fullDisk) {
            EXPECT_EQ(testing_support::readFileBytes(c.mp3), (Bytes { 'o', 'l', 'd' }));
        }
        EXPECT_EQ(strayFiles({ "long.wav", "out.mp3", "locked" }), std::vector<std::string> {});
        // strayFiles() does not descend into subfolders, so the locked folder needs its own check.
        EXPECT_TRUE(fs::is_empty(dir / "locked"));
    }
}

TEST_F(KLameEncoderTest, AReadFailureInTheMiddleFailsTheConversion)
{
    KLameEncoder encoder(kLame);
    int reads = 0;
    // Fills the first two requests completely and answers -1 on the third, so the failure comes
    // after samples were already handed to the encoder.
    const auto failingSource = [&](std::int16_t* buffer, std::int64_t max) -> std::int64_t {
        if (++reads > 2)
            return -1;
        std::fill(buffer, buffer + max, std::int16_t { 1000 });
        return max;
    };
    EXPECT_EQ(encoder.encodeSamples(failingSource, 22050, dir / "broken.mp3"), WAV_E_READ_FAULT);
    EXPECT_FALSE(fs::exists(dir / "broken.mp3"));
    EXPECT_EQ(strayFiles({}), std::vector<std::string> {});
}

TEST_F(KLameEncoderTest, RecorderBecomesIdleOnlyWhenNoRecordingGraphIsBuilt)
{
    const fs::path wav = toneWav("short.wav", 22050, 1, 0.2);
    struct Case {
        bool graphBuilt;
        ResultCode idleResult;
        int expectedIdleCalls;
        ResultCode expected;
    };
    // The last row returns 1 from a callback that must not run: a result of 0 shows that its value
    // was not used. The target exists from the second row on, so those conversions also replace a
    // file.
    const Case cases[] = {
        { false, 0, 1, 0 },
        { false, 1, 1, 1 }, // the result is that of setting the state
        { true, 1, 0, 0 },
    };
    for (const Case& tc : cases) {
        KLameEncoder encoder(kLame);
        int calls = 0;
        EXPECT_EQ(
            encoder.wav2mp3(wav, dir / "short.mp3", tc.graphBuilt, [&] { return ++calls, tc.idleResult; }),
            tc.expected);
        EXPECT_EQ(calls, tc.expectedIdleCalls);
    }
}

TEST_F(KLameEncoderTest, AnEmptyDataChunkGivesAValidNearlyEmptyMp3)
{
    testing_support::writeFileBytes(dir / "silent.wav",
        RiffBuilder().chunk("fmt ", testing_support::pcmFormat(1, 22050, 16)).chunk("data", {}).bytes());
    KLameEncoder encoder(kLame);
    ASSERT_EQ(encoder.wav2mp3(dir / "silent.wav", dir / "silent.mp3", true, {}), 0) << encoder.errorText();
    EXPECT_EQ(encoder.samplesEncoded(), 0);
    // Only what flushing the encoder gave: a few frames of its lead-in at most.
    const auto size = fs::file_size(dir / "silent.mp3");
    // At 22050 Hz a frame holds 576 samples, and at 32 kbit/s that is 576 / 8 * 32000 / 22050 =
    // 104.5 bytes, so 104 or 105 with padding. The limit is four of the larger ones.
    EXPECT_LE(size, 4 * 105u);
    // Flushing may give no bytes at all, and an empty file has no stream to probe.
    if (size > 0) {
        const auto info = mp3_probe::probe(dir / "silent.mp3");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->sampleRate, 22050);
    }
}

// Each conversion keeps its own library handle, buffers and paths: several at once on different
// threads each get their own sound.
TEST_F(KLameEncoderTest, ConversionsOnSeveralThreadsDoNotMeet)
{
    const double frequencies[] = { 300.0, 440.0, 660.0 };
    std::vector<std::future<ResultCode>> running;
    for (double f : frequencies) {
        const std::string name = std::to_string(static_cast<int>(f));
        testing_support::writePcmWav(
            dir / (name + ".wav"), 8000, 1, testing_support::sineSamples(f, 8000, 1.0, 10000.0, 1));
        // The name is captured by value because it ends with this turn of the loop. The encoder is
        // created inside the task, so no two threads share one.
        running.push_back(std::async(std::launch::async, [this, name] {
            KLameEncoder encoder(kLame);
            return encoder.wav2mp3(dir / (name + ".wav"), dir / (name + ".mp3"), true, {});
        }));
    }
    for (auto& r : running) {
        // A conversion that hangs is reported here. Leaving early is still sound for the captured
        // fixture, because futures from std::async wait for their tasks when they are destroyed.
        ASSERT_EQ(r.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(r.get(), 0);
    }
    for (double f : frequencies) {
        const auto mp3 = dir / (std::to_string(static_cast<int>(f)) + ".mp3");
        const auto tone = mp3_probe::measureTone(mp3_probe::decode(mp3), 22050);
        // The nearest two tones are 140 Hz apart, so a tolerance of 10 cannot hide sound that
        // ended up in another conversion's file.
        EXPECT_NEAR(tone.frequency, f, 10.0) << mp3;
        EXPECT_NEAR(tone.seconds, 1.0, kFrame) << mp3;
    }
}

} // namespace
