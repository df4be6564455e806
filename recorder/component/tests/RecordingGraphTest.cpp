/*
 * Drives the recorder through its filter graph from a generated source file, with a manual clock
 * deciding how much audio has arrived, then checks the written files, the states and errors told
 * to the client, and the returned codes. Profile, append flag, boost and the path for the
 * unprocessed copy are set before prepare(), which builds the graph. resume() then lets samples
 * flow as the clock advances, and stop() or close() ends the run. Errors in preparing come back as
 * return values, while errors during a recording arrive as events that a test has to wait for.
 */
#include "recorder/component/tests/RecordingTestFixture.h"

namespace {

// One second of source is captured in two halves around a pause. The pause must neither drop nor
// repeat a sample, nor start a second data chunk, so the payload is compared with the whole tone,
// 22050 samples or 44100 bytes.
TEST_F(RecordingTest, AWavRecordingKeepsTheCapturedSamplesInOneDataChunkAcrossPauses)
{
    const auto tone = testing_support::sineSamples(440.0, 22050, 1.0, 9000.0);
    writeSource(tone);
    create();
    const fs::path target = dir / "message.wav";

    ASSERT_EQ(prepare(rmWav, target), S_OK);
    EXPECT_EQ(filterNames(), (std::vector<std::string> { "Audio Capture", "Volume Metter", "WavWriter" }));
    ASSERT_EQ(fRecorder->resume(), S_OK);
    // The first argument is the time to capture in seconds, the second the recorder position in
    // milliseconds to reach. The position runs on across the pause, which is why the second
    // half-second capture below expects 1000 and not 500.
    capture(0.5, 500);
    ASSERT_EQ(fRecorder->pause(), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(0.5, 1000);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    // The list is exact, so a repeated or missing state fails too. A WAV recording ends in
    // rsWavWritten, where the WMA test below ends in rsIdle.
    EXPECT_EQ(fSink->states(),
        (std::vector<std::int64_t> {
            rsInitializing, rsPaused, rsRecording, rsPaused, rsRecording, rsStopping, rsWavWritten }));
    EXPECT_TRUE(audioErrors().empty());
    const auto chunks = chunksOf(target);
    ASSERT_EQ(idsOf(chunks), (std::vector<std::string> { "bext", "fmt ", "data" }));
    const Bytes format = find(chunks, "fmt ")->payload;
    const Bytes expectedFormat = testing_support::pcmFormat(1, 22050, 16);
    // Just the leading bytes are compared, as many as the expected format has, so the chunk may
    // carry further fields after them.
    EXPECT_TRUE(std::equal(expectedFormat.begin(), expectedFormat.end(), format.begin()));
    const Bytes bext = find(chunks, "bext")->payload;
    EXPECT_FALSE(bext.empty());
    // The bext chunk has to be present with a size, but every byte in it is zero: the count of
    // zero bytes equals the chunk's length.
    EXPECT_EQ(std::count(bext.begin(), bext.end(), 0), static_cast<long>(bext.size()));
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(tone))
        << "the data chunk is not the source's samples";
}

// Appending works only when rate and channel count match the source, 22050 Hz mono. A mismatch is
// not seen by prepare() or resume(), which both still answer S_OK; it arrives as an error event
// once audio flows.
TEST_F(RecordingTest, AppendingContinuesTheFileAndAFileInAnotherFormatIsLeftAsItWas)
{
    const auto before = testing_support::sineSamples(300.0, 22050, 0.5, 5000.0);
    const auto tone = testing_support::sineSamples(700.0, 22050, 0.5, 7000.0);
    writeSource(tone);
    create();
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
        bool appended;
    };
    const Case cases[] = {
        { "mono 22050 Hz", 22050, 1, true },
        { "stereo", 22050, 2, false },
        { "44.1 kHz", 44100, 1, false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSink->clear();
        // A fresh file per case keeps the take appended in the first case out of the existing
        // audio of the next.
        const fs::path target = dir / ("existing" + std::to_string(n++) + ".wav");
        testing_support::writePcmWav(target, c.rate, c.channels, before);
        // Taken before the recorder touches the file, so that the comparison after a refusal
        // covers the header as well as the samples.
        const Bytes original = testing_support::readFileBytes(target);

        ASSERT_EQ(fRecorder->setAppend(1), S_OK);
        ASSERT_EQ(prepare(rmWav, target), S_OK);
        ASSERT_EQ(fRecorder->resume(), S_OK);
        if (c.appended) {
            capture(0.5, 1000);
            ASSERT_EQ(fRecorder->stop(), S_OK);
            EXPECT_TRUE(audioErrors().empty());
            const auto chunks = chunksOf(target);
            ASSERT_NE(find(chunks, "data"), nullptr);
            // The old and the new audio share one data chunk: 11025 samples of each, 22050 samples
            // or 44100 bytes together.
            EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(joined(before, tone)));
        } else {
            // The clock is moved directly and the test waits for the error, as a refused take has
            // no position to wait for.
            clock->advance(kSecond / 2);
            ASSERT_TRUE(waitForAudioError());
            EXPECT_EQ(audioErrors().front(), ZAVREC_E_DUBB_SOURCE);
            ASSERT_EQ(fRecorder->stop(), S_OK);
            EXPECT_TRUE(testing_support::readFileBytes(target) == original) << "the refused file was changed";
        }
    }
}

