/*
 * Records from a sound server source and cuts the byte stream into samples of whole frames.
 * onActive opens a corked stream, run and pause uncork and cork it, and onInactive closes it. The
 * read callback on the loop's thread only raises fReadable and wakes the streaming thread, which
 * copies the data out in fillBuffer through takeCaptured. The stream is touched under the loop's
 * lock, but waits happen without it, since the callbacks that end them need that lock.
 */
#include "platform/media/pulse/PulseCaptureFilter.h"

#include <algorithm>
#include <cstring>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include "platform/media/pulse/PulseFormat.h"
#include "platform/media/pulse/PulseResult.h"

namespace media {

PulseCaptureFilter::PulseCaptureFilter(std::string sourceName)
    : fSourceName(std::move(sourceName))
{
}

// Stopping cannot be left to the base destructor: by then virtual calls no longer reach this
// class's overrides and its members are gone.
PulseCaptureFilter::~PulseCaptureFilter()
{
    // The streaming thread reads the stream: it must end before the stream goes.
    stop();
    closeStream();
}

std::vector<MediaType> PulseCaptureFilter::captureTypes()
{
    return { MediaType::pcm(22050, 1, 16), MediaType::pcm(44100, 1, 16), MediaType::pcm(44100, 2, 16) };
}

HRESULT PulseCaptureFilter::onActive()
{
    // An unconnected output has no format to record in. The filter still changes state, and
    // setCorked then finds no stream and does nothing.
    if (!output().isConnected())
        return S_OK;
    const HRESULT hr = openStream(*output().connectionMediaType().format);
    if (failed(hr)) {
        closeStream();
        return hr;
    }
    fCarry.clear();
    fCarryOffset = 0;
    fFramesCaptured = 0;
    return SourceFilter::onActive();
}

HRESULT PulseCaptureFilter::onInactive()
{
    // The base class goes first, because fillBuffer uses fStream and fConnection until the
    // streaming thread has ended.
    const HRESULT hr = SourceFilter::onInactive();
    closeStream();
    return hr;
}

HRESULT PulseCaptureFilter::pause()
{
    std::lock_guard control(stateLock());
    // Read before the base class changes the state. Coming from Stopped there is nothing to cork,
    // as the stream is opened corked.
    const bool wasRunning = state() == FilterState::Running;
    const HRESULT hr = SourceFilter::pause();
    if (succeeded(hr) && wasRunning)
        setCorked(true);
    return hr;
}

HRESULT PulseCaptureFilter::run(REFERENCE_TIME streamStart)
{
    std::lock_guard control(stateLock());
    const HRESULT hr = SourceFilter::run(streamStart);
    if (succeeded(hr))
        setCorked(false);
    return hr;
}

void PulseCaptureFilter::setCorked(bool corked)
{
    if (!fConnection || !fStream)
        return;
    pa_operation* op = nullptr;
    {
        PulseConnection::Lock lock(*fConnection);
        op = pa_stream_cork(fStream, corked ? 1 : 0, nullptr, nullptr);
    }
    // Waited for, so capture is live when Run returns and over when Pause returns.
    fConnection->finish(op);
}

void PulseCaptureFilter::onStreamRead(pa_stream*, std::size_t, void* self)
{
    auto* filter = static_cast<PulseCaptureFilter*>(self);
    filter->fReadable.store(true);
    filter->fConnection->wake();
}

HRESULT PulseCaptureFilter::openStream(const WaveFormat& format)
{
    closeStream();
    fFormat = format;
    pa_sample_spec sampleSpec {};
    pa_channel_map map {};
    // Checked before connecting, so an unsupported format fails without contacting the server.
    if (!pulseSampleSpec(format, sampleSpec, map))
        return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = PulseConnection::open("Tellora capture", fConnection);
    if (failed(hr))
        return hr;
    fStatus.reset(*fConnection);
    fReadable = false;
    {
        PulseConnection::Lock lock(*fConnection);
        fStream = pa_stream_new(fConnection->context(), "Recording", &sampleSpec, &map);
        if (!fStream)
            return resultFromPulseError(pa_context_errno(fConnection->context()));
        // Both callbacks are in place before the stream connects, so no state change or first
        // fragment goes unnoticed. An error return from here on leaves a half-made stream, which
        // onActive closes.
        pa_stream_set_state_callback(fStream, &PulseStreamStatus::onState, &fStatus);
        pa_stream_set_read_callback(fStream, &PulseCaptureFilter::onStreamRead, this);
        // Fragments of about 20 ms keep the level meter lively without waking too often.
        pa_buffer_attr attr {};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // At 44100 Hz, 16-bit stereo, 20 ms is 882 frames of 4 bytes, or 3528 bytes.
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20'000, &sampleSpec));
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(
                fStream, fSourceName.empty() ? nullptr : fSourceName.c_str(), &attr, flags)
            < 0)
            return resultFromPulseError(pa_context_errno(fConnection->context()));
    }
    return fStatus.waitReady();
}

