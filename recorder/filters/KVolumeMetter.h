#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "filters/IVolumeMetter.h"
#include "platform/media/TransInPlaceFilter.h"

namespace zavrec {

// The in-place filter right after the capture filter: passes the audio on unchanged and
// measures it. Every 100 ms of audio (all channels' samples counted alike) gives one level, the
// mean absolute sample value of that window; a level thread of the meter's own hands the levels
// to the event sink in order, each no earlier than its place in the stream by the graph's
// clock, and only while the filter runs (levels of a paused graph wait). It also keeps the
// peak absolute sample value and the recording position.
class KVolumeMetter final : public media::TransInPlaceFilter, public IVolumeMetter {
public:
    static constexpr const char* kFilterName = "VolumeMetter";

    KVolumeMetter();
    ~KVolumeMetter() override;

    // E_OUTOFMEMORY when the filter cannot be made.
    static media::HRESULT CreateInstance(std::shared_ptr<KVolumeMetter>& result);

    // IVolumeMetter
    media::HRESULT setVolumeEvent(IVolumeEvent* sink) override;
    media::HRESULT getPosition(double* milliseconds) override;
    media::HRESULT getVolume(double* value) override;
    media::HRESULT addPositionOffset(double milliseconds) override;
    media::HRESULT getPeakLevel(double* value) override;

    media::HRESULT stop() override;
    media::HRESULT pause() override;
    media::HRESULT run(media::REFERENCE_TIME streamStart) override;

protected:
    media::HRESULT checkInputType(const media::MediaType& type) override;
    media::HRESULT transform(media::MediaSample& sample) override;

private:
    struct Level {
        double value;
        media::REFERENCE_TIME windowTime;
    };

    void levelLoop(std::stop_token stop);
    // Stops pacing: a level waiting for its time goes back to the queue.
    void leaveRunning();

    // Guards the position, the offset, the accumulator and the peak.
    std::mutex fMutex;
    double fPosition = -1.0;
    double fPositionOffset = 0.0;
    double fWindowSum = 0.0;
    std::int64_t fWindowCount = 0;
    media::REFERENCE_TIME fWindowTime = 0;
    double fPeak = 0.0;

    std::atomic<IVolumeEvent*> fSink { nullptr };

    // Guards the queue and the pacing state below; the level thread waits on fQueueChanged.
    std::mutex fQueueMutex;
    std::condition_variable_any fQueueChanged;
    std::deque<Level> fQueue;
    bool fRunning = false;
    std::stop_source fRunCancel;
    media::REFERENCE_TIME fPaceOrigin = 0;
    bool fReportedAny = false;
    bool fHasRun = false;
    bool fInClockWait = false;

    std::jthread fLevelThread;
};

} // namespace zavrec
