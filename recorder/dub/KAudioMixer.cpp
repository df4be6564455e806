/*
 * Mixes a second 16-bit PCM stream into the main one, in place and word by word. The second input
 * queues copies of its buffers in fPending, and transform drains that queue as main buffers pass.
 * fMutex guards the queue, its counters and the mixing flag, while fRoom holds the second input
 * back when the reserve is full. The main stream does not wait for second data; missing words
 * count as silence.
 */
#include "dub/KAudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zavrec {

using namespace media;

class KAudioMixer::CAudioInputPin final : public InputPin {
public:
    explicit CAudioInputPin(KAudioMixer& mixer)
        : InputPin(mixer, "Audio In")
        , fMixer(mixer)
    {
    }

    HRESULT checkMediaType(const MediaType& type) override
    {
        return fMixer.checkInputType(type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

protected:
    HRESULT onReceive(const SamplePtr& sample) override { return fMixer.storeSecondSample(sample); }
    HRESULT onEndOfStream() override
    {
        fMixer.setMixing(false);
        return S_OK;
    }
    HRESULT onBeginFlush() override
    {
        fMixer.dropPending();
        return S_OK;
    }
    HRESULT onNewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override
    {
        // Undoes the switch-off at end of stream, so a source that starts over is mixed again.
        fMixer.setMixing(true);
        return S_OK;
    }

private:
    KAudioMixer& fMixer;
};

KAudioMixer::KAudioMixer()
{
    fSecond = &addPin<CAudioInputPin>(*this);
}

KAudioMixer::~KAudioMixer() = default;

HRESULT KAudioMixer::CreateInstance(std::shared_ptr<KAudioMixer>& result)
{
    try {
        result = std::make_shared<KAudioMixer>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

InputPin& KAudioMixer::secondInput()
{
    return *fSecond;
}

HRESULT KAudioMixer::checkInputType(const MediaType& type)
{
    // Both inputs are mixed word by word; the channel layouts are the graph's business.
    if (type.majorType != MajorType::Audio || type.subtype != WAVE_FORMAT_PCM || !type.format)
        return S_FALSE;
    return type.format->samplesPerSec == kRate && type.format->bitsPerSample == 16 ? S_OK : S_FALSE;
}

HRESULT KAudioMixer::onActive()
{
    std::lock_guard lock(fMutex);
    fPending.clear();
    fPendingBytes = 0;
    fReadPos = 0;
    fMixing = true;
    return S_OK;
}

HRESULT KAudioMixer::stop()
{
    // Has to come first: a waiter woken before the state changed would find its condition still
    // false and go back to sleep.
    const HRESULT hr = TransInPlaceFilter::stop();
    // The state reads Stopped now; a second input waiting for room wakes and gives up.
    dropPending();
    return hr;
}

void KAudioMixer::dropPending()
{
    {
        // Taking the lock also ensures that a waiter which tested its condition just before the
        // stop is asleep by the time of the notification, so it cannot miss it.
        std::lock_guard lock(fMutex);
        fPending.clear();
        fPendingBytes = 0;
        fReadPos = 0;
    }
    fRoom.notify_all();
}

void KAudioMixer::setMixing(bool on)
{
    std::lock_guard lock(fMutex);
    fMixing = on;
}

HRESULT KAudioMixer::storeSecondSample(const SamplePtr& sample)
{
    const auto bytes = sample->data();
    // Words only: an odd byte at the end would shift every word after it.
    const std::size_t length = bytes.size() & ~std::size_t { 1 };
    std::unique_lock lock(fMutex);
    ++fBlockedSecond;
    // Wakes waitForBlockedSecondInput, which watches the counter just raised.
    fRoom.notify_all();
    // Room is tested before the buffer is added, so the queue may pass the reserve by up to one
    // buffer, and a buffer larger than the reserve still gets in.
    fRoom.wait(lock, [&] {
        return state() == FilterState::Stopped || fSecond->isFlushing()
            || fPendingBytes < kSecondInputReserve;
    });
    --fBlockedSecond;
    if (state() == FilterState::Stopped || fSecond->isFlushing())
        return S_FALSE;
    // An empty entry must never be queued, because transform reads a word from the head without
    // checking its size.
    if (length > 0) {
        fPending.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        fPendingBytes += length;
    }
    return S_OK;
}

HRESULT KAudioMixer::transform(MediaSample& sample)
{
    const double second = fSecondLevel.load();
    const double main = fMainLevel.load();
    const auto bytes = sample.data();
    const std::size_t length = bytes.size() & ~std::size_t { 1 };
    {
        std::lock_guard lock(fMutex);
        // With mixing off the main buffer passes unchanged, without either level applied.
        if (!fMixing)
            return S_OK;
        for (std::size_t pos = 0; pos < length; pos += 2) {
            std::int16_t m = 0;
            std::memcpy(&m, bytes.data() + pos, 2);
            std::int16_t d = 0;
            if (!fPending.empty()) {
                const std::vector<std::uint8_t>& head = fPending.front();
                std::memcpy(&d, head.data() + fReadPos, 2);
                fReadPos += 2;
                fPendingBytes -= 2;
                // Queued lengths are even, so the position lands exactly on the end.
                if (fReadPos >= head.size()) {
                    fPending.pop_front();
                    fReadPos = 0;
                }
            }
            // Clamping comes before the cast, since converting an out-of-range double is
            // undefined. With both levels at 1.0, 20000 + 20000 gives 32767; a sum of -1.5 becomes
            // -1.
            const double x = std::clamp(d * second + m * main, -32768.0, 32767.0);
            const auto word = static_cast<std::int16_t>(x); // toward zero
            std::memcpy(bytes.data() + pos, &word, 2);
        }
    }
    fRoom.notify_all();
    return S_OK;
}

bool KAudioMixer::waitForBlockedSecondInput(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    return fRoom.wait_for(
        lock, timeout, [&] { return fBlockedSecond > 0 && fPendingBytes >= kSecondInputReserve; });
}

} // namespace zavrec
