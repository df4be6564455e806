#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "component/CaptureDeviceListSource.h"
#include "component/KDSRecordingGraph.h"
#include "component/KVoiceRecorder.h"
#include "dub/KAudioMixer.h"
#include "dub/KSrcPlayer.h"
#include "filters/FileResult.h"
#include "platform/com/Com.h"
#include "platform/media/ManualClock.h"
#include "platform/media/ffmpeg/AsfWriterFilter.h"
#include "platform/media/ffmpeg/RenderFile.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/wmf/PcmReader.h"
#include "recorder/component/tests/FakeRecordingGraph.h"
#include "testing/Ffprobe.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "testing/recorder/InProcessRecorderTest.h"

// Recordings through the component's interface with its real graph: the file-backed capture
// device plays a WAV made here, on a manual clock, so each test decides exactly how much audio
// is captured.

using namespace zavrec;
using namespace std::chrono_literals;
using platform::com::ComBstr;
using platform::com::ComPtr;
using recorder_tests::FakeDevices;
using testing_support::Bytes;
namespace fs = std::filesystem;

namespace {

using Step = KDSRecordingGraph::Step;
constexpr media::REFERENCE_TIME kSecond = 10'000'000;

fs::path installRoot()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

fs::path voiceProfile()
{
    return installRoot() / "sounds" / "profiles" / "wma-mixed.zav.prx";
}

// Samples alternating between +amplitude and -amplitude: every level window's mean is exactly
// the amplitude.
std::vector<std::int16_t> square(std::int16_t amplitude, std::size_t count)
{
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = i % 2 ? -amplitude : amplitude;
    return out;
}

template <class T> std::vector<T> joined(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Chunk {
    std::string id;
    Bytes payload;
};

// The top-level chunks of a RIFF file, in order; empty when it is not one.
std::vector<Chunk> chunksOf(const fs::path& file)
{
    const Bytes bytes = testing_support::readFileBytes(file);
    std::vector<Chunk> chunks;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF")
        return chunks;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size
            = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | std::uint32_t(bytes[at + 7]) << 24;
        const std::size_t end = std::min(bytes.size(), at + 8 + size);
        chunks.push_back({ std::string(bytes.begin() + at, bytes.begin() + at + 4),
            Bytes(bytes.begin() + at + 8, bytes.begin() + end) });
        at = at + 8 + size + (size & 1);
    }
    return chunks;
}

std::vector<std::string> idsOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

const Chunk* find(const std::vector<Chunk>& chunks, const std::string& id)
{
    for (const Chunk& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Waits for a condition the recording reaches on its own threads; false after five seconds.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Holds each error the graph reports at a gate, on the graph's event thread, until the test opens
// the gate; then passes it on to the recorder.
class GatedErrors : public IGraphErrorCallback {
public:
    IGraphErrorCallback& passingTo(IGraphErrorCallback& next)
    {
        fNext = &next;
        return *this;
    }
    void onGraphError(HRESULT hr, const std::string& description) override
    {
        {
            std::unique_lock lock(fMutex);
            ++fHeld;
            fChanged.notify_all();
            fChanged.wait(lock, [this] { return fOpen; });
        }
        fNext->onGraphError(hr, description);
    }
    int held()
    {
        std::lock_guard lock(fMutex);
        return fHeld;
    }
    void open()
    {
        {
            std::lock_guard lock(fMutex);
            fOpen = true;
        }
        fChanged.notify_all();
    }

private:
    IGraphErrorCallback* fNext = nullptr;
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fHeld = 0;
    bool fOpen = false;
};

class RecordingTest : public testing_support::InProcessRecorderTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestEnvironment::makeScratchDir("recording");
        source = dir / "source.wav";
        // The dub branch plays to a renderer that keeps what it is given, never to a sound card.
        media::setDefaultAudioRendererFactory([this] {
            auto renderer = std::make_shared<media_testing::CollectingRenderer>();
            renderer->setRetainSamples(retainDub);
            speaker = renderer;
            return renderer;
        });
    }

    void TearDown() override
    {
        if (speaker)
            speaker->releaseRetained();
        media::setDefaultAudioRendererFactory({});
    }

    void create()
    {
        KVoiceRecorder::Dependencies dependencies;
        dependencies.devices = std::make_shared<FakeDevices>(
            std::vector<CaptureDevice> { { "Test File Device (source.wav)", "file:" + source.string() } });
        dependencies.makeGraph = [this](IGraphErrorCallback& errors) {
            KDSRecordingGraph::Options options;
            options.clock = clock;
            options.failAt = [this](Step step) { return failing && *failing == step; };
            auto graph = std::make_unique<KDSRecordingGraph>(
                gateErrors ? gatedErrors.passingTo(errors) : errors, std::move(options));
            graph_ = graph.get();
            return graph;
        };
        ASSERT_NO_FATAL_FAILURE(createRecorder(std::move(dependencies)));
    }

    void writeSource(
        const std::vector<std::int16_t>& samples, std::uint32_t rate = 22050, std::uint16_t channels = 1)
    {
        testing_support::writePcmWav(source, rate, channels, samples);
    }

    HRESULT prepare(std::int32_t mode, const fs::path& target)
    {
        return fRecorder->prepareToRecord(ComBstr(target.string()).get(), mode);
    }

    double position()
    {
        double ms = -1.0;
        fRecorder->getPosition(&ms);
        return ms;
    }

    // Lets `seconds` of the source through and waits until the writer (mode 0) or the level
    // meter (other modes) has them.
    void capture(double seconds, double untilMs)
    {
        clock->advance(static_cast<media::REFERENCE_TIME>(seconds * kSecond));
        ASSERT_TRUE(eventually([&] { return position() >= untilMs; })) << "position " << position();
    }

    std::vector<std::string> filterNames()
    {
        std::vector<std::string> names;
        for (const auto& f : graph_->filterGraph().filters())
            names.push_back(f->name());
        return names;
    }

    std::vector<HRESULT> audioErrors()
    {
        std::vector<HRESULT> out;
        for (const auto& e : fSink->events())
            if (e.dispId == _IAudioMixEvents::fireAudioError)
                out.push_back(static_cast<HRESULT>(e.arguments.at(0).toInt64().value_or(0)));
        return out;
    }

    std::vector<double> levels()
    {
        std::vector<double> out;
        for (const auto& e : fSink->events())
            if (e.dispId == _IAudioMixEvents::fireVolumeChanged)
                out.push_back(e.arguments.at(0).toDouble().value_or(-1));
        return out;
    }

    bool waitForAudioError()
    {
        return eventually([&] { return !audioErrors().empty(); });
    }

    std::shared_ptr<KAudioMixer> mixer()
    {
        return std::dynamic_pointer_cast<KAudioMixer>(graph_->filterGraph().findFilter("Audio Mixer"));
    }

    long speakerVolume()
    {
        long volume = 1;
        EXPECT_EQ(speaker->getVolume(volume), S_OK);
        return volume;
    }

    fs::path dir;
    fs::path source;
    // The speaker of the last dub branch built; with retainDub it holds every buffer it gets,
    // so the dub player runs out of buffers and stalls.
    std::shared_ptr<media_testing::CollectingRenderer> speaker;
    bool retainDub = false;
    std::shared_ptr<media::ManualClock> clock = std::make_shared<media::ManualClock>();
    std::optional<Step> failing;
    // The graph's errors reach the recorder through gatedErrors.
    bool gateErrors = false;
    GatedErrors gatedErrors;
    KDSRecordingGraph* graph_ = nullptr;
};

TEST_F(RecordingTest, AWavRecordingKeepsTheCapturedSamplesInOneDataChunkAcrossPauses)
{
    const auto tone = testing_support::sineSamples(440.0, 22050, 1.0, 9000.0);
    writeSource(tone);
    create();
    const fs::path target = dir / "message.wav";

    ASSERT_EQ(prepare(rmWav, target), S_OK);
    EXPECT_EQ(filterNames(), (std::vector<std::string> { "Audio Capture", "Volume Metter", "WavWriter" }));
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(0.5, 500);
    ASSERT_EQ(fRecorder->pause(), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    capture(0.5, 1000);
    ASSERT_EQ(fRecorder->stop(), S_OK);

    EXPECT_EQ(fSink->states(),
        (std::vector<std::int64_t> {
            rsInitializing, rsPaused, rsRecording, rsPaused, rsRecording, rsStopping, rsWavWritten }));
    EXPECT_TRUE(audioErrors().empty());
    const auto chunks = chunksOf(target);
    ASSERT_EQ(idsOf(chunks), (std::vector<std::string> { "bext", "fmt ", "data" }));
    const Bytes format = find(chunks, "fmt ")->payload;
    const Bytes expectedFormat = testing_support::pcmFormat(1, 22050, 16);
    EXPECT_TRUE(std::equal(expectedFormat.begin(), expectedFormat.end(), format.begin()));
    const Bytes bext = find(chunks, "bext")->payload;
    EXPECT_FALSE(bext.empty());
    EXPECT_EQ(std::count(bext.begin(), bext.end(), 0), static_cast<long>(bext.size()));
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(tone))
        << "the data chunk is not the source's samples";
}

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
        const fs::path target = dir / ("existing" + std::to_string(n++) + ".wav");
        testing_support::writePcmWav(target, c.rate, c.channels, before);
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
            EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(joined(before, tone)));
        } else {
            clock->advance(kSecond / 2);
            ASSERT_TRUE(waitForAudioError());
            EXPECT_EQ(audioErrors().front(), ZAVREC_E_DUBB_SOURCE);
            ASSERT_EQ(fRecorder->stop(), S_OK);
            EXPECT_TRUE(testing_support::readFileBytes(target) == original) << "the refused file was changed";
        }
    }
}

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
    const std::vector<std::int16_t> half(tone.begin(), tone.begin() + 11025);
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(half));
}

