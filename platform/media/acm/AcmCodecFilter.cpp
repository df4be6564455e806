/*
 * Encodes 16-bit PCM to ADPCM, or decodes ADPCM and copies PCM through, depending on the
 * conversion chosen at construction. Connecting the input fixes fOutputType, the one type the
 * output then offers and accepts. onActive opens a codec stream; received samples are converted
 * into fStaged, which deliverStaged cuts into output buffers and stamps with times counted from
 * the first input time. fStreamMutex guards the stream, the staged bytes and the timing state
 * across receive, end of stream, end of flush and stop.
 */
#include "platform/media/acm/AcmCodecFilter.h"

#include "platform/com/Trace.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/ReferenceTime.h"
#include "platform/media/acm/AdpcmBlockDecoder.h"
#include "platform/media/acm/AdpcmBlockEncoder.h"
#include "platform/media/acm/PcmCopyStream.h"
#include "platform/wmf/WmfError.h"

namespace media::acm {

namespace {

bool isPcm16(const WaveFormat& f)
{
    return f.isConsistentPcm() && f.bitsPerSample == 16 && (f.channels == 1 || f.channels == 2);
}

// Samples a block of an ADPCM format: from its extra bytes when they say, else from its size.
std::uint32_t samplesPerBlock(const WaveFormat& f)
{
    if (f.extra.size() >= 2) {
        // Little-endian: the bytes F4 01 state 500 samples.
        const std::uint32_t stated = f.extra[0] | (f.extra[1] << 8);
        if (stated > 0)
            return stated;
    }
    // Each channel has a 7-byte header that already holds two samples, and every further byte
    // holds two 4-bit samples. A 256-byte mono block gives (256 - 7) * 2 + 2 = 500, a 1024-byte
    // stereo block 1012 per channel. The block must be at least as large as its headers.
    return (f.blockAlign - 7u * f.channels) * 2u / f.channels + 2u;
}

} // namespace

class AcmCodecFilter::InPin : public InputPin {
public:
    explicit InPin(AcmCodecFilter& filter)
        : InputPin(filter, "Input")
        , fOwner(filter)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        const std::optional<MediaType> out = fOwner.outputTypeFor(type);
        if (!out)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Downstream is asked about the converted type, since it never sees the input type.
        Pin* downstream = fOwner.output().connectedTo();
        return downstream ? downstream->checkMediaType(*out) : S_OK;
    }

protected:
    HRESULT completeConnect(Pin&) override
    {
        // Until this is set the output pin has no type to offer, so the input has to be connected
        // before the output.
        fOwner.fOutputType = fOwner.outputTypeFor(connectionMediaType());
        return fOwner.fOutputType ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    void breakConnect() override { fOwner.fOutputType.reset(); }

    HRESULT onReceive(const SamplePtr& sample) override { return fOwner.receiveSample(sample); }
    HRESULT onEndOfStream() override { return fOwner.receiveEndOfStream(); }
    HRESULT onBeginFlush() override
    {
        fOwner.beginFlush();
        return S_OK;
    }
    HRESULT onEndFlush() override { return fOwner.endFlush(); }
    HRESULT onNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return fOwner.output().isConnected() ? fOwner.output().deliverNewSegment(start, stop, rate) : S_OK;
    }

private:
    AcmCodecFilter& fOwner;
};

class AcmCodecFilter::OutPin : public OutputPin {
public:
    explicit OutPin(AcmCodecFilter& filter)
        : OutputPin(filter, "Output")
        , fOwner(filter)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        if (!fOwner.fOutputType)
            return VFW_E_NOT_CONNECTED;
        return type == *fOwner.fOutputType ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    std::vector<MediaType> mediaTypes() const override
    {
        if (!fOwner.fOutputType)
            return {};
        return { *fOwner.fOutputType };
    }

private:
    AcmCodecFilter& fOwner;
};

AcmCodecFilter::AcmCodecFilter(Conversion conversion)
    : fConversion(conversion)
{
    fInput = &addPin<InPin>(*this);
    fOutput = &addPin<OutPin>(*this);
}

