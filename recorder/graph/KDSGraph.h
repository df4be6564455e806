#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/media/FilterGraph.h"
#include "platform/media/MediaResult.h"
#include "platform/media/Pin.h"

namespace zavrec::dshow {

using media::HRESULT;
using media::REFERENCE_TIME;

// One media graph of the component with the locking and the event thread every graph object
// shares. Calls into the graph are serialised by two locks, always taken state lock first,
// then graph lock (both re-entrant, so a locked operation may call another). The event thread
// reads the graph's notices and turns them into OnComplete, OnDsError and OnInternalError,
// which the derived graphs implement; they always run on that thread. A notice of an error
// stops the graph before OnDsError, so OnDsError may build and start the next run.
//
// A derived class that implements the notifications must call stopEventThread() first in its
// own destructor: the thread may otherwise call into a class that is already gone.
class KDSGraph {
public:
    // outsideStateLock: a lock to use as the state lock instead of the graph's own (not owned).
    explicit KDSGraph(std::recursive_mutex* outsideStateLock = nullptr);
    virtual ~KDSGraph();

    KDSGraph(const KDSGraph&) = delete;
    KDSGraph& operator=(const KDSGraph&) = delete;

    // The graph's own results, unchanged (S_FALSE while a transition is not complete).
    virtual HRESULT run();
    virtual HRESULT pause();
    virtual HRESULT stop();

    HRESULT getState(std::chrono::milliseconds timeout, media::FilterState& state);
    // True when the state reads Running, also while a filter still completes the change.
    bool isRunning();

    HRESULT addFilter(const std::shared_ptr<media::BaseFilter>& filter, const std::string& name);
    // The first free output of upstream to the first free input of downstream; E_FAIL when
    // either has none (the graph is left as it was), or the connection's failure.
    HRESULT connectFilters(media::BaseFilter& upstream, media::BaseFilter& downstream);

    // Positions in 100 ns units.
    HRESULT setPositions(
        REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags);
    HRESULT getCurrentPosition(REFERENCE_TIME& position);

    // Stops the graph (whatever that returns) and removes every filter, so the graph can be
    // built again; S_OK.
    HRESULT clear();

    // Returns once every notice posted to the graph before the call has been handled (its
    // notification has returned): a run's owner calls it after the run's stop, so that what the
    // stopped run had to tell (a writer that could not finish its file) is told before the owner
    // goes on, never during its next run, which the notice's error path would stop. At once on
    // the event thread itself and once that thread has ended. Call it without the graph's locks.
    void awaitNotices();

    // The result of the last operation that called into the graph.
    HRESULT lastResult() const { return fLastResult.load(); }

    // The graph itself, for what the wrapper does not cover (its clock, its filters).
    media::FilterGraph& graph() { return *fGraph; }

    // Asks the event thread to end and waits for it; it ends between two notices, never in
    // the middle of one. Owners call it before they take apart what the notifications
    // reach. Safe to call more than once; never from a notification.
    void stopEventThread();

protected:
    // Players keep running at their end: their OnComplete decides what follows.
    void setKeepRunning(bool keep) { fKeepRunning = keep; }
    bool keepRunning() const { return fKeepRunning; }

    virtual void OnInternalError(HRESULT hr, const std::string& description) = 0;
    virtual void OnDsError(HRESULT hr, const std::string& description) = 0;
    virtual void OnComplete() = 0;

private:
    void eventLoop(std::stop_token stop);
    void handleEvent(const media::MediaEvent& event);
    void errorPath(HRESULT error);
    HRESULT remember(HRESULT hr);

    std::unique_ptr<media::FilterGraph> fGraph;
    std::atomic<bool> fKeepRunning { false };
    std::atomic<HRESULT> fLastResult { S_OK };
    std::recursive_mutex fOwnStateLock;
    std::recursive_mutex* fStateLock;
    std::recursive_mutex fGraphLock;
    // awaitNotices' marks, handled by the event thread in the order of the notices.
    std::mutex fMarkLock;
    std::condition_variable fMarkHandled;
    std::uint64_t fMarksPosted = 0;
    std::uint64_t fMarksHandled = 0;
    bool fEventLoopEnded = false;
    std::thread::id fEventThreadId;
    // Last: the thread starts once everything it uses is there.
    std::jthread fEventThread;
};

// The first pin of the filter in the given direction that is not connected: S_OK with the
// pin, E_FAIL when there is none.
HRESULT findUnconnectedPin(media::BaseFilter& filter, media::PinDirection direction, media::Pin*& pin);

// The audio compressor whose friendly name is exactly `name` (letter case counts), created
// new; none when no such compressor is installed.
std::shared_ptr<media::BaseFilter> findCompressorByName(const std::string& name);

} // namespace zavrec::dshow
