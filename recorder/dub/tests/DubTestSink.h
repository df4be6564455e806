#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/media/BaseRenderer.h"

namespace dub_testing {

using namespace media;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::int16_t>;

// The 16-bit samples of a buffer of bytes.
inline Words toWords(const Bytes& b)
{
    Words out(b.size() / 2);
    std::memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

// A renderer that keeps a copy of every buffer it is given, empty ones too, and renders at
// once. With hold on it also keeps the buffers themselves, so a source with a small pool runs
// dry and waits: that keeps an endless source from flooding a test.
class DubTestSink : public BaseRenderer {
public:
    void setHold(bool on)
    {
        std::lock_guard lock(fMutex);
        fHold = on;
        if (!on)
            fHeld.clear();
    }
    void clear()
    {
        std::lock_guard lock(fMutex);
        fBuffers.clear();
    }
    std::vector<Bytes> buffers() const
    {
        std::lock_guard lock(fMutex);
        return fBuffers;
    }
    // Waits until the predicate holds for the buffers received so far.
    bool waitFor(
        const std::function<bool(const std::vector<Bytes>&)>& ready, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return ready(fBuffers); });
    }
    int endOfStreams() const
    {
        std::lock_guard lock(fMutex);
        return fEnds;
    }

protected:
    HRESULT checkMediaType(const MediaType& type) override
    {
        return type.isPcm() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT doRenderSample(const SamplePtr& sample) override
    {
        {
            std::lock_guard lock(fMutex);
            fBuffers.emplace_back(sample->data().begin(), sample->data().end());
            if (fHold)
                fHeld.push_back(sample);
        }
        fChanged.notify_all();
        return S_OK;
    }
    void onEndOfStream() override
    {
        {
            std::lock_guard lock(fMutex);
            ++fEnds;
        }
        fChanged.notify_all();
    }
    bool followsClock() const override { return false; }

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<Bytes> fBuffers;
    std::vector<SamplePtr> fHeld;
    bool fHold = false;
    int fEnds = 0;
};

} // namespace dub_testing
