/*
 * Hands out a fixed list of byte buffers, one per sample, and derives each sample's times from its
 * byte offset in that list. fNext and fNextOffset form the read position and move together:
 * fillBuffer advances them, onSeek recomputes them from the front. The test's thread and the
 * worker thread share this state, so the methods take fMutex for everything but the constant
 * fType.
 */
#include "platform/media/testing/BufferSource.h"

namespace media_testing {

BufferSource::BufferSource(MediaType type, std::vector<std::vector<std::uint8_t>> buffers)
    : fType(std::move(type))
    , fBuffers(std::move(buffers))
{
}

BufferSource::~BufferSource()
{
    // The worker thread reads the buffers: it ends before they go.
    stop();
}

void BufferSource::setBuffers(std::vector<std::vector<std::uint8_t>> buffers)
{
    std::lock_guard lock(fMutex);
    fBuffers = std::move(buffers);
}

void BufferSource::failAt(std::size_t index, HRESULT hr)
{
    std::lock_guard lock(fMutex);
    fFailIndex = index;
    fFailResult = hr;
}

void BufferSource::setLive(bool on)
{
    std::lock_guard lock(fMutex);
    fLive = on;
}

void BufferSource::setPool(PoolProperties props)
{
    std::lock_guard lock(fMutex);
    fPool = props;
}

std::size_t BufferSource::filledCount() const
{
    std::lock_guard lock(fMutex);
    return fFilled;
}

std::vector<MediaType> BufferSource::offeredTypes() const
{
    return { fType };
}

PoolProperties BufferSource::decidePool(const MediaType& type)
{
    std::lock_guard lock(fMutex);
    // A pool with a nonzero count replaces the computed one whole, its buffer size included.
    if (fPool.count > 0)
        return fPool;
    // Runs with fMutex held, so the base must not call back into isLive or streamDuration, which
    // would lock it again.
    PoolProperties props = SourceFilter::decidePool(type);
    for (const auto& b : fBuffers)
        props.bufferSize = std::max(props.bufferSize, b.size());
    return props;
}

bool BufferSource::isLive() const
{
    std::lock_guard lock(fMutex);
    return fLive;
}

REFERENCE_TIME BufferSource::timeOfByte(std::int64_t offset) const
{
    return fType.format ? bytesToTime(offset, fType.format->avgBytesPerSec) : 0;
}

REFERENCE_TIME BufferSource::streamDuration() const
{
    std::lock_guard lock(fMutex);
    std::int64_t total = 0;
    for (const auto& b : fBuffers)
        total += static_cast<std::int64_t>(b.size());
    return timeOfByte(total);
}

HRESULT BufferSource::onSeek(REFERENCE_TIME start)
{
    std::lock_guard lock(fMutex);
    fNext = 0;
    fNextOffset = 0;
    // With buffers of 0.1 s and a start of 0.25 s, the first two end at 0.1 and 0.2 and are
    // skipped; the third ends at 0.3 and stays next. A start of exactly 0.2 s also picks the
    // third.
    while (fNext < fBuffers.size()
        && timeOfByte(fNextOffset + static_cast<std::int64_t>(fBuffers[fNext].size())) <= start) {
        fNextOffset += static_cast<std::int64_t>(fBuffers[fNext].size());
        ++fNext;
    }
    return S_OK;
}

HRESULT BufferSource::fillBuffer(MediaSample& sample, std::stop_token)
{
    const REFERENCE_TIME base = segmentStart();
    std::lock_guard lock(fMutex);
    if (fNext >= fBuffers.size())
        return S_FALSE;
    if (fNext == fFailIndex)
        return fFailResult;
    const auto& bytes = fBuffers[fNext];
    const HRESULT hr = sample.assign(bytes);
    if (failed(hr))
        return hr;
    const REFERENCE_TIME start = timeOfByte(fNextOffset) - base;
    const REFERENCE_TIME stop = timeOfByte(fNextOffset + static_cast<std::int64_t>(bytes.size())) - base;
    // After a seek to 0.25 s the buffer covering 0.2 to 0.3 s is sent whole, but its start of
    // -0.05 s is raised to 0 and its stop is 0.05 s.
    sample.setTime(std::max<REFERENCE_TIME>(0, start), std::max<REFERENCE_TIME>(0, stop));
    sample.setSyncPoint(true);
    sample.setDiscontinuity(fFilled == 0);
    fNextOffset += static_cast<std::int64_t>(bytes.size());
    ++fNext;
    ++fFilled;
    return S_OK;
}

} // namespace media_testing
