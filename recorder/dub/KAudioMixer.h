#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "dub/IAudio2Mixer.h"
#include "platform/media/InputPin.h"
#include "platform/media/TransInPlaceFilter.h"

namespace zavrec {

// Mixes the dub stream into the microphone. The main input (the microphone chain) is changed in
// place: each 16-bit word becomes dub × second level + microphone × main level, clamped to 16
// bits, and goes on to the writer. The dub arrives on the second input "Audio In" and waits
// there, a little ahead of the microphone, until the microphone uses it.
//
// The microphone is never held up: where no dub data has arrived yet, it is mixed with silence
// (only the main level applies), so a dub source that stalls costs the recording nothing but
// its background. The dub side is the one that waits: its input blocks while
// kSecondInputReserve bytes are waiting, which keeps the dub at the microphone's pace.
//
// After an end of stream on "Audio In" the microphone passes unchanged until a new segment
// starts there.
class KAudioMixer final : public media::TransInPlaceFilter, public IAudio2Mixer {
public:
    static constexpr const char* kFilterName = "AudioMixer";
    static constexpr std::uint32_t kRate = 44100;
    // A tenth of a second of 44100 Hz stereo 16-bit.
    static constexpr std::size_t kSecondInputReserve = 17640;

    KAudioMixer();
    ~KAudioMixer() override;

    // E_OUTOFMEMORY when the mixer cannot be made.
    static media::HRESULT CreateInstance(std::shared_ptr<KAudioMixer>& result);

    // IAudio2Mixer
    void setSecondInputLevel(double level) override { fSecondLevel = level; }
    void setMainInputLevel(double level) override { fMainLevel = level; }

    // Pin 2, "Audio In".
    media::InputPin& secondInput();

    media::HRESULT stop() override;

    // True once the second input waits for the microphone to use up the dub ahead of it; lets a
    // test see that happen without guessing a delay.
    bool waitForBlockedSecondInput(std::chrono::milliseconds timeout) const;

protected:
    media::HRESULT checkInputType(const media::MediaType& type) override;
    media::HRESULT transform(media::MediaSample& sample) override;
    media::HRESULT onActive() override;

private:
    class CAudioInputPin;
    friend class CAudioInputPin;

    media::HRESULT storeSecondSample(const media::SamplePtr& sample);
    void setMixing(bool on);
    void dropPending();

    std::atomic<double> fSecondLevel { 0.0 };
    std::atomic<double> fMainLevel { 1.0 };

    CAudioInputPin* fSecond = nullptr;

    // fMutex guards the dub waiting to be mixed and the mixing switch; fRoom wakes the second
    // input when room was made, the filter stopped or the input is flushed.
    mutable std::mutex fMutex;
    mutable std::condition_variable fRoom;
    std::deque<std::vector<std::uint8_t>> fPending;
    std::size_t fReadPos = 0; // bytes of the first pending buffer already mixed
    std::size_t fPendingBytes = 0; // bytes pending, not counting those already mixed
    bool fMixing = true;
    int fBlockedSecond = 0;
};

} // namespace zavrec
