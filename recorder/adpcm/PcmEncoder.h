#pragma once

#include <filesystem>

#include "adpcm/AcmConversionGraph.h"
#include "adpcm/IPcmEncodeCompletedCallback.h"

namespace zavrec::dshow {

// convert2pcm: a WAV file (ADPCM, or PCM already) into a 16-bit PCM WAV file through the "PCM"
// codec; the main program decodes ADPCM recordings with it before it edits or converts them.
// The target is always written anew, whether it exists or not. The recorder makes one on first
// use and reuses it.
class PcmEncoder : public AcmConversionGraph {
public:
    explicit PcmEncoder(IPcmEncodeCompletedCallback* callback);
    ~PcmEncoder() override;

    // Builds and starts the graph and returns once it runs (waiting on the graph's state, at
    // most a few seconds); the end comes through the callback. The state query's result, or
    // a code of AcmConversionGraph.
    ResultCode encode(const std::filesystem::path& source, const std::filesystem::path& target);

protected:
    void reportCompleted() override;
    void reportFailed(ResultCode result, const std::string& description) override;

private:
    IPcmEncodeCompletedCallback* fCallback;
};

} // namespace zavrec::dshow
