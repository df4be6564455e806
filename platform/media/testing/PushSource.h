#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/media/BaseFilter.h"
#include "platform/media/OutputPin.h"

namespace media_testing {

using namespace media;

// A source without a thread: the test pushes each sample itself, so the filter under test
// runs on the test's own thread and its output is there when push returns.
class PushSource : public BaseFilter {
public:
    explicit PushSource(MediaType type, PoolProperties pool = { 4, 0 });

    OutputPin& output();

    // Sends the bytes as one sample with the given times (start < 0: no times). Waits at most
    // `wait` for a free buffer (VFW_E_TIMEOUT), so a filter that keeps buffers fails a test
    // rather than hanging it.
    HRESULT push(std::span<const std::uint8_t> bytes, REFERENCE_TIME start, REFERENCE_TIME stop,
        bool discontinuity = false, std::chrono::milliseconds wait = std::chrono::seconds(5));
    HRESULT pushEndOfStream();
    HRESULT pushBeginFlush();
    HRESULT pushEndFlush();

private:
    class PushPin;
    PushPin* fOutput = nullptr;
};

} // namespace media_testing
