/*
 * Feeds audio samples to a PulseAudio playback stream and works out the playback position from the
 * bytes written. onActive opens the stream corked, onStartStreaming uncorks it, doRenderSample
 * writes data as room appears, onEndOfStream waits for the drain and onInactive closes the stream.
 * The libpulse callbacks set atomic flags and wake the connection, and the waiting methods test
 * those flags. Where both locks are needed, fStreamMutex is taken before the loop's lock; the
 * reverse order could deadlock two threads.
 */
#include "platform/media/pulse/PulseRenderer.h"

#include <algorithm>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include "platform/media/pulse/PulseFormat.h"
#include "platform/media/pulse/PulseResult.h"

namespace media {

namespace {

// How long a write may wait for room in the stream before the device counts as stuck:
// far beyond the buffer's length, so only a hung server trips it.
constexpr std::chrono::milliseconds kWriteStall { 5000 };

// Converts hundredths of a decibel to a gain shared by all channels: -600 becomes -6.0 dB, about
// half the amplitude. VOLUME_SILENT and below mute outright instead of leaving a very faint
// signal.
pa_cvolume streamVolume(long volume, std::uint8_t channels)
{
    pa_cvolume cv;
    const pa_volume_t v = volume <= VOLUME_SILENT ? PA_VOLUME_MUTED
                                                  : pa_sw_volume_from_dB(static_cast<double>(volume) / 100.0);
    pa_cvolume_set(&cv, channels, v);
    return cv;
}

} // namespace

PulseRenderer::PulseRenderer(std::string sinkName)
    : fSinkName(std::move(sinkName))
{
}

// Stops here because the base destructor can no longer reach this class's overrides. closeStream
// does nothing harmful when the stream is already closed.
PulseRenderer::~PulseRenderer()
{
    stop();
    closeStream();
}

HRESULT PulseRenderer::checkMediaType(const MediaType& type)
{
    if (type.majorType != MajorType::Audio || !type.format || type.subtype != type.format->formatTag)
        return VFW_E_TYPE_NOT_ACCEPTED;
    pa_sample_spec sampleSpec {};
    pa_channel_map map {};
    return pulseSampleSpec(*type.format, sampleSpec, map) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PulseRenderer::stop()
{
    // The flag and the wake come before the base class stops, so a streaming thread waiting for
    // room or for the drain gives up at once instead of sitting out its time limit.
    fInterrupted.store(true);
    if (fConnection)
        fConnection->wake();
    return BaseRenderer::stop();
}

HRESULT PulseRenderer::onActive()
{
    // stop() leaves this set; without clearing it, the first wait for room would end early and
    // drop the rest of the sample.
    fInterrupted.store(false);
    fHaveBase = false;
    fBytesWritten = 0;
    fPlayedOut = false;
    fPausedAt = 0;
    if (!input().isConnected())
        return S_OK;
    const HRESULT hr = openStream(*input().connectionMediaType().format);
    // openStream can fail with the connection or the stream already made, so what exists is
    // released here.
    if (failed(hr))
        closeStream();
    return hr;
}

HRESULT PulseRenderer::onInactive()
{
    closeStream();
    return S_OK;
}

void PulseRenderer::onStreamWrite(pa_stream*, std::size_t, void* self)
{
    auto* renderer = static_cast<PulseRenderer*>(self);
    // Set before the wake, so the woken thread finds its condition true.
    renderer->fWritable.store(true);
    renderer->fConnection->wake();
}

void PulseRenderer::onDrained(pa_stream*, int success, void* self)
{
    // A failed drain (the stream went away) ends the wait the same way.
    auto* renderer = static_cast<PulseRenderer*>(self);
    // The result is stored before fDrained, so a thread that sees fDrained reads the result
    // belonging to this drain.
    renderer->fDrainSucceeded.store(success != 0);
    renderer->fDrained.store(true);
    renderer->fConnection->wake();
}

HRESULT PulseRenderer::openStream(const WaveFormat& format)
{
    closeStream();
    std::lock_guard guard(fStreamMutex);
    fFormat = format;
    pa_sample_spec sampleSpec {};
    pa_channel_map map {};
    if (!pulseSampleSpec(format, sampleSpec, map))
        return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = PulseConnection::open("Tellora playback", fConnection);
    if (failed(hr))
        return hr;
    // Must come before the state callback is installed, because that callback wakes the connection
    // recorded here.
    fStatus.reset(*fConnection);
    fWritable = false;
    long volume = VOLUME_FULL;
    getVolume(volume);
    {
        PulseConnection::Lock lock(*fConnection);
        fStream = pa_stream_new(fConnection->context(), "Playback", &sampleSpec, &map);
        if (!fStream)
            return resultFromPulseError(pa_context_errno(fConnection->context()));
        pa_stream_set_state_callback(fStream, &PulseStreamStatus::onState, &fStatus);
        pa_stream_set_write_callback(fStream, &PulseRenderer::onStreamWrite, this);
        // A field of -1 leaves the choice to the server. The target length is 200 ms: at 22050 Hz,
        // mono, 16 bits, that is 4410 frames or 8820 bytes.
        pa_buffer_attr attr {};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(200'000, &sampleSpec));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        // Starting corked keeps the stream silent until the graph runs. The timing flags keep
        // latency data updated and interpolated, so later latency queries need no round trip to
        // the server.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY
            | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        const pa_cvolume cv = streamVolume(volume, sampleSpec.channels);
        if (pa_stream_connect_playback(
                fStream, fSinkName.empty() ? nullptr : fSinkName.c_str(), &attr, flags, &cv, nullptr)
            < 0)
            return resultFromPulseError(pa_context_errno(fConnection->context()));
    }
    return fStatus.waitReady();
}

void PulseRenderer::closeStream()
{
    std::lock_guard guard(fStreamMutex);
    if (fConnection && fStream) {
        PulseConnection::Lock lock(*fConnection);
        // The callbacks are removed before disconnecting, so the state change this causes does not
        // reach the renderer. The stream has to go before the connection whose context it uses.
        pa_stream_set_state_callback(fStream, nullptr, nullptr);
        pa_stream_set_write_callback(fStream, nullptr, nullptr);
        pa_stream_disconnect(fStream);
        pa_stream_unref(fStream);
    }
    fStream = nullptr;
    fConnection.reset();
}

void PulseRenderer::setCorked(bool corked)
{
    if (!fConnection || !fStream)
        return;
    PulseConnection::Lock lock(*fConnection);
    if (pa_operation* op = pa_stream_cork(fStream, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

HRESULT PulseRenderer::onStartStreaming()
{
    if (!fStream)
        return S_OK; // not connected: nothing to play
    const bool flushed = lastRenderedTime() != fPausedAt;
    PulseConnection::Lock lock(*fConnection);
    if (flushed) {
        // The old position's sound must not play before the new one's.
        if (pa_operation* op = pa_stream_flush(fStream, nullptr, nullptr))
            pa_operation_unref(op);
        // The next sample supplies a new base time and the byte count restarts with it; keeping
        // either old value would shift the position after a seek.
        fHaveBase = false;
        fBytesWritten = 0;
        fPlayedOut = false;
    }
    if (pa_operation* op = pa_stream_cork(fStream, 0, nullptr, nullptr))
        pa_operation_unref(op);
    return S_OK;
}

HRESULT PulseRenderer::onStopStreaming()
{
    // The buffer is corked, not flushed, so a run from the same place continues with the sound
    // still held. The time is noted for onStartStreaming to compare.
    fPausedAt = lastRenderedTime();
    setCorked(true);
    return S_OK;
}

HRESULT PulseRenderer::doRenderSample(const SamplePtr& sample)
{
    if (!fStream)
        return VFW_E_WRONG_STATE;
    const auto bytes = sample->data();
    std::size_t done = 0;
    {
        PulseConnection::Lock lock(*fConnection);
        if (!fHaveBase) {
            REFERENCE_TIME start = 0;
            REFERENCE_TIME stop = 0;
            // A sample without a full time stamp takes the last rendered time as its base.
            fBaseTime = sample->getTime(start, stop) == S_OK ? start : lastRenderedTime();
            fHaveBase = true;
        }
    }
    while (done < bytes.size()) {
        {
            PulseConnection::Lock lock(*fConnection);
            if (fStatus.failed() || !fConnection->isAlive())
                return VFW_E_NO_AUDIO_HARDWARE;
            // Cleared before asking for room, and under the loop's lock: a write callback that
            // comes after the query sets it again, so the wait below cannot miss new room.
            fWritable.store(false);
            const std::size_t room = pa_stream_writable_size(fStream);
            if (room == static_cast<std::size_t>(-1))
                return VFW_E_NO_AUDIO_HARDWARE;
            // Whole frames only, so a channel never shifts.
            std::size_t n = std::min(room, bytes.size() - done);
            // With 4-byte frames and room for 1023 bytes, 1020 are written.
            n -= n % fFormat.blockAlign;
            if (n > 0) {
                if (pa_stream_write(fStream, bytes.data() + done, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                    return resultFromPulseError(pa_context_errno(fConnection->context()));
                done += n;
                fBytesWritten += n;
                fPlayedOut = false;
                continue;
            }
        }
        if (fInterrupted.load())
            return S_OK; // stopping: the rest is dropped
        // A true result goes round the loop again, where failure and room are tested afresh.
        if (!fConnection->wait(
                kWriteStall, [this] { return fWritable.load() || fStatus.failed() || fInterrupted.load(); }))
            return fConnection->isAlive() ? VFW_E_TIMEOUT : VFW_E_NO_AUDIO_HARDWARE;
    }
    return S_OK;
}

void PulseRenderer::onEndOfStream()
{
    if (!fStream)
        return;
    pa_usec_t buffered = 0;
    pa_operation* op = nullptr;
    {
        PulseConnection::Lock lock(*fConnection);
        int negative = 0;
        // An unknown or negative latency counts as nothing buffered, which leaves kWriteStall as
        // the whole limit.
        if (pa_stream_get_latency(fStream, &buffered, &negative) < 0 || negative)
            buffered = 0;
        fDrained.store(false);
        fDrainSucceeded.store(false);
        op = pa_stream_drain(fStream, &PulseRenderer::onDrained, this);
    }
    if (!op)
        return;
    // The wait covers the sound still to be played plus the stall allowance: 200000 microseconds
    // buffered gives 200 + 5000 = 5200 ms.
    const auto limit
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(buffered))
        + kWriteStall;
    const bool drained = fConnection->wait(
        limit, [this] { return fDrained.load() || fStatus.failed() || fInterrupted.load(); });
    PulseConnection::Lock lock(*fConnection);
    // A drain that did not finish must not call back into a renderer that may be gone.
    if (!drained || !fDrained.load())
        pa_operation_cancel(op);
    else
        fPlayedOut = fDrainSucceeded.load();
    pa_operation_unref(op);
}

void PulseRenderer::onVolumeChanged(long volume)
{
    std::lock_guard guard(fStreamMutex);
    if (!fConnection || !fStream)
        return;
    PulseConnection::Lock lock(*fConnection);
    // The server-side index used below exists once the stream is ready. The request is sent
    // without waiting for its outcome.
    if (pa_stream_get_state(fStream) != PA_STREAM_READY)
        return;
    const pa_cvolume cv = streamVolume(volume, static_cast<std::uint8_t>(fFormat.channels));
    if (pa_operation* op = pa_context_set_sink_input_volume(
            fConnection->context(), pa_stream_get_index(fStream), &cv, nullptr, nullptr))
        pa_operation_unref(op);
}

// Takes the media time of all bytes written and subtracts what is still unheard. For 22050 Hz mono
// 16-bit, 44100 bytes are 22050 frames or 10000000 units; a latency of 200000 microseconds is
// 2000000 units, so the position is the base plus 8000000. Before the first sample it is 0 with
// S_OK.
HRESULT PulseRenderer::getPosition(REFERENCE_TIME& position)
{
    position = 0;
    std::lock_guard guard(fStreamMutex);
    if (!fConnection || !fStream)
        return VFW_E_WRONG_STATE;
    PulseConnection::Lock lock(*fConnection);
    if (!fHaveBase)
        return S_OK;
    const REFERENCE_TIME written
        = static_cast<REFERENCE_TIME>(fBytesWritten / fFormat.blockAlign * UNITS / fFormat.samplesPerSec);
    pa_usec_t latency = 0;
    int negative = 0;
    REFERENCE_TIME held = 0;
    if (!fPlayedOut && pa_stream_get_latency(fStream, &latency, &negative) == 0 && !negative)
        held = static_cast<REFERENCE_TIME>(latency) * 10;
    // The reported latency can exceed what has been written, so the difference is held at zero and
    // the position never falls before the base.
    position = fBaseTime + std::max<REFERENCE_TIME>(0, written - held);
    return S_OK;
}

} // namespace media
