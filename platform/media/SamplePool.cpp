/*
 * Lends out a fixed set of preallocated buffers. getSample takes one from the free list under
 * fMutex, and the shared pointer's deleter puts it back, so buffers circulate without being
 * reallocated. One condition variable announces a returned buffer, a decommit and a getter that
 * starts to block. The pool starts decommitted, so commit must come before the first getSample.
 */
#include "platform/media/SamplePool.h"

namespace media {

std::shared_ptr<SamplePool> SamplePool::create(std::size_t count, std::size_t bufferSize)
{
    return std::shared_ptr<SamplePool>(new SamplePool(count, bufferSize));
}

SamplePool::SamplePool(std::size_t count, std::size_t bufferSize)
    : fCount(count)
    , fBufferSize(bufferSize)
{
    // No more than count buffers ever sit in the list, so recycle, which runs inside a deleter,
    // never makes it reallocate.
    fFree.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        fFree.push_back(std::make_unique<MediaSample>(bufferSize));
}

SamplePool::~SamplePool() = default;

std::size_t SamplePool::freeCount() const
{
    std::lock_guard lock(fMutex);
    return fFree.size();
}

void SamplePool::commit()
{
    std::lock_guard lock(fMutex);
    fCommitted = true;
}

void SamplePool::decommit()
{
    {
        std::lock_guard lock(fMutex);
        fCommitted = false;
    }
    fChanged.notify_all();
}

bool SamplePool::isCommitted() const
{
    std::lock_guard lock(fMutex);
    return fCommitted;
}

HRESULT SamplePool::getSample(SamplePtr& sample)
{
    std::unique_lock lock(fMutex);
    return getLocked(sample, lock, {}, false);
}

HRESULT SamplePool::getSample(SamplePtr& sample, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(fMutex);
    return getLocked(sample, lock, std::chrono::steady_clock::now() + timeout, true);
}

HRESULT SamplePool::getLocked(SamplePtr& sample, std::unique_lock<std::mutex>& lock,
    std::chrono::steady_clock::time_point deadline, bool limited)
{
    auto ready = [this] { return !fCommitted || !fFree.empty(); };
    if (!ready()) {
        ++fBlockedGetters;
        // Wakes waitForBlockedGetter, which shares this condition variable; that sharing is also
        // why every notification goes to all waiters.
        fChanged.notify_all();
        bool inTime = true;
        if (limited)
            inTime = fChanged.wait_until(lock, deadline, ready);
        else
            fChanged.wait(lock, ready);
        --fBlockedGetters;
        if (!inTime)
            return VFW_E_TIMEOUT;
    }
    // Tested even when a buffer is free: a decommitted pool hands out nothing.
    if (!fCommitted)
        return VFW_E_NOT_COMMITTED;
    sample = handOut(lock);
    return S_OK;
}

SamplePtr SamplePool::handOut(std::unique_lock<std::mutex>&)
{
    std::unique_ptr<MediaSample> raw = std::move(fFree.back());
    fFree.pop_back();
    raw->reset();
    // The deleter holds the pool weakly: a sample still downstream when its pool goes away is
    // simply freed.
    std::weak_ptr<SamplePool> owner = weak_from_this();
    return SamplePtr(raw.release(), [owner](MediaSample* s) {
        // The locked pointer keeps the pool alive until recycle has returned.
        if (auto pool = owner.lock())
            pool->recycle(s);
        else
            delete s;
    });
}

void SamplePool::recycle(MediaSample* sample)
{
    {
        std::lock_guard lock(fMutex);
        fFree.emplace_back(sample);
    }
    fChanged.notify_all();
}

bool SamplePool::waitForBlockedGetter(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, timeout, [this] { return fBlockedGetters > 0; });
}

} // namespace media
