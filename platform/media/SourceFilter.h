#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/media/BaseFilter.h"
#include "platform/media/MediaSeeking.h"
#include "platform/media/OutputPin.h"

namespace media {

// A filter that produces a stream on its own worker thread: one output pin, a thread that
// starts when the filter leaves Stopped and is stopped and joined when it returns there. The
// thread takes a buffer from the pin's pool (blocking while all are downstream), lets
// fillBuffer fill it and delivers it. fillBuffer's S_FALSE ends the stream with end of stream;
// its failure posts EC_ERRORABORT and ends the thread without end of stream. When downstream
// refuses a sample the thread ends quietly: whoever refused reported its own failure.
// A live source (capture) delivers only while running; others deliver from Paused on, so the
// renderers are cued when Run comes.
// The filter is the seeking end of its chain: positions set while it streams flush the chain
// and restart the thread at the new start.
class SourceFilter : public BaseFilter, public MediaSeeking {
public:
    SourceFilter();
    ~SourceFilter() override;

    OutputPin& output();
    MediaSeeking* seeking() override { return this; }

    HRESULT getDuration(REFERENCE_TIME& duration) override;
    HRESULT getCurrentPosition(REFERENCE_TIME& position) override;
    HRESULT getStopPosition(REFERENCE_TIME& position) override;
    HRESULT setPositions(REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop,
        std::uint32_t stopFlags) override;

    HRESULT run(REFERENCE_TIME streamStart) override;

protected:
    // The types the output offers, best first; the pin accepts exactly these.
    virtual std::vector<MediaType> offeredTypes() const = 0;
    // Fills the sample (bytes, length, times, flags). S_OK: deliver; S_FALSE: end of stream;
    // a failure: abort. `stop` is requested when the filter stops; a fill that waits for data
    // must wake on it (its result is then ignored).
    virtual HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) = 0;
    virtual PoolProperties decidePool(const MediaType& type);
    virtual bool isLive() const { return false; }
    // The length of the whole stream, or 0 when unknown.
    virtual REFERENCE_TIME streamDuration() const { return 0; }
    // The next fillBuffer starts at this stream position (called with the thread stopped).
    virtual HRESULT onSeek(REFERENCE_TIME start) { return S_OK; }
    // On the worker thread, before the first and after the last fill.
    virtual void onThreadStart() { }
    virtual void onThreadStop() { }

    HRESULT onActive() override;
    HRESULT onInactive() override;

    // The current segment: start and stop positions (stop -1 until set or known).
    REFERENCE_TIME segmentStart() const;
    REFERENCE_TIME segmentStop() const;

private:
    class SourcePin;
    friend class SourcePin;

    void startThread();
    void stopThread();
    void threadMain(std::stop_token stop);
    bool waitUntilRunning(std::stop_token stop);

    SourcePin* fOutput = nullptr;
    std::jthread fThread;
    mutable std::mutex fMutex;
    std::condition_variable_any fStateChanged;
    REFERENCE_TIME fStart = 0;
    REFERENCE_TIME fStop = -1;
};

} // namespace media