TEST_F(RecordingTest, AFullDiskEndsTheRecordingWithAnErrorEvent)
{
    writeSource(testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
    create();
    ASSERT_EQ(prepare(rmWav, "/dev/full"), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    clock->advance(kSecond / 2);
    ASSERT_TRUE(waitForAudioError());
    EXPECT_EQ(audioErrors().front(), kResultDiskFull);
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
    constexpr std::uint64_t kHeld = kLargest - 44 - kRoom;
    const auto head = testing_support::sineSamples(300.0, 22050, 0.1, 7000.0);
    const fs::path target = dir / "long.wav";
    const fs::path copy = dir / "long.original.wav";
    testing_support::writeSparsePcmWav(target, 22050, 1, head, kHeld);

    ASSERT_EQ(fRecorder->setAppend(1), S_OK);
    ASSERT_EQ(fRecorder->setWavFileOriginal(ComBstr(copy.string()).get()), S_OK);
    ASSERT_EQ(prepare(rmWav, target), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    clock->advance(kSecond);
    ASSERT_TRUE(waitForAudioError());
    EXPECT_EQ(audioErrors().front(), kResultFileTooLarge);
    EXPECT_EQ(fRecorder->stop(), S_OK);

    EXPECT_EQ(fs::file_size(target), kLargest);
    const Bytes header = testing_support::readFileBytesAt(target, 0, 44);
    ASSERT_EQ(header.size(), 44u);
    EXPECT_TRUE(
        testing_support::readFileBytesAt(target, 44, head.size() * 2) == testing_support::pcmBytes(head));
    const std::vector<std::int16_t> added(tone.begin(), tone.begin() + kRoom / 2);
    EXPECT_TRUE(
        testing_support::readFileBytesAt(target, 44 + kHeld, kRoom) == testing_support::pcmBytes(added));
    // The sizes the header gives, and what an independent reader makes of them; counting the
    // packets of 4 GiB would read them all, so ffprobe reads the headers only.
    EXPECT_EQ(testing_support::readU32(header, 4), kLargest - 8);
    EXPECT_EQ(testing_support::readU32(header, 40), kHeld + kRoom);
    const auto probe = testing_support::ffprobe(
        target.string(), std::chrono::seconds(30), testing_support::ProbeReading::Headers);
    ASSERT_TRUE(probe && probe->exitCode == 0) << (probe ? probe->errors : "ffprobe did not run");
    ASSERT_NE(probe->stream("audio"), nullptr);
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "pcm_s16le");
    EXPECT_NEAR(std::stod(probe->formatValue("duration")), double(kHeld + kRoom) / 44100.0, 0.01);
    const auto chunks = chunksOf(copy);
    ASSERT_NE(find(chunks, "data"), nullptr);
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(added));
    const auto copyProbe = testing_support::ffprobe(copy.string());
    ASSERT_TRUE(copyProbe && copyProbe->exitCode == 0);
    EXPECT_NEAR(std::stod(copyProbe->formatValue("duration")), 0.5, 0.001);
}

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
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "source.wav")
            working.push_back(entry.path());
    ASSERT_EQ(working.size(), 1u) << "the writer's working file";
    fs::remove(working[0]);

    // The gate opens once Stop has returned, or once Stop waits behind the failure it holds.
    std::atomic<bool> stopReturned { false };
    std::thread opener([&] {
        eventually([&] {
            return stopReturned || (gatedErrors.held() > 0 && graph_->filterGraph().events().size() > 0);
        });
        gatedErrors.open();
    });
    fRecorder->stop();
    const std::vector<HRESULT> toldByStop = audioErrors();
    stopReturned = true;
    opener.join();
    // File not found: the working file's name has gone.
    EXPECT_EQ(toldByStop, std::vector<HRESULT> { static_cast<HRESULT>(0x80070002u) });
    EXPECT_EQ(audioErrors(), toldByStop) << "told once";
}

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
        ASSERT_TRUE(writer && writer->profile());
        EXPECT_EQ(writer->profile()->musicSpeechClassMode, c.mode);
        ASSERT_EQ(fRecorder->close(), S_OK);
    }
}

