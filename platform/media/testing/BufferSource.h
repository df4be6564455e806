#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/media/SourceFilter.h"

namespace media_testing {

using namespace media;

// A source for tests that emits given buffers, one a sample, on its worker thread, with times
// from the type's byte rate; then end of stream. It can be told to fail a chosen buffer, to
// act as a live source and to use a pool of a chosen shape. Seeking starts at the buffer that
// holds the new position.
class BufferSource : public SourceFilter {
public:
    explicit BufferSource(MediaType type, std::vector<std::vector<std::uint8_t>> buffers = {});
    ~BufferSource() override;

    void setBuffers(std::vector<std::vector<std::uint8_t>> buffers);
    void failAt(std::size_t index, HRESULT hr);
    void setLive(bool on);
    void setPool(PoolProperties props);

    // How many buffers fillBuffer has filled so far.
    std::size_t filledCount() const;

protected:
    std::vector<MediaType> offeredTypes() const override;
    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override;
    PoolProperties decidePool(const MediaType& type) override;
    bool isLive() const override;
    REFERENCE_TIME streamDuration() const override;
    HRESULT onSeek(REFERENCE_TIME start) override;

private:
    REFERENCE_TIME timeOfByte(std::int64_t offset) const;

    const MediaType fType;
    mutable std::mutex fMutex;
    std::vector<std::vector<std::uint8_t>> fBuffers;
    std::size_t fNext = 0;
    std::int64_t fNextOffset = 0;
    std::size_t fFilled = 0;
    std::size_t fFailIndex = SIZE_MAX;
    HRESULT fFailResult = S_OK;
    bool fLive = false;
    PoolProperties fPool { 0, 0 };
};

} // namespace media_testing