// One second is recorded, then the paused recording is sent back to the half-second mark. With 1
// as the second argument the audio ends there, and stop() follows without another resume().
TEST_F(RecordingTest, ContinuingEarlierWithStopNowEndsTheAudioThere)
{
    const auto tone = testing_support::sineSamples(440.0, 22050, 1.0, 9000.0);
    writeSource(tone);
    create();
    const fs::path target = dir / "message.wav";
    ASSERT_EQ(prepare(rmWav, target), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(1.0, 1000);
    ASSERT_EQ(fRecorder->pause(), S_OK);
    ASSERT_EQ(fRecorder->continueRecordingAt(kSecond / 2, 1), S_OK);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    const auto chunks = chunksOf(target);
    ASSERT_NE(find(chunks, "data"), nullptr);
    // Half a second at 22050 Hz is 11025 samples, so the second half of the captured tone must be
    // gone from the file.
    const std::vector<std::int16_t> half(tone.begin(), tone.begin() + 11025);
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(half));
}

TEST_F(RecordingTest, AFullDiskEndsTheRecordingWithAnErrorEvent)
{
    writeSource(testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
    create();
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. Preparing and
    // resuming therefore succeed, and the error shows up only once samples are written.
    ASSERT_EQ(prepare(rmWav, "/dev/full"), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    clock->advance(kSecond / 2);
    ASSERT_TRUE(waitForAudioError());
    EXPECT_EQ(audioErrors().front(), kResultDiskFull);
    // A recording that has already ended with an error must still stop normally.
    EXPECT_EQ(fRecorder->stop(), S_OK);
}

// A WAV take appended to a file whose audio nearly reaches 4 GiB (sparse), as the user's Record
// on an earlier long take does: the take fills the file, and its unprocessed copy, up to the last
// whole sample the file holds, and ends there with the error the main program tells the user of;
// what both files hold reads back whole.
TEST_F(RecordingTest, AWavTakeThatReachesFourGibibytesEndsWithAnErrorAndKeepsWhatFitted)
{
    const auto tone = testing_support::sineSamples(440.0, 22050, 1.0, 9000.0);
    writeSource(tone);
    create();
    // The largest WAV file (a RIFF size of 0xFFFFFFFF, and 8 bytes), less its odd last byte.
    constexpr std::uint64_t kLargest = 0xFFFFFFFFull + 8 - 1;
    constexpr std::uint32_t kRoom = 22050; // half a second
    // Bytes of audio already in the file: 4294967302 less the 44-byte header and the 22050 bytes
    // of room gives 4294945208. The number is even, so the take starts on a whole 16-bit sample.
    constexpr std::uint64_t kHeld = kLargest - 44 - kRoom;
    const auto head = testing_support::sineSamples(300.0, 22050, 0.1, 7000.0);
    const fs::path target = dir / "long.wav";
    const fs::path copy = dir / "long.original.wav";
    // Real samples stand only at the start, 2205 of them or 4410 bytes. They later show that
    // appending left the beginning of the old audio alone.
    testing_support::writeSparsePcmWav(target, 22050, 1, head, kHeld);

    ASSERT_EQ(fRecorder->setAppend(1), S_OK);
    ASSERT_EQ(fRecorder->setWavFileOriginal(ComBstr(copy.string()).get()), S_OK);
    ASSERT_EQ(prepare(rmWav, target), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    // The source offers 44100 bytes for 22050 bytes of room, so the limit falls in the middle of
    // the take.
    clock->advance(kSecond);
    ASSERT_TRUE(waitForAudioError());
    EXPECT_EQ(audioErrors().front(), kResultFileTooLarge);
    EXPECT_EQ(fRecorder->stop(), S_OK);

    EXPECT_EQ(fs::file_size(target), kLargest);
    // Pieces of the target are read at given offsets, since loading the whole file would take 4
    // GiB of memory.
    const Bytes header = testing_support::readFileBytesAt(target, 0, 44);
    ASSERT_EQ(header.size(), 44u);
    EXPECT_TRUE(
        testing_support::readFileBytesAt(target, 44, head.size() * 2) == testing_support::pcmBytes(head));
    // kRoom counts bytes and a sample has two, so the first 11025 samples of the tone are the ones
    // that fitted.
    const std::vector<std::int16_t> added(tone.begin(), tone.begin() + kRoom / 2);
    EXPECT_TRUE(
        testing_support::readFileBytesAt(target, 44 + kHeld, kRoom) == testing_support::pcmBytes(added));
    // The sizes the header gives, and what an independent reader makes of them; counting the
    // packets of 4 GiB would read them all, so ffprobe reads the headers only.
    EXPECT_EQ(testing_support::readU32(header, 4), kLargest - 8);
    // The data size is the file less its 44-byte header, 4294967258. Both this and the RIFF size
    // of 4294967294 still fit in 32 bits.
    EXPECT_EQ(testing_support::readU32(header, 40), kHeld + kRoom);
    const auto probe = testing_support::ffprobe(
        target.string(), std::chrono::seconds(30), testing_support::ProbeReading::Headers);
    ASSERT_TRUE(probe && probe->exitCode == 0) << (probe ? probe->errors : "ffprobe did not run");
    ASSERT_NE(probe->stream("audio"), nullptr);
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "pcm_s16le");
    // At 22050 samples of two bytes a second, 4294967258 / 44100 is about 97391.55 seconds, some
    // 27 hours.
    EXPECT_NEAR(std::stod(probe->formatValue("duration")), double(kHeld + kRoom) / 44100.0, 0.01);
    const auto chunks = chunksOf(copy);
    ASSERT_NE(find(chunks, "data"), nullptr);
    // The copy holds this take alone, without the earlier audio of the target, and ends at the
    // same sample as the target does.
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(added));
    const auto copyProbe = testing_support::ffprobe(copy.string());
    ASSERT_TRUE(copyProbe && copyProbe->exitCode == 0);
    EXPECT_NEAR(std::stod(copyProbe->formatValue("duration")), 0.5, 0.001);
}

// WMA needs a profile set before prepare() and puts the gain filter between the meter and the
// writer. The encoding is lossy, so codec and length are checked instead of the samples.
TEST_F(RecordingTest, AWmaRecordingHasTheRecordedLength)
{
    writeSource(testing_support::sineSamples(440.0, 44100, 2.0, 9000.0), 44100);
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    const fs::path target = dir / "message.wma";
    ASSERT_EQ(prepare(rmWma, target), S_OK);
    EXPECT_EQ(filterNames(),
        (std::vector<std::string> { "Audio Capture", "Volume Metter", "OzAutoGain", "ASF Writer" }));
    ASSERT_EQ(fRecorder->resume(), S_OK);
    // The meter's position is the start of the last buffer it saw: 100 ms buffers.
    capture(2.0, 1900);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    EXPECT_EQ(fSink->states(),
        (std::vector<std::int64_t> { rsInitializing, rsPaused, rsRecording, rsStopping, rsIdle }));
    EXPECT_TRUE(audioErrors().empty());
    const auto probe = testing_support::ffprobe(target);
    ASSERT_TRUE(probe && probe->exitCode == 0) << (probe ? probe->errors : "ffprobe did not run");
    ASSERT_NE(probe->stream("audio"), nullptr);
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "wmav2");
    // Stop comes once the meter has seen the last buffer (1.9 s to 2.0 s); whether the writer
    // took that buffer before the stop is a race, so the file lasts 1.9 s or 2.0 s, nothing else.
    const double duration = std::stod(probe->formatValue("duration"));
    // The margins take in both permitted lengths. A file that lost two buffers, 1.8 s long, would
    // fail.
    EXPECT_GE(duration, 1.85);
    EXPECT_LE(duration, 2.1);
}