AcmCodecFilter::~AcmCodecFilter() = default;

InputPin& AcmCodecFilter::input()
{
    return *fInput;
}

OutputPin& AcmCodecFilter::output()
{
    return *fOutput;
}

std::optional<MediaType> AcmCodecFilter::outputTypeFor(const MediaType& type) const
{
    if (type.majorType != MajorType::Audio || !type.format)
        return std::nullopt;
    const WaveFormat& in = *type.format;
    if (fConversion == Conversion::ToMsAdpcm) {
        if (!isPcm16(in))
            return std::nullopt;
        std::optional<WaveFormat> out;
        try {
            out = AdpcmBlockEncoder::formatFor(in.samplesPerSec, in.channels);
        } catch (const platform::wmf::WmfError& e) {
            // FFmpeg, loaded at its first use, is missing: no ADPCM is offered.
            platform::com::trace(e.what());
            // A missing library thus looks like an unsupported type, and the connection fails
            // normally instead of throwing.
            return std::nullopt;
        }
        if (!out)
            return std::nullopt;
        return MediaType::audio(*out);
    }
    if (isPcm16(in))
        return MediaType::audio(in);
    if (AdpcmBlockDecoder::accepts(in))
        return MediaType::pcm(in.samplesPerSec, in.channels, 16);
    return std::nullopt;
}

// Must choose its cases in step with outputTypeFor, or the stream would produce something other
// than the type promised to the output. The format pointer can be dereferenced because
// outputTypeFor refuses types without one.
std::unique_ptr<AcmStream> AcmCodecFilter::openStream(const MediaType& type) const
{
    const WaveFormat& in = *type.format;
    if (fConversion == Conversion::ToMsAdpcm)
        return AdpcmBlockEncoder::open(in);
    if (isPcm16(in))
        return std::make_unique<PcmCopyStream>(in);
    return AdpcmBlockDecoder::open(in);
}

