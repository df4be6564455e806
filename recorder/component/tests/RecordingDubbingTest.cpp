#include "recorder/component/tests/RecordingTestFixture.h"

// Recordings over a background sound (mode 1), through the component with its real graph.

namespace {

constexpr std::uint32_t kDubRate = 44100;

// The mono 22050 Hz words of a WMA recording, decoded back.
std::vector<std::int16_t> decodedWords(const fs::path& file)
{
    platform::wmf::PcmReader reader(file);
    std::vector<std::int16_t> out;
    std::int16_t buffer[4096];
    while (const std::size_t n = reader.readSamples(buffer, std::size(buffer)))
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The mean of the words between two times, in seconds of a 22050 Hz mono decoding.
double meanBetween(const std::vector<std::int16_t>& words, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * 22050);
    const auto last = std::min(words.size(), static_cast<std::size_t>(to * 22050));
    if (first >= last)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += words[i];
    return sum / static_cast<double>(last - first);
}

class DubbingTest : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        dub = dir / "background.wav";
    }

    void createForDubbing()
    {
        create();
        ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
        ASSERT_EQ(fRecorder->put_DubbSource(ComBstr(dub.string()).get()), S_OK);
    }

    // Lets the microphone through 100 ms at a time, each step only once the dub for it waits
    // in the mixer, so every microphone buffer meets the dub as it does in a running recording.
    // The tee hands a dub buffer to the mixer before the speaker, so the bytes the speaker got
    // say how much dub the mixer has had. (The player may send short buffers while its decoder
    // catches up, so buffers are not counted.)
    void captureWithDub(int tenths)
    {
        const auto audioMixer = mixer();
        ASSERT_TRUE(audioMixer);
        for (int i = 0; i < tenths; ++i) {
            const std::size_t needed = (i + 1) * KAudioMixer::kSecondInputReserve;
            ASSERT_TRUE(eventually([&] { return speaker->allBytes().size() >= needed; })) << "step " << i;
            clock->advance(kSecond / 10);
        }
        ASSERT_TRUE(eventually([&] { return position() >= (tenths - 1) * 100.0; })) << position();
    }

    // The level the microphone alone gives in a mode-2 recording of the same source: the writer
    // brings the stereo capture down to the mono profile with a gain of its own, which the
    // dubbed levels are measured against.
    double microphoneAlone()
    {
        const fs::path reference = dir / "reference.wma";
        EXPECT_EQ(prepare(rmWma, reference), S_OK);
        EXPECT_EQ(fRecorder->resume(), S_OK);
        capture(2.2, 2100);
        EXPECT_EQ(fRecorder->stop(), S_OK);
        fSink->clear();
        clock = std::make_shared<media::ManualClock>();
        return meanBetween(decodedWords(reference), 0.3, 1.8);
    }

    fs::path dub;
};

// Constants are used as tones of frequency zero: wmav2 at the voice profile's 24 kbit/s keeps a
// constant level within a few units once the encoder has settled, which the windows skip.
TEST_F(DubbingTest, TheRecordingHoldsTheMicrophoneAndTheDubMixedAtTheFactor)
{
    writeSource(std::vector<std::int16_t>(kDubRate * 2 * 2, 1000), kDubRate, 2);
    testing_support::writePcmWav(dub, kDubRate, 2, std::vector<std::int16_t>(kDubRate * 2 * 3, 2000));
    createForDubbing();
    const double alone = microphoneAlone();
    ASSERT_GT(alone, 500.0);
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    ASSERT_EQ(fRecorder->put_DubbSource(ComBstr(dub.string()).get()), S_OK);
    ASSERT_EQ(fRecorder->put_DubbFactor(0.5), S_OK);
    const fs::path target = dir / "dubbed.wma";

    ASSERT_EQ(prepare(rmWmaDubbing, target), S_OK);
    EXPECT_EQ(filterNames(),
        (std::vector<std::string> { "Audio Capture", "Src Player", "InfTee", "DirectSound Renderer",
            "Audio Mixer", "Volume Metter", "OzAutoGain", "ASF Writer" }));
    ASSERT_EQ(fRecorder->resume(), S_OK);
    // Past the source's two seconds, so that all of them have reached the writer at the stop.
    captureWithDub(22);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    EXPECT_EQ(fSink->states(),
        (std::vector<std::int64_t> { rsInitializing, rsPaused, rsRecording, rsStopping, rsIdle }));
    EXPECT_TRUE(audioErrors().empty());
    const auto words = decodedWords(target);
    EXPECT_GE(words.size(), 2u * 22050);
    // 1000 + 0.5 * 2000: twice the microphone alone.
    EXPECT_NEAR(meanBetween(words, 0.3, 1.8) / alone, 2.0, 0.04);
    // The speakers got the dub alone, never the microphone: only the dub's words reached them.
    const auto played = speaker->allBytes();
    ASSERT_FALSE(played.empty());
    for (std::size_t i = 0; i + 1 < played.size(); i += 2)
        ASSERT_EQ(static_cast<std::int16_t>(played[i] | played[i + 1] << 8), 2000) << "byte " << i;
}

