/*
 * Plays the player's samples through a two-filter graph ending in PulseAudio. write puts samples
 * on a queue and returns without waiting for playback, while fillBuffer takes them off in blocks
 * and waits when there are none. The queue is the state both sides share, and the mutex guards it.
 */
#include "platform/swf/SwfPulseOutput.h"

#include "platform/media/FilterGraph.h"
#include "platform/media/MediaResult.h"
#include "platform/media/MediaSample.h"
#include "platform/media/SourceFilter.h"
#include "platform/media/pulse/PulseRenderer.h"
#include "platform/swf/SwfSoundDecoder.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform::swf {

using namespace media;

namespace {
// A full block of 4096 bytes is 2048 samples, or 1024 stereo frames. The queue limit below counts
// samples of both channels, not frames.
constexpr std::size_t kBlockBytes = 4096;
constexpr std::size_t kMaxQueued = std::size_t(SwfSoundDecoder::kRate) * SwfSoundDecoder::kChannels; // 1 s
const WaveFormat kFormat = WaveFormat::pcm(SwfSoundDecoder::kRate, SwfSoundDecoder::kChannels, 16);
}

// A live source whose samples are what the player wrote, in blocks of at most kBlockBytes.
class SwfQueueSource : public SourceFilter {
public:
    void push(std::span<const std::int16_t> samples)
    {
        {
            std::lock_guard lock(fMutex);
            fQueue.insert(fQueue.end(), samples.begin(), samples.end());
            // The limit is a multiple of the channel count, so dropping the excess keeps left and
            // right in their places as long as writes hold whole frames.
            if (fQueue.size() > kMaxQueued)
                fQueue.erase(
                    fQueue.begin(), fQueue.begin() + static_cast<std::ptrdiff_t>(fQueue.size() - kMaxQueued));
        }
        // Notified after the lock is released, so the woken reader need not wait for it.
        fWake.notify_all();
    }

protected:
    std::vector<MediaType> offeredTypes() const override { return { MediaType::audio(kFormat) }; }
    PoolProperties decidePool(const MediaType&) override { return { 4, kBlockBytes }; }
    bool isLive() const override { return true; }

    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override
    {
        std::unique_lock lock(fMutex);
        // False only when a stop was requested with the queue empty; samples still queued at a
        // stop make it true and are delivered.
        if (!fWake.wait(lock, stop, [&] { return !fQueue.empty(); }))
            return S_FALSE;
        // Bytes become samples, then are rounded down to an even count so that a block does not
        // split a frame: a capacity of 1002 bytes gives 501, then 500 samples.
        const std::size_t n = std::min(fQueue.size(), std::min(sample.capacity(), kBlockBytes) / 2 / 2 * 2);
        auto bytes = sample.buffer();
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::uint16_t>(fQueue[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        fQueue.erase(fQueue.begin(), fQueue.begin() + static_cast<std::ptrdiff_t>(n));
        sample.setActualLength(n * 2);
        // In units of 100 ns. Multiplying comes first, because dividing the frame count by the
        // rate would give 0 for a block shorter than a second. Each block begins where the last
        // ended, whatever time was spent waiting.
        const REFERENCE_TIME length = REFERENCE_TIME(n / 2) * 10'000'000 / SwfSoundDecoder::kRate;
        sample.setTime(fTime, fTime + length);
        fTime += length;
        return S_OK;
    }

private:
    std::mutex fMutex;
    std::condition_variable_any fWake;
    std::deque<std::int16_t> fQueue;
    REFERENCE_TIME fTime = 0;
};

SwfPulseOutput::SwfPulseOutput() = default;

SwfPulseOutput::~SwfPulseOutput()
{
    // Stopped in the body, while the source and the graph are both still alive.
    if (fGraph)
        fGraph->stop();
}

std::unique_ptr<SwfPulseOutput> SwfPulseOutput::open(std::string& error, const std::string& sinkName)
{
    std::unique_ptr<SwfPulseOutput> out(new SwfPulseOutput);
    out->fSource = std::make_shared<SwfQueueSource>();
    auto renderer = std::make_shared<PulseRenderer>(sinkName);
    out->fGraph = std::make_unique<FilterGraph>();
    auto& graph = *out->fGraph;
    HRESULT hr = graph.addFilter(out->fSource, "movie sound");
    // Each step runs only if those before it succeeded, so hr keeps the first failure and that is
    // the one described in error.
    if (SUCCEEDED(hr))
        hr = graph.addFilter(renderer, "speaker");
    if (SUCCEEDED(hr))
        hr = graph.connect(out->fSource->output(), renderer->input());
    if (SUCCEEDED(hr))
        hr = graph.setClock(nullptr);
    if (SUCCEEDED(hr))
        hr = graph.run();
    if (FAILED(hr)) {
        graph.stop();
        error = describeResult(hr);
        return nullptr;
    }
    return out;
}

void SwfPulseOutput::write(std::span<const std::int16_t> stereo)
{
    fSource->push(stereo);
}

} // namespace platform::swf
