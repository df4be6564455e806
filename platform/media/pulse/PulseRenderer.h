#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/BaseRenderer.h"
#include "platform/media/pulse/PulseConnection.h"
#include "platform/media/pulse/PulseStreamStatus.h"

struct pa_stream;

namespace media {

// Plays PCM (8, 16, 24 or 32-bit integer, 32-bit float) on a sink of the sound server.
// It does not follow the graph clock: the server plays at the device's pace, and the renderer
// writes each sample as soon as it gets it, waiting while the stream's buffer (about 200 ms)
// is full. That back-pressure holds the upstream to the pace of the device, and the graph
// clock and the sound cannot drift apart because only one of them paces the audio.
// Leaving Stopped connects to the server and opens the playback stream (corked), with a time
// limit, so a missing server or sink fails the pause; Run uncorks, Pause corks. End of stream
// is passed on (EC_COMPLETE) only after the stream has drained, so the last sample has been
// heard. A seek between a pause and the next run throws away what was still buffered.
// Volume (hundredths of a decibel, -10000 silent) is the stream's gain on the server, applied
// at once to what is playing.
class PulseRenderer : public BaseRenderer {
public:
    // `sinkName` is the server's sink name; empty plays on the default sink.
    explicit PulseRenderer(std::string sinkName = {});
    ~PulseRenderer() override;

    HRESULT stop() override;

    // Where playback is in media time: the start time of the first sample played since the
    // last run from Stopped or seek, plus what was written since, less what the stream and
    // the device still hold. VFW_E_WRONG_STATE while stopped.
    HRESULT getPosition(REFERENCE_TIME& position);

protected:
    HRESULT checkMediaType(const MediaType& type) override;
    HRESULT doRenderSample(const SamplePtr& sample) override;
    HRESULT onStartStreaming() override;
    HRESULT onStopStreaming() override;
    void onEndOfStream() override;
    void onVolumeChanged(long volume) override;
    bool followsClock() const override { return false; }
    HRESULT onActive() override;
    HRESULT onInactive() override;

private:
    HRESULT openStream(const WaveFormat& format);
    void closeStream();
    void setCorked(bool corked);
    static void onStreamWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    const std::string fSinkName;
    // Held while the connection and stream are made or dropped, and by the calls that may
    // come from any thread (volume, position); the streaming calls run only while they exist.
    std::mutex fStreamMutex;
    std::unique_ptr<PulseConnection> fConnection;
    pa_stream* fStream = nullptr;
    WaveFormat fFormat;
    PulseStreamStatus fStatus;
    std::atomic<bool> fWritable { false };
    std::atomic<bool> fDrained { false };
    std::atomic<bool> fDrainSucceeded { false };
    // Set by stop: ends a wait for room or for the drain at once.
    std::atomic<bool> fInterrupted { false };

    // The position bookkeeping; guarded by the loop's lock.
    bool fHaveBase = false;
    REFERENCE_TIME fBaseTime = 0;
    std::uint64_t fBytesWritten = 0;
    // Everything written has been played (the drain finished): nothing is held any more, even
    // when the server's timing report has not caught up yet.
    bool fPlayedOut = false;
    // lastRenderedTime() when streaming stopped; a different value at the next start means
    // the stream was flushed (a seek) meanwhile.
    REFERENCE_TIME fPausedAt = 0;
};

} // namespace media