TEST_F(DubbingTest, AStalledDubNeitherHoldsUpNorShortensTheMicrophone)
{
    writeSource(std::vector<std::int16_t>(kDubRate * 2 * 2, 1000), kDubRate, 2);
    testing_support::writePcmWav(dub, kDubRate, 2, std::vector<std::int16_t>(kDubRate * 2 * 3, 2000));
    createForDubbing();
    const double alone = microphoneAlone();
    retainDub = true;
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    ASSERT_EQ(fRecorder->put_DubbSource(ComBstr(dub.string()).get()), S_OK);
    // At 0 the dub leaves no mark: every microphone buffer, mixed or not, keeps its level.
    ASSERT_EQ(fRecorder->put_DubbFactor(0.0), S_OK);
    const fs::path target = dir / "stalled.wma";

    ASSERT_EQ(prepare(rmWmaDubbing, target), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    // All of it at once, past the source's two seconds: the dub player has run out of buffers
    // long before the end.
    capture(2.2, 2100);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    EXPECT_TRUE(audioErrors().empty());
    const auto words = decodedWords(target);
    EXPECT_GE(words.size(), 2u * 22050);
    EXPECT_NEAR(meanBetween(words, 0.3, 1.8) / alone, 1.0, 0.02) << "the microphone was not kept";
    // The dub did stall: the speaker holds all the player's buffers and got no more.
    EXPECT_LE(speaker->sampleCount(), KSrcPlayer::kBufferCount);
}

TEST_F(DubbingTest, TheFactorSetsTheSpeakerVolumeAndMonitoringMutesAndRestoresIt)
{
    writeSource(testing_support::sineSamples(440.0, kDubRate, 0.5, 9000.0, 2), kDubRate, 2);
    testing_support::writePcmWav(
        dub, kDubRate, 2, testing_support::sineSamples(200.0, kDubRate, 0.5, 5000.0, 2));
    createForDubbing();
    ASSERT_EQ(prepare(rmWmaDubbing, dir / "volume.wma"), S_OK);
    // Monitoring is off until asked for.
    EXPECT_EQ(speakerVolume(), media::VOLUME_SILENT);

    struct Case {
        double factor;
        long volume;
    };
    const Case cases[] = {
        { 1.0, 0 },
        { 0.5, -903 },
        { 0.1, -3000 },
        { 0.01, -6000 },
        { 0.001, -6000 },
        { 0.0, -6000 },
        { -1.0, -6000 },
        { 2.0, 0 },
        { 0.3, -1568 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        ASSERT_EQ(fRecorder->put_DubbFactor(c.factor), S_OK);
        EXPECT_EQ(speakerVolume(), c.volume);
    }

    // Muting keeps the volume the factor gave; monitoring again brings it back.
    ASSERT_EQ(fRecorder->put_Monitor(0), S_OK);
    EXPECT_EQ(speakerVolume(), media::VOLUME_SILENT);
    ASSERT_EQ(fRecorder->put_Monitor(1), S_OK);
    EXPECT_EQ(speakerVolume(), -1568);

    // Asked twice in a row, neither muting saves the silence over the volume to restore, and
    // monitoring asked again keeps the volume it has.
    const std::int32_t twice[] = { 0, 0, 1, 1 };
    for (const std::int32_t monitor : twice)
        ASSERT_EQ(fRecorder->put_Monitor(monitor), S_OK);
    EXPECT_EQ(speakerVolume(), -1568);
    // A factor set while muted is heard at once (as above) and is what the next mute keeps.
    ASSERT_EQ(fRecorder->put_Monitor(0), S_OK);
    ASSERT_EQ(fRecorder->put_DubbFactor(0.5), S_OK);
    ASSERT_EQ(fRecorder->put_Monitor(1), S_OK);
    EXPECT_EQ(speakerVolume(), -903);
    ASSERT_EQ(fRecorder->put_Monitor(0), S_OK);
    ASSERT_EQ(fRecorder->put_Monitor(1), S_OK);
    EXPECT_EQ(speakerVolume(), -903);
    ASSERT_EQ(fRecorder->close(), S_OK);

    // A graph built with monitoring on keeps the speaker's own volume.
    ASSERT_EQ(prepare(rmWmaDubbing, dir / "volume.wma"), S_OK);
    EXPECT_EQ(speakerVolume(), media::VOLUME_FULL);
}

TEST_F(DubbingTest, SwitchingModesStopsTheRecordingAndPreparesTheOtherGraph)
{
    // A microphone gives both formats; the file device gives its file's, read when it is made,
    // so the source is rewritten for the next graph while the current one records.
    const auto wavTone = testing_support::sineSamples(440.0, 22050, 1.0, 9000.0);
    writeSource(wavTone);
    testing_support::writePcmWav(
        dub, kDubRate, 2, testing_support::sineSamples(200.0, kDubRate, 1.0, 5000.0, 2));
    createForDubbing();
    const fs::path wav = dir / "first.wav";
    const fs::path wma = dir / "second.wma";

    ASSERT_EQ(prepare(rmWav, wav), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(0.5, 500);
    writeSource(testing_support::sineSamples(440.0, kDubRate, 2.0, 9000.0, 2), kDubRate, 2);
    fSink->clear();
    // The same mode again changes nothing.
    ASSERT_EQ(fRecorder->switchRecorderMode(ComBstr(wav.string()).get(), rmWav), S_OK);
    EXPECT_TRUE(fSink->states().empty());
    TRecorderState state = rsIdle;
    ASSERT_EQ(fRecorder->getState(&state), S_OK);
    EXPECT_EQ(state, rsRecording);

    ASSERT_EQ(fRecorder->switchRecorderMode(ComBstr(wma.string()).get(), rmWmaDubbing), S_OK);
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsStopping, rsInitializing, rsPaused }));
    EXPECT_EQ(filterNames(),
        (std::vector<std::string> { "Audio Capture", "Src Player", "InfTee", "DirectSound Renderer",
            "Audio Mixer", "Volume Metter", "OzAutoGain", "ASF Writer" }));
    ComBstr targetNow;
    ASSERT_EQ(fRecorder->get_targetFile(targetNow.out()), S_OK);
    EXPECT_EQ(targetNow.toUtf8(), wma.string());
    // The WAV recording was completed by the switch's stop.
    const auto chunks = chunksOf(wav);
    ASSERT_NE(find(chunks, "data"), nullptr);
    EXPECT_EQ(find(chunks, "data")->payload.size(), 11025u * 2);

    ASSERT_EQ(fRecorder->resume(), S_OK);
    captureWithDub(10);
    writeSource(wavTone);
    fSink->clear();
    ASSERT_EQ(fRecorder->switchRecorderMode(ComBstr(wav.string()).get(), rmWav), S_OK);
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsStopping, rsInitializing, rsPaused }));
    EXPECT_EQ(filterNames(), (std::vector<std::string> { "Audio Capture", "Volume Metter", "WavWriter" }));
    EXPECT_NEAR(decodedWords(wma).size() / 22050.0, 1.0, 0.1);
    // The dub branch went with its graph: the factor reaches no speaker now.
    EXPECT_EQ(fRecorder->put_DubbFactor(0.5), S_OK);
    EXPECT_EQ(speakerVolume(), media::VOLUME_SILENT);
    ASSERT_EQ(fRecorder->stop(), S_OK);
}

