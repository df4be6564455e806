#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/media/BaseRenderer.h"

namespace media_testing {

using namespace media;

// What a CollectingRenderer was given: a copy of the bytes and the sample's marks, and the
// clock time at which it was rendered (-1 with no clock).
struct CollectedSample {
    std::vector<std::uint8_t> bytes;
    bool hasTime = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool discontinuity = false;
    bool syncPoint = false;
    REFERENCE_TIME renderedAt = -1;
};

// A renderer for tests: keeps everything it is given, counts its streaming calls and can be
// told to refuse types, fail on a chosen sample or hold on to the buffers it got (to show an
// upstream pool running dry). Every wait takes a limit.
class CollectingRenderer : public BaseRenderer {
public:
    CollectingRenderer();

    // Only types for which the predicate holds connect; by default every complete type.
    void setTypeFilter(std::function<bool(const MediaType&)> accepts);
    // The index-th sample from now on (counting from 0) fails with hr; SIZE_MAX: none.
    void failOnSample(std::size_t index, HRESULT hr);
    // Keep the sample buffers themselves until releaseRetained(), not only copies.
    void setRetainSamples(bool on);
    void releaseRetained();
    // Render at once even when the graph has a clock, as a file writer does.
    void setFollowsClock(bool on);

    std::vector<CollectedSample> samples() const;
    std::size_t sampleCount() const;
    std::vector<std::uint8_t> allBytes() const;
    int startStreamingCount() const;
    int stopStreamingCount() const;
    int endOfStreamCount() const;
    // An ordered log of "start", "stop", "sample" and "eos", to check the order of calls.
    std::vector<std::string> callLog() const;

    bool waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForEndOfStream(std::chrono::milliseconds timeout) const;

protected:
    HRESULT checkMediaType(const MediaType& type) override;
    HRESULT doRenderSample(const SamplePtr& sample) override;
    HRESULT onStartStreaming() override;
    HRESULT onStopStreaming() override;
    void onEndOfStream() override;
    bool followsClock() const override;

private:
    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    std::function<bool(const MediaType&)> fAccepts;
    std::size_t fFailIndex = SIZE_MAX;
    HRESULT fFailResult = S_OK;
    bool fRetain = false;
    bool fFollowsClock = true;
    std::vector<SamplePtr> fRetained;
    std::vector<CollectedSample> fSamples;
    std::size_t fCalls = 0;
    int fStarts = 0;
    int fStops = 0;
    int fEnds = 0;
    std::vector<std::string> fLog;
};

} // namespace media_testing
