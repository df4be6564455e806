#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/BaseFilter.h"
#include "platform/media/InputPin.h"
#include "platform/media/OutputPin.h"
#include "platform/media/acm/AcmStream.h"

namespace media::acm {

// An audio codec filter in the manner of the system's ACM wrapper: one input, one output whose
// type follows from the input's, and a conversion stream between them that runs on the
// upstream streaming thread. The output has a pool of its own, filled with whole blocks of the
// output format and stamped with times that continue from the first input sample of the run
// (or of a seek).
//
// ToMsAdpcm takes 16-bit PCM of 1 or 2 channels and gives Microsoft ADPCM; ToPcm takes
// Microsoft ADPCM (or 16-bit PCM, passed on unchanged) and gives 16-bit PCM. Which output the
// next filter takes is its own business: a mono-only writer refuses the stereo output of a
// stereo input, and the connection fails there.
class AcmCodecFilter : public BaseFilter {
public:
    enum class Conversion { ToMsAdpcm, ToPcm };

    explicit AcmCodecFilter(Conversion conversion);
    ~AcmCodecFilter() override;

    Conversion conversion() const { return fConversion; }

    InputPin& input();
    OutputPin& output();

    // The output type an input of this type gives; nullopt when the input is refused.
    std::optional<MediaType> outputTypeFor(const MediaType& input) const;

protected:
    HRESULT onActive() override;
    HRESULT onInactive() override;

private:
    class InPin;
    class OutPin;
    friend class InPin;
    friend class OutPin;

    std::unique_ptr<AcmStream> openStream(const MediaType& input) const;
    HRESULT receiveSample(const SamplePtr& sample);
    HRESULT receiveEndOfStream();
    void beginFlush();
    HRESULT endFlush();
    // Sends fStaged on in buffers of the output pool; `fOut` keeps the bytes that did not go.
    HRESULT deliverStaged();
    REFERENCE_TIME outputTimeOf(std::uint64_t frames) const;
    std::uint64_t framesIn(std::size_t bytes) const;

    const Conversion fConversion;
    InPin* fInput = nullptr;
    OutPin* fOutput = nullptr;

    // Set when the input connects; read while the graph is stopped or streaming (both keep
    // connections as they are).
    std::optional<MediaType> fOutputType;

    // Held while a sample, the end of stream or a flush is handled, and while the stream is
    // made or dropped.
    std::mutex fStreamMutex;
    std::unique_ptr<AcmStream> fStream;
    std::vector<std::uint8_t> fStaged;
    REFERENCE_TIME fBaseTime = 0;
    bool fHaveBase = false;
    std::uint64_t fFramesOut = 0;
    bool fDiscontinuity = true;
};

} // namespace media::acm
