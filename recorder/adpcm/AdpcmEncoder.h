#pragma once

#include <filesystem>

#include "adpcm/AcmConversionGraph.h"
#include "adpcm/IAdpcmEncodeCompletedCallback.h"

namespace zavrec::dshow {

// convert2adpcm: a PCM WAV file (16-bit, mono at 16000 or 22050 Hz, which is what the WAV
// writer takes) into a Microsoft ADPCM WAV file through the "Microsoft ADPCM" codec. The
// recorder makes one on first use and reuses it.
class AdpcmEncoder : public AcmConversionGraph {
public:
    explicit AdpcmEncoder(IAdpcmEncodeCompletedCallback* callback);
    ~AdpcmEncoder() override;

    // Builds and starts the graph and returns; the end comes through the callback. The run's
    // result, or a code of AcmConversionGraph.
    ResultCode encode(const std::filesystem::path& source, const std::filesystem::path& target);

protected:
    void reportCompleted() override;
    void reportFailed(ResultCode result, const std::string& description) override;

private:
    IAdpcmEncodeCompletedCallback* fCallback;
};

} // namespace zavrec::dshow