HRESULT AcmCodecFilter::onActive()
{
    // Without an input the filter still becomes active, but has no stream.
    if (!fInput->isConnected())
        return S_OK;
    std::unique_ptr<AcmStream> stream;
    try {
        stream = openStream(fInput->connectionMediaType());
    } catch (const platform::wmf::WmfError& e) {
        platform::com::trace(e.what());
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    if (!stream)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The stream was opened before locking, so a failure above returns with the members untouched.
    std::lock_guard lock(fStreamMutex);
    fStream = std::move(stream);
    fStaged.clear();
    fHaveBase = false;
    fFramesOut = 0;
    fDiscontinuity = true;
    return S_OK;
}

HRESULT AcmCodecFilter::onInactive()
{
    // The pool is decommitted by now, so a receive waiting for a buffer has returned.
    std::lock_guard lock(fStreamMutex);
    fStream.reset();
    fStaged.clear();
    return S_OK;
}

std::uint64_t AcmCodecFilter::framesIn(std::size_t bytes) const
{
    const WaveFormat& f = *fOutputType->format;
    // Only whole blocks count: 2500 bytes in 1024-byte blocks of 1012 samples are 2 blocks, or
    // 2024 frames.
    if (f.formatTag == WAVE_FORMAT_ADPCM)
        return std::uint64_t(bytes / f.blockAlign) * samplesPerBlock(f);
    return bytes / f.blockAlign;
}

REFERENCE_TIME AcmCodecFilter::outputTimeOf(std::uint64_t frames) const
{
    const WaveFormat& f = *fOutputType->format;
    // Computed from the running total, so rounding does not add up: at 44100, 1024 frames give
    // 232199 and 2048 give 464399, not twice 232199.
    return fBaseTime + static_cast<REFERENCE_TIME>(frames * UNITS / f.samplesPerSec);
}

HRESULT AcmCodecFilter::receiveSample(const SamplePtr& sample)
{
    // Stays held through delivery, even while waiting for a free buffer; beginFlush must therefore
    // work without it.
    std::lock_guard lock(fStreamMutex);
    if (!fStream)
        return VFW_E_WRONG_STATE;
    // Only the first sample after a start or a flush sets the base; the times of later input are
    // not read. A sample without a time starts the output at 0.
    if (!fHaveBase) {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        fBaseTime = succeeded(sample->getTime(start, stop)) ? start : 0;
        fHaveBase = true;
    }
    const HRESULT hr = fStream->convert(sample->data(), fStaged);
    if (failed(hr)) {
        // Input the codec cannot take ends the stream; a refusal downstream below is reported
        // by whoever refused.
        notifyEvent(EC_ERRORABORT, hr);
        return hr;
    }
    return deliverStaged();
}

HRESULT AcmCodecFilter::receiveEndOfStream()
{
    {
        std::lock_guard lock(fStreamMutex);
        if (fStream) {
            // The codec's remaining output has to go downstream before the end of stream does.
            HRESULT hr = fStream->finish(fStaged);
            if (failed(hr)) {
                notifyEvent(EC_ERRORABORT, hr);
                return hr;
            }
            hr = deliverStaged();
            if (failed(hr))
                return hr;
        }
    }
    return fOutput->isConnected() ? fOutput->deliverEndOfStream() : S_OK;
}

// Takes no lock: a receive may hold fStreamMutex while it waits for a buffer that only the flush
// downstream releases, so locking here would deadlock. Resetting the codec is left to endFlush.
void AcmCodecFilter::beginFlush()
{
    // Downstream first: a receive waiting for a buffer that the renderer holds gets it back.
    if (fOutput->isConnected())
        fOutput->deliverBeginFlush();
}

HRESULT AcmCodecFilter::endFlush()
{
    {
        std::lock_guard lock(fStreamMutex);
        // Codec state and staged bytes belong to the old position and must be gone before
        // downstream leaves its flush. The next sample then sets a new base time.
        if (fStream)
            fStream->reset();
        fStaged.clear();
        fHaveBase = false;
        fFramesOut = 0;
        fDiscontinuity = true;
    }
    return fOutput->isConnected() ? fOutput->deliverEndFlush() : S_OK;
}

HRESULT AcmCodecFilter::deliverStaged()
{
    if (!fOutput->isConnected()) {
        // Nobody will take these bytes, and keeping them would let the buffer grow with each
        // sample.
        fStaged.clear();
        return S_OK;
    }
    std::size_t sent = 0;
    HRESULT hr = S_OK;
    while (sent < fStaged.size()) {
        SamplePtr out;
        hr = fOutput->getDeliveryBuffer(out);
        if (failed(hr))
            break;
        // At least 1, so the remainder below never divides by zero.
        const std::size_t align = std::max<std::size_t>(1, fOutputType->format->blockAlign);
        std::size_t n = std::min(out->capacity(), fStaged.size() - sent);
        // Buffers are cut at block boundaries. With capacity 4096, blocks of 1024 and 10000 staged
        // bytes, the pieces are 4096, 4096, 1024 and a tail of 784, which is shorter than a block
        // and goes out as it is.
        if (n >= align)
            n -= n % align;
        out->assign(std::span<const std::uint8_t>(fStaged.data() + sent, n));
        const std::uint64_t frames = framesIn(n);
        // Each stop time equals the next start time, as both come from the same frame count.
        out->setTime(outputTimeOf(fFramesOut), outputTimeOf(fFramesOut + frames));
        out->setSyncPoint(true);
        out->setDiscontinuity(fDiscontinuity);
        // Only the first buffer after a start or a flush carries the mark.
        fDiscontinuity = false;
        fFramesOut += frames;
        // Counted before delivery, so bytes that downstream refuses are not sent again by a later
        // call.
        sent += n;
        hr = fOutput->deliver(out);
        if (hr != S_OK)
            break;
    }
    // If no buffer could be had, the bytes not yet sent stay staged.
    fStaged.erase(fStaged.begin(), fStaged.begin() + static_cast<std::ptrdiff_t>(sent));
    // S_FALSE from downstream (it is flushing) is no failure of ours.
    return failed(hr) ? hr : S_OK;
}

} // namespace media::acm
