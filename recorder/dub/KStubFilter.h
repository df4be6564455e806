#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "dub/KAudioResampler.h"
#include "dub/KBaseEncoder.h"

namespace zavrec {

// The last filter of the dub player's own graph: converts every decoded buffer to 44100 Hz
// stereo 16-bit and queues it for the player's output thread, which takes it with readBuffer.
// The queue holds at most kQueueLimit buffers; a full queue holds the decoder back, so the file
// is decoded only so far ahead. When the file has ended and the queue has been read empty, the
// queue watcher reports completion (EC_COMPLETE) to the inner graph, whose owner then rewinds.
class KStubFilter final : public KBaseEncoder {
public:
    static constexpr const char* kFilterName = "Stub Renderer";
    static constexpr std::size_t kQueueLimit = 100;
    static constexpr std::uint32_t kOutputRate = 44100;
    static constexpr std::uint16_t kOutputChannels = 2;

    KStubFilter();
    ~KStubFilter() override;

    media::HRESULT stop() override;

    // On the dub player's output thread: copies the oldest queued bytes into `buffer`, at most
    // its size (the rest of a larger buffer stays queued for the next call), and sets `length`
    // and the times of the queued buffer. Blocks while the queue is empty and the filter runs;
    // wakes on `stop`. `length` is 0 when there is nothing to hand out: while stopped (after a
    // pause of up to 10 ms, so a caller that loops does not spin), while the input is not
    // connected (up to 100 ms), and when woken without data.
    media::HRESULT readBuffer(std::span<std::uint8_t> buffer, std::size_t& length,
        media::REFERENCE_TIME& start, media::REFERENCE_TIME& stop, std::stop_token stopToken = {});

    // Sets the resampler up for the format of the input connection; nothing when unconnected.
    void prepareResampler();

    // Drops every queued buffer.
    void clearQueue();

    std::size_t queuedCount() const;
    // True once a decoder thread waits for room in the full queue; lets a test see the
    // back-pressure happen without guessing a delay.
    bool waitForBlockedWriter(std::chrono::milliseconds timeout) const;

protected:
    media::HRESULT receiveSample(const media::SamplePtr& sample) override;
    void onEndOfStream() override;
    media::HRESULT onStart() override;
    media::HRESULT onStop() override { return media::S_OK; }
    void onBeginFlush() override;

private:
    struct Queued {
        media::SamplePtr sample;
        std::size_t offset = 0; // bytes already handed out
    };

    void watchQueue(std::stop_token stop);
    void stopWatcher();
    // A wait that only paces a caller that would otherwise spin.
    void pace(std::chrono::milliseconds delay, std::stop_token stopToken);

    KAudioResampler fResampler;

    // fMutex guards the queue, the resampler and fQuit, and pairs with fChanged, which wakes
    // every waiter (reader, writer, watcher) on any change.
    mutable std::mutex fMutex;
    mutable std::condition_variable_any fChanged;
    std::deque<Queued> fQueue;
    bool fQuit = false;
    int fBlockedWriters = 0;

    std::atomic<bool> fStopped { false };
    std::jthread fWatcher;
};

} // namespace zavrec
