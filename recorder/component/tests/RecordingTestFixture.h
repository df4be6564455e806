#pragma once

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

inline fs::path installRoot()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

inline fs::path voiceProfile()
{
    return installRoot() / "sounds" / "profiles" / "wma-mixed.zav.prx";
}

// Samples alternating between +amplitude and -amplitude: every level window's mean is exactly
// the amplitude.
inline std::vector<std::int16_t> square(std::int16_t amplitude, std::size_t count)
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
inline std::vector<Chunk> chunksOf(const fs::path& file)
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

inline std::vector<std::string> idsOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

inline const Chunk* find(const std::vector<Chunk>& chunks, const std::string& id)
{
    for (const Chunk& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Waits for a condition the recording reaches on its own threads; false after five seconds.
inline bool eventually(const std::function<bool()>& condition)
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

} // namespace
