/*
 * Records what reaches the end of a filter chain, so that a test can inspect it from another
 * thread. doRenderSample and onEndOfStream store their records under fMutex and then signal
 * fChanged, on which the two wait methods sleep; the getters return copies taken under the same
 * lock. Samples, counts and log only grow: nothing clears them between runs.
 */
#include "platform/media/testing/CollectingRenderer.h"

#include "platform/media/ReferenceClock.h"

namespace media_testing {

CollectingRenderer::CollectingRenderer() = default;

void CollectingRenderer::setTypeFilter(std::function<bool(const MediaType&)> accepts)
{
    std::lock_guard lock(fMutex);
    fAccepts = std::move(accepts);
}

void CollectingRenderer::failOnSample(std::size_t index, HRESULT hr)
{
    std::lock_guard lock(fMutex);
    // Turns the relative index into an absolute call number: after three calls, index 0 gives 3,
    // which the next call matches. SIZE_MAX is kept as it is, since adding to it would wrap round
    // to a small number.
    fFailIndex = index == SIZE_MAX ? SIZE_MAX : fCalls + index;
    fFailResult = hr;
}

void CollectingRenderer::setRetainSamples(bool on)
{
    std::lock_guard lock(fMutex);
    fRetain = on;
}

void CollectingRenderer::releaseRetained()
{
    // Declared outside the locked block so that the samples are let go only after fMutex is free;
    // whatever their release sets off does not run under the lock.
    std::vector<SamplePtr> dropped;
    {
        std::lock_guard lock(fMutex);
        dropped.swap(fRetained);
    }
}

void CollectingRenderer::setFollowsClock(bool on)
{
    std::lock_guard lock(fMutex);
    fFollowsClock = on;
}

bool CollectingRenderer::followsClock() const
{
    std::lock_guard lock(fMutex);
    return fFollowsClock;
}

HRESULT CollectingRenderer::checkMediaType(const MediaType& type)
{
    std::lock_guard lock(fMutex);
    if (type.isPartial())
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The predicate runs with fMutex held, so it must not call this renderer's own methods.
    return !fAccepts || fAccepts(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CollectingRenderer::doRenderSample(const SamplePtr& sample)
{
    // The bytes are copied before locking, which keeps the lock short for threads that read the
    // records.
    CollectedSample c;
    c.bytes.assign(sample->data().begin(), sample->data().end());
    c.hasTime = sample->getTime(c.start, c.stop) == S_OK;
    c.discontinuity = sample->isDiscontinuity();
    c.syncPoint = sample->isSyncPoint();
    if (ReferenceClock* clock = syncSource())
        c.renderedAt = clock->now();
    {
        std::lock_guard lock(fMutex);
        // The failing sample is counted but neither stored nor logged. As fCalls has moved past
        // the index, the failure happens once and the following samples are accepted.
        if (fCalls++ == fFailIndex)
            return fFailResult;
        if (fRetain)
            fRetained.push_back(sample);
        fSamples.push_back(std::move(c));
        fLog.emplace_back("sample");
    }
    fChanged.notify_all();
    return S_OK;
}

HRESULT CollectingRenderer::onStartStreaming()
{
    std::lock_guard lock(fMutex);
    ++fStarts;
    fLog.emplace_back("start");
    return S_OK;
}

HRESULT CollectingRenderer::onStopStreaming()
{
    std::lock_guard lock(fMutex);
    ++fStops;
    fLog.emplace_back("stop");
    return S_OK;
}

void CollectingRenderer::onEndOfStream()
{
    {
        std::lock_guard lock(fMutex);
        ++fEnds;
        fLog.emplace_back("eos");
    }
    fChanged.notify_all();
}

std::vector<CollectedSample> CollectingRenderer::samples() const
{
    std::lock_guard lock(fMutex);
    return fSamples;
}

std::size_t CollectingRenderer::sampleCount() const
{
    std::lock_guard lock(fMutex);
    return fSamples.size();
}

std::vector<std::uint8_t> CollectingRenderer::allBytes() const
{
    std::lock_guard lock(fMutex);
    std::vector<std::uint8_t> out;
    for (const CollectedSample& s : fSamples)
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

int CollectingRenderer::startStreamingCount() const
{
    std::lock_guard lock(fMutex);
    return fStarts;
}

int CollectingRenderer::stopStreamingCount() const
{
    std::lock_guard lock(fMutex);
    return fStops;
}

int CollectingRenderer::endOfStreamCount() const
{
    std::lock_guard lock(fMutex);
    return fEnds;
}

std::vector<std::string> CollectingRenderer::callLog() const
{
    std::lock_guard lock(fMutex);
    return fLog;
}

bool CollectingRenderer::waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    // The count is the total since construction, so a wait for more samples must add to
    // sampleCount(). Returns at once when enough are already there.
    return fChanged.wait_for(lock, timeout, [&] { return fSamples.size() >= count; });
}

bool CollectingRenderer::waitForEndOfStream(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(fMutex);
    // fEnds is never reset: after one end of stream this returns true immediately, so a later end
    // has to be checked with endOfStreamCount().
    return fChanged.wait_for(lock, timeout, [&] { return fEnds > 0; });
}

} // namespace media_testing