TEST_F(DubbingTest, EachFailingStepOfTheDubBranchAnswersItsCodeAndLeavesTheGraphEmpty)
{
    struct Case {
        Step step;
        HRESULT code;
    };
    const Case cases[] = {
        { Step::SetDubbSource, ZAVREC_E_DUBB_SOURCE },
        { Step::AddSrcPlayer, ZAVREC_E_ADD_SRC_PLAYER },
        { Step::AddInfTee, ZAVREC_E_ADD_INF_TEE },
        { Step::AddRenderer, ZAVREC_E_DSOUND_RENDERER },
        { Step::RendererVolume, ZAVREC_E_RENDERER_VOLUME },
        { Step::AddMixer, ZAVREC_E_ADD_AUDIO_MIXER },
        { Step::AddVolumeMeter, ZAVREC_E_ADD_VOLUME_METER },
        { Step::AddAutoGain, ZAVREC_E_ADD_AUTO_GAIN },
        { Step::ConnectCapture, ZAVREC_E_CONNECT_FIRST },
        { Step::ConnectAutoGain, ZAVREC_E_CONNECT_AUTO_GAIN },
        { Step::ConnectMixer, ZAVREC_E_CONNECT_SECOND },
        { Step::ConnectWriter, ZAVREC_E_CONNECT_WRITER },
        { Step::ConnectSrcPlayer, ZAVREC_E_CONNECT_SRC_PLAYER },
        { Step::ConnectTeeMixer, ZAVREC_E_CONNECT_TEE_MIXER },
        { Step::ConnectTeeRenderer, ZAVREC_E_CONNECT_TEE_RENDERER },
    };
    writeSource(testing_support::sineSamples(440.0, kDubRate, 0.5, 9000.0, 2), kDubRate, 2);
    testing_support::writePcmWav(
        dub, kDubRate, 2, testing_support::sineSamples(200.0, kDubRate, 0.5, 5000.0, 2));
    createForDubbing();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        failing = c.step;
        fSink->clear();
        EXPECT_EQ(prepare(rmWmaDubbing, dir / "step.wma"), c.code);
        EXPECT_EQ(fSink->states(), std::vector<std::int64_t> { rsInitializing });
        EXPECT_TRUE(filterNames().empty());
        failing.reset();
        EXPECT_EQ(prepare(rmWmaDubbing, dir / "step.wma"), S_OK);
        ASSERT_EQ(fRecorder->close(), S_OK);
    }
}

