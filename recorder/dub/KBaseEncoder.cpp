#include "dub/KBaseEncoder.h"

#include <exception>
#include <mutex>

#include "platform/media/MediaEvent.h"

namespace zavrec {

using namespace media;

class KBaseEncoder::KInputAudioPin : public InputPin {
public:
    explicit KInputAudioPin(KBaseEncoder& owner)
        : InputPin(owner, "Audio")
        , fOwner(owner)
    {
    }

    // Any integer PCM; the format itself is the derived filter's business.
    HRESULT checkMediaType(const MediaType& type) override
    {
        return type.majorType == MajorType::Audio && type.subtype == WAVE_FORMAT_PCM
            ? S_OK
            : VFW_E_TYPE_NOT_ACCEPTED;
    }

protected:
    HRESULT onReceive(const SamplePtr& sample) override
    {
        const HRESULT hr = fOwner.handleSample(&sample);
        if (failed(hr))
            fOwner.notifyEvent(EC_STREAM_ERROR_STOPPED, hr, 0);
        return hr;
    }
    HRESULT onEndOfStream() override { return fOwner.handleSample(nullptr); }
    HRESULT onBeginFlush() override
    {
        fOwner.onBeginFlush();
        return S_OK;
    }
    HRESULT onEndFlush() override
    {
        fOwner.onEndFlush();
        return S_OK;
    }

private:
    KBaseEncoder& fOwner;
};

KBaseEncoder::KBaseEncoder()
{
    fInput = &addPin<KInputAudioPin>(*this);
}

KBaseEncoder::~KBaseEncoder() = default;

InputPin& KBaseEncoder::input()
{
    return *fInput;
}

HRESULT KBaseEncoder::stop()
{
    std::lock_guard control(stateLock());
    fStopSignalled = true;
    const HRESULT hr = BaseFilter::stop();
    onStop();
    fEndOfStreamCount = 0;
    return hr;
}

HRESULT KBaseEncoder::pause()
{
    std::lock_guard control(stateLock());
    if (state() == FilterState::Stopped) {
        // A new stream: an end of stream of the last one, not yet worked off when it was
        // stopped, must not make this one drop its buffers.
        clearEndOfStream();
        const HRESULT hr = onStart();
        if (failed(hr))
            return hr;
        // Sources upstream deliver from Paused on, before Run reaches this filter: what they
        // send from now on belongs to the new stream.
        fStopSignalled = false;
    }
    return BaseFilter::pause();
}

HRESULT KBaseEncoder::run(REFERENCE_TIME streamStart)
{
    std::lock_guard control(stateLock());
    fStopSignalled = false;
    return BaseFilter::run(streamStart);
}

HRESULT KBaseEncoder::handleSample(const SamplePtr* sample)
{
    try {
        if (fStopSignalled.load())
            return S_OK;
        if (!sample) {
            ++fEndOfStreamCount;
            fEndOfStream = true;
            onEndOfStream();
            return S_OK;
        }
        return receiveSample(*sample);
    } catch (const std::exception&) {
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace zavrec
