#include "testing/FileSizeLimit.h"
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/resource.h>

#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "recorder/component/tests/FakeRecordingGraph.h"
#include "testing/Ffprobe.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "testing/recorder/InProcessRecorderTest.h"

// convert2adpcm and convert2pcm as a client reaches them: the result of the call, then the end
// of the conversion as the state event rsIdle (or an audio error first), with real files
// judged by ffprobe. The graphs behind them have their own tests in adpcm/.

using namespace zavrec;
using namespace testing_support;
using namespace std::chrono_literals;
using platform::com::ComBstr;
using platform::com::ComPtr;
using recorder_tests::FakeDevices;
using recorder_tests::FakeGraph;
namespace fs = std::filesystem;

namespace {

using testing_support::FileSizeLimit;

// Holds the errors told on the converter's thread until the test opens it.
class ErrorGate {
public:
    void pass()
    {
        std::unique_lock lock(fLock);
        fHeld = true;
        fChanged.notify_all();
        fChanged.wait_for(lock, 60s, [this] { return fOpen; });
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(fLock);
        return fChanged.wait_for(lock, 60s, [this] { return fHeld; });
    }
    void open()
    {
        {
            std::lock_guard lock(fLock);
            fOpen = true;
        }
        fChanged.notify_all();
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fHeld = false;
    bool fOpen = false;
};

class AdpcmConversionTest : public InProcessRecorderTest {
protected:
    void SetUp() override
    {
        fDir = TestEnvironment::makeScratchDir();
        KVoiceRecorder::Dependencies dependencies;
        dependencies.devices = std::make_shared<FakeDevices>(
            std::vector<CaptureDevice> { { "Built-in Microphone", "alsa_input.builtin" } });
        dependencies.makeGraph = [](IGraphErrorCallback&) { return std::make_unique<FakeGraph>(); };
        ASSERT_NO_FATAL_FAILURE(createRecorder(std::move(dependencies)));
    }

    fs::path tone(const std::string& name, std::uint16_t channels = 1, double seconds = 2.0)
    {
        const fs::path file = fDir / name;
        writePcmWav(file, 22050, channels, sineSamples(440.0, 22050, seconds, 10000.0, channels));
        return file;
    }

    HRESULT call(HRESULT (IVoiceRecorder::*method)(BSTR, BSTR), const fs::path& a, const fs::path& b)
    {
        return (fRecorder.get()->*method)(ComBstr(a.string()).get(), ComBstr(b.string()).get());
    }

    fs::path fDir;
};

} // namespace

// After a WAV recording the client packs the file into ADPCM and, later, unpacks it again; each
// conversion ends with one state event, rsIdle.
TEST_F(AdpcmConversionTest, Convert2AdpcmAndConvert2PcmEndIdle)
{
    recordWav(fDir / "take.wav");
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(call(&IVoiceRecorder::convert2adpcm, tone("tone.wav"), packed), S_OK);
    ASSERT_TRUE(waitForIdleEvent()) << "no rsIdle after convert2adpcm";
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle }));
    EXPECT_EQ(state(), rsIdle);
    auto probed = ffprobe(packed);
    ASSERT_TRUE(probed && probed->stream("audio"));
    EXPECT_EQ(probed->stream("audio")->at("codec_name"), "adpcm_ms");
    EXPECT_EQ(probed->stream("audio")->at("channels"), "1");

    recordWav(fDir / "take.wav");
    const fs::path unpacked = fDir / "unpacked.wav";
    ASSERT_EQ(call(&IVoiceRecorder::convert2pcm, packed, unpacked), S_OK);
    ASSERT_TRUE(waitForIdleEvent()) << "no rsIdle after convert2pcm";
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle }));
    probed = ffprobe(unpacked);
    ASSERT_TRUE(probed && probed->stream("audio"));
    EXPECT_EQ(probed->stream("audio")->at("codec_name"), "pcm_s16le");
    EXPECT_EQ(probed->stream("audio")->at("sample_rate"), "22050");
    EXPECT_NEAR(std::stod(probed->formatValue("duration")), 2.0, 0.05);
}

