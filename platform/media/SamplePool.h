#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/MediaSample.h"

namespace media {

// A fixed set of equal buffers an output pin fills and sends downstream. Getting a sample
// blocks while all of them are downstream, which is what holds a fast source back to the pace
// of its renderer. Decommitting wakes every blocked getter with VFW_E_NOT_COMMITTED, so a
// stopping filter never waits for buffers that will not come back.
class SamplePool : public std::enable_shared_from_this<SamplePool> {
public:
    static std::shared_ptr<SamplePool> create(std::size_t count, std::size_t bufferSize);
    ~SamplePool();

    SamplePool(const SamplePool&) = delete;
    SamplePool& operator=(const SamplePool&) = delete;

    std::size_t count() const { return fCount; }
    std::size_t bufferSize() const { return fBufferSize; }
    std::size_t freeCount() const;

    void commit();
    void decommit();
    bool isCommitted() const;

    // Blocks until a buffer is free; VFW_E_NOT_COMMITTED when the pool is (or becomes)
    // decommitted.
    HRESULT getSample(SamplePtr& sample);
    // The same with a limit; VFW_E_TIMEOUT when no buffer came back in time.
    HRESULT getSample(SamplePtr& sample, std::chrono::milliseconds timeout);

    // Waits until some getter is blocked for want of a buffer; lets a test see back-pressure
    // happen without guessing a delay.
    bool waitForBlockedGetter(std::chrono::milliseconds timeout) const;

private:
    SamplePool(std::size_t count, std::size_t bufferSize);
    void recycle(MediaSample* sample);
    SamplePtr handOut(std::unique_lock<std::mutex>& lock);
    HRESULT getLocked(SamplePtr& sample, std::unique_lock<std::mutex>& lock,
        std::chrono::steady_clock::time_point deadline, bool limited);

    const std::size_t fCount;
    const std::size_t fBufferSize;
    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    std::vector<std::unique_ptr<MediaSample>> fFree;
    bool fCommitted = false;
    int fBlockedGetters = 0;
};

} // namespace media