TEST_F(RecordingTest, LevelsAreTheWindowMeansBoostedCappedAndSentOnChange)
{
    // 0.5 s each of ±1000, ±20000 and ±1500: five level windows each.
    writeSource(joined(joined(square(1000, 11025), square(20000, 11025)), square(1500, 11025)));
    struct Case {
        double boost;
        std::vector<double> levels;
    };
    const Case cases[] = {
        { 1.0, { 1000.0, 20000.0, 1500.0 } },
        { 2.0, { 2000.0, 32768.0, 3000.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boost);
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
        EXPECT_EQ(peak, 20000);
        ASSERT_EQ(fRecorder->stop(), S_OK);
    }
}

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
        writeSource(testing_support::sineSamples(440.0, c.mode == rmWav ? 22050 : 44100, 0.5, 9000.0),
            c.mode == rmWav ? 22050 : 44100);
        failing = c.step;
        fSink->clear();
        EXPECT_EQ(prepare(c.mode, dir / (c.mode == rmWav ? "step.wav" : "step.wma")), c.code);
        EXPECT_EQ(fSink->states(), std::vector<std::int64_t> { rsInitializing });
        EXPECT_TRUE(filterNames().empty());
        // The same recording builds once the step works again.
        failing.reset();
        EXPECT_EQ(prepare(c.mode, dir / (c.mode == rmWav ? "step.wav" : "step.wma")), S_OK);
        ASSERT_EQ(fRecorder->close(), S_OK);
    }
}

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
        ASSERT_EQ(fRecorder->put_Profile(ComBstr(c.profile.string()).get()), S_OK);
        EXPECT_EQ(prepare(c.mode, c.target), c.code);
        EXPECT_TRUE(filterNames().empty());
        TRecorderState state = rsIdle;
        EXPECT_EQ(fRecorder->getState(&state), S_OK);
        EXPECT_EQ(state, rsInitializing);
    }
}

TEST_F(RecordingTest, ARefusedFileNameDoesNotPassAppendOrTheCopyOnToTheNextRecording)
{
    const auto before = testing_support::sineSamples(300.0, 22050, 0.5, 5000.0);
    const auto tone = testing_support::sineSamples(700.0, 22050, 0.5, 7000.0);
    writeSource(tone);
    create();
    const fs::path target = dir / "message.wav";
    const fs::path copy = dir / "message.trans.wav";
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
    EXPECT_TRUE(find(chunks, "data")->payload == testing_support::pcmBytes(tone)) << "appended";
    EXPECT_FALSE(fs::exists(copy));
}

// ---- recording over a background sound (mode 1) ----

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