// What the graph refuses while it is built is the call's result; the state stays and nothing
// is written.
TEST_F(AdpcmConversionTest, AStereoSourceIsRefusedByItsConnectionCode)
{
    recordWav(fDir / "take.wav");
    EXPECT_EQ(call(&IVoiceRecorder::convert2adpcm, tone("stereo.wav", 2), fDir / "out.wav"),
        ZAVREC_E_CONNECT_THIRD);
    EXPECT_EQ(call(&IVoiceRecorder::convert2pcm, fDir / "missing.wav", fDir / "out.wav"), ZAVREC_E_WMA_OPEN);
    EXPECT_EQ(state(), rsWavWritten);
    EXPECT_TRUE(fSink->events().empty());
    EXPECT_FALSE(fs::exists(fDir / "out.wav"));
}

// A disk that fills while converting: the client hears the error, then rsIdle, and finds no
// half-written file under the target's name.
TEST_F(AdpcmConversionTest, AFailureWhileConvertingIsAnAudioErrorThenIdle)
{
    const fs::path source = tone("long.wav", 1, 20.0); // written before the limit: ~880 kB
    recordWav(fDir / "take.wav");
    {
        FileSizeLimit limit(40000); // the ADPCM file needs about 225 kB
        ASSERT_EQ(call(&IVoiceRecorder::convert2adpcm, source, fDir / "packed.wav"), S_OK);
        ASSERT_TRUE(waitForIdleEvent());
    }
    const auto events = fSink->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireAudioError);
    ASSERT_EQ(events[0].arguments.size(), 1u);
    EXPECT_LT(events[0].arguments[0].toInt64().value_or(0), 0);
    EXPECT_EQ(events[1].dispId, _IAudioMixEvents::fireStateChanged);
    EXPECT_EQ(state(), rsIdle);
    EXPECT_FALSE(fs::exists(fDir / "packed.wav"));
    for (const auto& entry : fs::directory_iterator(fDir))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// A client goes on once it has seen a conversion fail, before the converter's thread has told the
// conversion's end (held here after the failure): it prepares and starts its next recording. The
// end told then leaves the recorder recording, with no rsIdle after the recording's states; a
// conversion that fails after it is still told.
TEST_F(AdpcmConversionTest, AConversionsEndToldDuringTheNextRecordingLeavesItRecording)
{
    const fs::path source = tone("long.wav", 1, 20.0);
    recordWav(fDir / "take.wav");
    const auto gate = std::make_shared<ErrorGate>();
    fSink->setDuringEvent([gate](DISPID dispId) {
        if (dispId == _IAudioMixEvents::fireAudioError)
            gate->pass();
    });
    {
        FileSizeLimit limit(40000);
        ASSERT_EQ(call(&IVoiceRecorder::convert2adpcm, source, fDir / "packed.wav"), S_OK);
        ASSERT_TRUE(gate->waitUntilHeld());
    }
    ASSERT_EQ(fRecorder->prepareToRecord(ComBstr((fDir / "next.wav").string()).get(), rmWav), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    gate->open();
    // The converter's thread tells one conversion after the other: this one's failure comes once
    // the first one's end has been told.
    const auto errorsTold = [&] {
        std::size_t errors = 0;
        for (const auto& event : fSink->events())
            errors += event.dispId == _IAudioMixEvents::fireAudioError ? 1 : 0;
        return errors;
    };
    {
        FileSizeLimit limit(40000);
        ASSERT_EQ(call(&IVoiceRecorder::convert2adpcm, source, fDir / "packed.wav"), S_OK);
        for (std::size_t seen = fSink->events().size() + 1; errorsTold() < 2; ++seen)
            ASSERT_TRUE(fSink->waitForEvents(seen, 60s)) << "the second conversion's failure";
    }
    EXPECT_EQ(state(), rsRecording);
    const std::vector<std::int64_t> states = fSink->states();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), rsRecording);
}
