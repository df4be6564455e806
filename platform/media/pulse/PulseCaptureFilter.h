#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/SourceFilter.h"
#include "platform/media/pulse/PulseConnection.h"
#include "platform/media/pulse/PulseStreamStatus.h"

struct pa_stream;

namespace media {

// A microphone of the sound server as a live source. The output offers the formats the
// recordings ask for, 16-bit PCM at 22050 Hz mono, 44100 Hz mono and 44100 Hz stereo; the
// server converts from whatever the device delivers. Leaving Stopped connects to the server
// and opens the record stream (corked), with a time limit, so a missing server or device
// fails the pause with VFW_E_NO_AUDIO_HARDWARE, PULSE_E_DEVICE_NOT_FOUND or VFW_E_TIMEOUT
// instead of hanging; Run uncorks it, Pause corks it again, so nothing is captured while
// paused. Samples are stamped from the number of frames captured, not from a clock: the stream
// time of a recording is exactly its length.
class PulseCaptureFilter : public SourceFilter {
public:
    // `sourceName` is the server's source name (the device id of CaptureDeviceList); empty
    // captures from the server's default source.
    explicit PulseCaptureFilter(std::string sourceName = {});
    ~PulseCaptureFilter() override;

    const std::string& sourceName() const { return fSourceName; }
    // The types the output offers, in order of preference.
    static std::vector<MediaType> captureTypes();

    HRESULT pause() override;
    HRESULT run(REFERENCE_TIME streamStart) override;

protected:
    std::vector<MediaType> offeredTypes() const override { return captureTypes(); }
    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override;
    bool isLive() const override { return true; }
    HRESULT onActive() override;
    HRESULT onInactive() override;

private:
    HRESULT openStream(const WaveFormat& format);
    void closeStream();
    void setCorked(bool corked);
    // Moves captured bytes into out (from the carried rest first); the loop's lock is held.
    std::size_t takeCaptured(std::uint8_t* out, std::size_t wanted);
    static void onStreamRead(pa_stream* stream, std::size_t bytes, void* self);

    const std::string fSourceName;
    std::unique_ptr<PulseConnection> fConnection;
    pa_stream* fStream = nullptr;
    WaveFormat fFormat;
    PulseStreamStatus fStatus;
    std::atomic<bool> fReadable { false };
    // Bytes of a fragment that did not fit the previous buffer; the streaming thread's own.
    std::vector<std::uint8_t> fCarry;
    std::size_t fCarryOffset = 0;
    std::uint64_t fFramesCaptured = 0;
};

} // namespace media