// The writer cannot finish its file as the recording stops (a sync tool removed its working file's
// name): it posts its failure as the graph stops. Stop returns once that failure has been told,
// however long the telling takes (held here): told later, it would reach the client while the
// client prepares its next recording, as that recording's failure, and its error path would stop
// that recording.
TEST_F(RecordingTest, AFailureTheStoppingRecordingPostsIsToldBeforeStopReturns)
{
    writeSource(testing_support::sineSamples(440.0, 44100, 2.0, 9000.0), 44100);
    gateErrors = true;
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    ASSERT_EQ(prepare(rmWma, dir / "message.wma"), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(1.0, 900);
    std::vector<fs::path> working;
    // The writer's working name is not known here, so it is found as the one entry besides the
    // source. The check for exactly one keeps the removal below from hitting another file.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "source.wav")
            working.push_back(entry.path());
    ASSERT_EQ(working.size(), 1u) << "the writer's working file";
    fs::remove(working[0]);

    // The gate opens once Stop has returned, or once Stop waits behind the failure it holds.
    std::atomic<bool> stopReturned { false };
    // stop() blocks this thread while the failure is held, so another thread has to open the gate;
    // without it the test would hang.
    std::thread opener([&] {
        eventually([&] {
            return stopReturned || (gatedErrors.held() > 0 && graph_->filterGraph().events().size() > 0);
        });
        gatedErrors.open();
    });
    // Keep ASSERT macros out of the lines from here to join(): they return from the test at once,
    // and destroying a std::thread that is still joinable ends the whole process.
    fRecorder->stop();
    // Must be read before stopReturned is set. Setting it lets the opener release a failure still
    // held, and one told that late would then look as if it had come before stop() returned.
    const std::vector<HRESULT> toldByStop = audioErrors();
    stopReturned = true;
    opener.join();
    // File not found: the working file's name has gone.
    EXPECT_EQ(toldByStop, std::vector<HRESULT> { static_cast<HRESULT>(0x80070002u) });
    EXPECT_EQ(audioErrors(), toldByStop) << "told once";
}

// The same profile bytes are stored under three paths, so a difference in mode can come only from
// the path. A folder called mixed does not count, nor does the file name Mixed.prx.
TEST_F(RecordingTest, OnlyTheProfilesOwnNameAsksForTheMixedMode)
{
    writeSource(testing_support::sineSamples(440.0, 44100, 0.5, 9000.0), 44100);
    create();
    const Bytes profile = testing_support::readFileBytes(voiceProfile());
    struct Case {
        const char* path;
        const char* mode;
    };
    const Case cases[] = {
        { "voice-mixed.prx", "MixedClassMode" },
        { "mixed/voice.prx", "" },
        { "Mixed.prx", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path file = dir / "profiles" / c.path;
        fs::create_directories(file.parent_path());
        testing_support::writeFileBytes(file, profile);
        ASSERT_EQ(fRecorder->put_Profile(ComBstr(file.string()).get()), S_OK);
        ASSERT_EQ(prepare(rmWma, dir / "message.wma"), S_OK);
        const auto writer = std::dynamic_pointer_cast<media::AsfWriterFilter>(
            graph_->filterGraph().findFilter("ASF Writer"));
        // The cast gives null when the filter is absent or of another type, so this check has to
        // come before the profile is read.
        ASSERT_TRUE(writer && writer->profile());
        EXPECT_EQ(writer->profile()->musicSpeechClassMode, c.mode);
        // Nothing is recorded here: the mode can be read from the prepared graph, which is then
        // closed before the next profile is tried.
        ASSERT_EQ(fRecorder->close(), S_OK);
    }
}

// Square waves make the expected means exact, as every sample in a window has the same magnitude.
// Fifteen windows of 100 ms give three levels, since an unchanged level is not sent again.
TEST_F(RecordingTest, LevelsAreTheWindowMeansBoostedCappedAndSentOnChange)
{
    // 0.5 s each of ±1000, ±20000 and ±1500: five level windows each.
    writeSource(joined(joined(square(1000, 11025), square(20000, 11025)), square(1500, 11025)));
    struct Case {
        double boost;
        std::vector<double> levels;
    };
    // With a boost of 2.0, 1000 becomes 2000 and 1500 becomes 3000, while 20000 would become 40000
    // and is capped at 32768.
    const Case cases[] = {
        { 1.0, { 1000.0, 20000.0, 1500.0 } },
        { 2.0, { 2000.0, 32768.0, 3000.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boost);
        // A new clock is put in place before create(), so the second case starts again from zero
        // rather than 1.5 s in.
        clock = std::make_shared<media::ManualClock>();
        create();
        ASSERT_EQ(fRecorder->setAudioBoost(c.boost), S_OK);
        ASSERT_EQ(prepare(rmWav, dir / "levels.wav"), S_OK);
        ASSERT_EQ(fRecorder->resume(), S_OK);
        capture(1.5, 1500);
        // The meter paces its levels from the first one it reported; running again paces them
        // by the stream, where every window captured so far is due.
        ASSERT_EQ(fRecorder->pause(), S_OK);
        ASSERT_EQ(fRecorder->resume(), S_OK);
        // A repeated level would come before the last one.
        ASSERT_TRUE(eventually([&] { return levels().size() >= 3; })) << levels().size();
        EXPECT_EQ(levels(), c.levels);
        std::int32_t peak = 0;
        ASSERT_EQ(fRecorder->getMaxAmplitude(&peak), S_OK);
        // The peak is taken before the boost: it is 20000 in both cases, although the level sent
        // in the second is 32768.
        EXPECT_EQ(peak, 20000);
        ASSERT_EQ(fRecorder->stop(), S_OK);
    }
}

// Failures are injected one step at a time. Some steps share a code, such as creating and adding
// the WAV writer, so the code alone does not always tell which step failed.
TEST_F(RecordingTest, EachFailingStepOfPreparingAnswersItsCodeAndLeavesTheGraphEmpty)
{
    struct Case {
        std::int32_t mode;
        Step step;
        HRESULT code;
    };
    const Case cases[] = {
        { rmWav, Step::BindCapture, ZAVREC_E_BIND_CAPTURE_DEVICE },
        { rmWav, Step::AddCapture, ZAVREC_E_ADD_CAPTURE_FILTER },
        { rmWav, Step::AddVolumeMeter, ZAVREC_E_ADD_VOLUME_METER },
        { rmWav, Step::CreateWavWriter, ZAVREC_E_WAV_WRITER },
        { rmWav, Step::AddWavWriter, ZAVREC_E_WAV_WRITER },
        { rmWav, Step::SetWavFileName, ZAVREC_E_SET_FILE_NAME },
        { rmWav, Step::ConnectCapture, ZAVREC_E_CONNECT_FIRST },
        { rmWav, Step::ConnectWriter, ZAVREC_E_CONNECT_WRITER },
        { rmWma, Step::BindCapture, ZAVREC_E_BIND_CAPTURE_DEVICE },
        { rmWma, Step::AddAutoGain, ZAVREC_E_ADD_AUTO_GAIN },
        { rmWma, Step::CreateAsfWriter, ZAVREC_E_CREATE_ASF_WRITER },
        { rmWma, Step::AddAsfWriter, ZAVREC_E_ADD_ASF_WRITER },
        { rmWma, Step::ConfigureAsfWriter, ZAVREC_E_PROFILE_CONFIGURE },
        { rmWma, Step::SetAsfFileName, ZAVREC_E_SET_FILE_NAME },
        { rmWma, Step::ConnectCapture, ZAVREC_E_CONNECT_FIRST },
        { rmWma, Step::ConnectAutoGain, ZAVREC_E_CONNECT_AUTO_GAIN },
        { rmWma, Step::ConnectWriter, ZAVREC_E_CONNECT_WRITER },
    };
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " step " << static_cast<int>(c.step));
        // The source rate follows the mode, 22050 Hz for WAV and 44100 Hz for WMA. With the wrong
        // rate the capture connection would fail by itself and hide the injected step.
        writeSource(testing_support::sineSamples(440.0, c.mode == rmWav ? 22050 : 44100, 0.5, 9000.0),
            c.mode == rmWav ? 22050 : 44100);
        failing = c.step;
        // The previous case ended with a successful prepare(), whose states would otherwise stand
        // in the exact list compared below.
        fSink->clear();
        EXPECT_EQ(prepare(c.mode, dir / (c.mode == rmWav ? "step.wav" : "step.wma")), c.code);
        EXPECT_EQ(fSink->states(), std::vector<std::int64_t> { rsInitializing });
        EXPECT_TRUE(filterNames().empty());
        // The same recording builds once the step works again.
        failing.reset();
        // No close() comes between the two calls: a failed prepare() has to leave the recorder
        // ready to be prepared again.
        EXPECT_EQ(prepare(c.mode, dir / (c.mode == rmWav ? "step.wav" : "step.wma")), S_OK);
        ASSERT_EQ(fRecorder->close(), S_OK);
    }
}

// Here real files and device formats cause the failures, with no step injected. The case table
// also fixes which code the client sees: a missing WMA folder answers ZAVREC_E_PAUSE, not the file
// name code.
TEST_F(RecordingTest, PreparingFailsOnWhatTheFilesAndDevicesSay)
{
    create();
    const fs::path garbage = dir / "garbage.prx";
    testing_support::writeFileBytes(garbage, Bytes { 'n', 'o', 't', ' ', 'x', 'm', 'l' });
    struct Case {
        const char* name;
        std::uint32_t sourceRate;
        std::int32_t mode;
        fs::path profile;
        fs::path target;
        HRESULT code;
    };
    // The name comes to 304 characters, more than the 255 bytes that common Linux file systems
    // allow for one name.
    std::string tooLong(300, 'n');
    tooLong += ".wav";
    const Case cases[] = {
        { "missing profile", 44100, rmWma, dir / "none.prx", dir / "a.wma", ZAVREC_E_PROFILE_OPEN },
        { "not a profile", 44100, rmWma, garbage, dir / "a.wma", ZAVREC_E_PROFILE_LOAD },
        { "name too long", 22050, rmWav, voiceProfile(), dir / tooLong, ZAVREC_E_SET_FILE_NAME },
        { "device rate unusable for WAV", 48000, rmWav, voiceProfile(), dir / "a.wav",
            ZAVREC_E_CONNECT_FIRST },
        { "device rate unusable for WMA", 22050, rmWma, voiceProfile(), dir / "a.wma",
            ZAVREC_E_CONNECT_FIRST },
        { "WMA target folder missing", 44100, rmWma, voiceProfile(), dir / "gone" / "a.wma", ZAVREC_E_PAUSE },
        // The mixer adds the microphone to the stereo dub word by word.
        { "dubbing from a mono device", 44100, rmWmaDubbing, voiceProfile(), dir / "a.wma",
            ZAVREC_E_CONNECT_FIRST },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSource(testing_support::sineSamples(440.0, c.sourceRate, 0.5, 9000.0), c.sourceRate);
        // Setting the profile succeeds even for the missing file and the garbage one; the path is
        // judged only when prepare() uses it.
        ASSERT_EQ(fRecorder->put_Profile(ComBstr(c.profile.string()).get()), S_OK);
        EXPECT_EQ(prepare(c.mode, c.target), c.code);
        EXPECT_TRUE(filterNames().empty());
        // Starts at a value other than the expected one, so a getState() that wrote nothing would
        // be noticed.
        TRecorderState state = rsIdle;
        EXPECT_EQ(fRecorder->getState(&state), S_OK);
        EXPECT_EQ(state, rsInitializing);
    }
}

// Append and the copy's path belong to the one recording they were set for, even when that
// recording is refused. Left over, they would add the next message to an old file and write a copy
// nobody asked for.
TEST_F(RecordingTest, ARefusedFileNameDoesNotPassAppendOrTheCopyOnToTheNextRecording)
{
    const auto before = testing_support::sineSamples(300.0, 22050, 0.5, 5000.0);
    const auto tone = testing_support::sineSamples(700.0, 22050, 0.5, 7000.0);
    writeSource(tone);
    create();
    const fs::path target = dir / "message.wav";
    const fs::path copy = dir / "message.trans.wav";
    // The target already holds matching audio, so an append flag that survived would show in the
    // result.
    testing_support::writePcmWav(target, 22050, 1, before);

    ASSERT_EQ(fRecorder->setAppend(1), S_OK);
    ASSERT_EQ(fRecorder->setWavFileOriginal(ComBstr(copy.string()).get()), S_OK);
    ASSERT_EQ(prepare(rmWav, dir / (std::string(300, 'n') + ".wav")), ZAVREC_E_SET_FILE_NAME);

    ASSERT_EQ(prepare(rmWav, target), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(0.5, 500);
    ASSERT_EQ(fRecorder->stop(), S_OK);
    const auto chunks = chunksOf(target);
    ASSERT_NE(find(chunks, "data"), nullptr);
    // Only the new tone may remain, 11025 samples or 22050 bytes; with the old audio kept it would
    // be 44100 bytes.
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(tone)) << "appended";
    EXPECT_FALSE(fs::exists(copy));
}

} // namespace