void PulseCaptureFilter::closeStream()
{
    if (fConnection && fStream) {
        PulseConnection::Lock lock(*fConnection);
        // Detached first, so that disconnecting cannot call back into a filter that is being
        // closed.
        pa_stream_set_state_callback(fStream, nullptr, nullptr);
        pa_stream_set_read_callback(fStream, nullptr, nullptr);
        pa_stream_disconnect(fStream);
        pa_stream_unref(fStream);
    }
    fStream = nullptr;
    // The Lock above has to be released by now: this destroys the loop it refers to, after joining
    // a thread that needs the same lock.
    fConnection.reset();
}

std::size_t PulseCaptureFilter::takeCaptured(std::uint8_t* out, std::size_t wanted)
{
    std::size_t taken = 0;
    // The rest of a fragment that did not fit last time comes first.
    if (fCarryOffset < fCarry.size()) {
        const std::size_t n = std::min(wanted, fCarry.size() - fCarryOffset);
        std::memcpy(out, fCarry.data() + fCarryOffset, n);
        fCarryOffset += n;
        taken += n;
    }
    while (taken < wanted) {
        const void* data = nullptr;
        std::size_t length = 0;
        // Only a zero length means nothing is waiting; a null pointer with a length is a hole and
        // is handled below.
        if (pa_stream_peek(fStream, &data, &length) < 0 || length == 0)
            break;
        const std::size_t n = std::min(wanted - taken, length);
        // A hole (no data for a stretch of the stream) is silence, so the times stay right.
        if (data)
            std::memcpy(out + taken, data, n);
        else
            std::memset(out + taken, 0, n);
        // pa_stream_drop discards the whole fragment, so the unread part is saved first. The old
        // carry is used up whenever this loop runs, so nothing is overwritten. With 1000 bytes
        // wanted and fragments of 882, the second gives 118 and leaves 764 for the next call.
        if (n < length) {
            fCarry.assign(length - n, 0);
            if (data)
                std::memcpy(fCarry.data(), static_cast<const std::uint8_t*>(data) + n, length - n);
            fCarryOffset = 0;
        }
        taken += n;
        pa_stream_drop(fStream);
    }
    return taken;
}

HRESULT PulseCaptureFilter::fillBuffer(MediaSample& sample, std::stop_token stop)
{
    const std::size_t frameBytes = fFormat.blockAlign;
    // Rounded down to whole frames: 1001 bytes at 4 per frame become 1000. A buffer too small for
    // one frame gives 0 and is refused.
    const std::size_t wanted = sample.capacity() / frameBytes * frameBytes;
    if (wanted == 0)
        return VFW_E_BUFFER_OVERFLOW;
    std::size_t filled = 0;
    while (filled < wanted) {
        {
            PulseConnection::Lock lock(*fConnection);
            if (fStatus.failed() || !fConnection->isAlive())
                return VFW_E_NO_AUDIO_HARDWARE;
            // Cleared under the loop's lock before looking, so a read callback that comes
            // after this look sets it again and the wait below does not miss it.
            fReadable.store(false);
            filled += takeCaptured(sample.buffer().data() + filled, wanted - filled);
        }
        // The wait also ends when the connection fails; the loop then goes round once more and the
        // check at its top returns the error.
        if (filled < wanted
            && !fConnection->wait(stop, [this] { return fReadable.load() || fStatus.failed(); })) {
            if (stop.stop_requested())
                return S_FALSE; // ignored: the thread is stopping
        }
    }
    // Both times come from the running frame total, so rounding never adds up and each sample
    // starts where the last one ended. At 22050 Hz, buffers of 11025 frames run from 0 to UNITS /
    // 2, then from UNITS / 2 to UNITS.
    const std::uint64_t first = fFramesCaptured;
    fFramesCaptured += wanted / frameBytes;
    sample.setActualLength(wanted);
    sample.setTime(static_cast<REFERENCE_TIME>(first * UNITS / fFormat.samplesPerSec),
        static_cast<REFERENCE_TIME>(fFramesCaptured * UNITS / fFormat.samplesPerSec));
    sample.setSyncPoint(true);
    // True only for the first sample after onActive; a pause and a new run continue the count
    // without a gap.
    sample.setDiscontinuity(first == 0);
    return S_OK;
}

} // namespace media