TEST_F(DubbingTest, TheDubSourceIsCheckedWhenTheGraphIsBuiltAndMayChangeWhilePaused)
{
    writeSource(testing_support::sineSamples(440.0, kDubRate, 0.5, 9000.0, 2), kDubRate, 2);
    testing_support::writePcmWav(
        dub, kDubRate, 2, testing_support::sineSamples(200.0, kDubRate, 0.5, 5000.0, 2));
    const fs::path notAudio = dir / "notes.txt";
    testing_support::writeFileBytes(notAudio, Bytes { 'h', 'e', 'l', 'l', 'o' });
    create();
    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);

    struct Case {
        const char* name;
        fs::path path;
        HRESULT code;
    };
    const Case cases[] = {
        { "no background: silence", "", S_OK },
        { "a WAV file", dub, S_OK },
        { "a missing file", dir / "gone.wav", ZAVREC_E_DUBB_SOURCE },
        { "not audio", notAudio, ZAVREC_E_DUBB_SOURCE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fRecorder->put_DubbSource(ComBstr(c.path.string()).get()), S_OK);
        EXPECT_EQ(prepare(rmWmaDubbing, dir / "source.wma"), c.code);
        ASSERT_EQ(fRecorder->close(), S_OK);
    }

    // Between pauses the player takes a new file at once and refuses what it cannot play;
    // while recording the path is only kept for the next graph.
    ASSERT_EQ(fRecorder->put_DubbSource(ComBstr("").get()), S_OK);
    ASSERT_EQ(prepare(rmWmaDubbing, dir / "source.wma"), S_OK);
    EXPECT_EQ(fRecorder->put_DubbSource(ComBstr(dub.string()).get()), S_OK);
    EXPECT_TRUE(media::failed(fRecorder->put_DubbSource(ComBstr(notAudio.string()).get())));
    ASSERT_EQ(fRecorder->resume(), S_OK);
    EXPECT_EQ(fRecorder->put_DubbSource(ComBstr(dub.string()).get()), S_FALSE);
    ASSERT_EQ(fRecorder->stop(), S_OK);
}

// The recorder made as a client makes it lists the devices of the sound layer's list.
TEST(RecorderDevices, TheDefaultDeviceListIsTheMachinesCaptureDeviceList)
{
    const fs::path wav = testing_support::TestEnvironment::makeScratchDir("devices") / "voice.wav";
    testing_support::writePcmWav(wav, 22050, 1, testing_support::sineSamples(440.0, 22050, 0.2));
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", wav.c_str(), 1), 0);

    const auto devices = CaptureDeviceListSource().captureDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].friendlyName, "Test File Device (voice.wav)");
    EXPECT_EQ(devices[0].moniker, "file:" + wav.string());

    ComPtr<IVoiceRecorder> recorder;
    ASSERT_EQ(platform::com::createInstance<KVoiceRecorder>(IID_IVoiceRecorder, recorder.putVoid()), S_OK);
    EXPECT_EQ(recorder->put_CaptureDevice(ComBstr("Test File Device (voice.wav)").get()), S_OK);
    ComBstr chosen;
    ASSERT_EQ(recorder->get_CaptureDevice(chosen.out()), S_OK);
    EXPECT_EQ(chosen.toUtf8(), "Test File Device (voice.wav)");
}

} // namespace
