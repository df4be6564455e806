#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filters/IOzAutoGainFilter.h"
#include "filters/PreprocessorSettings.h"
#include "filters/SpeexPreprocessor.h"
#include "platform/media/TransInPlaceFilter.h"

namespace zavrec {

// The in-place filter of the WMA recordings that runs the speech preprocessor (automatic gain
// and noise suppression) over 44100 Hz 16-bit PCM. Until denoise or automatic gain is first
// asked for it passes the audio through untouched; from then on it preprocesses for its whole
// life, whatever later settings say.
//
// The preprocessor works on whole frames (1024 samples, 23 ms), one state per channel, while
// buffers come in any length. So the output runs one frame behind the input: each buffer goes out with the
// same length and times, carrying the processed audio of one frame earlier (the first frame is silence), and
// the last frame is sent on at the end of the stream.
class OzAutoGainFilter final : public media::TransInPlaceFilter, public IOzAutoGainFilter {
public:
    static constexpr const char* kFilterName = "OzAutoGainFilter";

    OzAutoGainFilter();
    ~OzAutoGainFilter() override;

    // E_OUTOFMEMORY when the filter cannot be made.
    static media::HRESULT CreateInstance(std::shared_ptr<OzAutoGainFilter>& result);

    // IOzAutoGainFilter
    void setOptions(bool denoise, bool agc, std::int32_t targetLevel) override;

protected:
    media::HRESULT checkInputType(const media::MediaType& type) override;
    media::HRESULT transform(media::MediaSample& sample) override;
    void onEndOfStream() override;
    media::HRESULT onInactive() override;

private:
    struct Channel {
        std::unique_ptr<SpeexPreprocessor> preprocessor;
        std::vector<std::int16_t> pending; // input collecting for the next frame
        std::vector<std::int16_t> ready; // the last processed frame, going out
    };

    void setUpChannelsLocked(std::uint32_t sampleRate, std::uint16_t channels);
    media::SamplePtr takeTailLocked();

    std::mutex fMutex;
    PreprocessorSettings fSettings;
    bool fActive = false;
    bool fSettingsChanged = false;

    std::vector<Channel> fChannels;
    std::uint32_t fSampleRate = 0;
    std::size_t fFrameSize = 0;
    // Samples per channel in the pending frames; as many of the ready frame have gone out.
    std::size_t fFill = 0;
    bool fSeenAudio = false;
    media::REFERENCE_TIME fLastStop = -1;
};

} // namespace zavrec
