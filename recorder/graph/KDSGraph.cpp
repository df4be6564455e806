#include "graph/KDSGraph.h"

#include "platform/com/Trace.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/media/FilterCatalog.h"
#include "platform/media/MediaEvent.h"

namespace zavrec::dshow {

using namespace media;

namespace {

// The notice awaitNotices posts behind the others; no filter posts it (codes from 0x8000 on are
// the graph owner's own).
constexpr long kNoticesHandledMark = 0x8000 + 0x4D4B;
// Only a guard against a notification that never returns: a notification ends in moments.
constexpr auto kNoticeWaitLimit = std::chrono::seconds(30);

} // namespace

KDSGraph::KDSGraph(std::recursive_mutex* outsideStateLock)
    : fGraph(std::make_unique<FilterGraph>())
    , fStateLock(outsideStateLock ? outsideStateLock : &fOwnStateLock)
{
    fEventThread = std::jthread([this](std::stop_token stop) { eventLoop(stop); });
    fEventThreadId = fEventThread.get_id();
}

KDSGraph::~KDSGraph()
{
    stopEventThread();
    // The graph stops its filters and joins their threads as it goes.
    fGraph.reset();
}

void KDSGraph::stopEventThread()
{
    if (!fEventThread.joinable())
        return;
    fEventThread.request_stop();
    fEventThread.join();
}

HRESULT KDSGraph::remember(HRESULT hr)
{
    fLastResult = hr;
    return hr;
}

HRESULT KDSGraph::run()
{
    std::lock_guard state(*fStateLock);
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->run());
}

HRESULT KDSGraph::pause()
{
    std::lock_guard state(*fStateLock);
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->pause());
}

HRESULT KDSGraph::stop()
{
    std::lock_guard state(*fStateLock);
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->stop());
}

HRESULT KDSGraph::getState(std::chrono::milliseconds timeout, FilterState& state)
{
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->getState(timeout, state));
}

bool KDSGraph::isRunning()
{
    FilterState state = FilterState::Stopped;
    return succeeded(getState(std::chrono::milliseconds(0), state)) && state == FilterState::Running;
}

HRESULT KDSGraph::addFilter(const std::shared_ptr<BaseFilter>& filter, const std::string& name)
{
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->addFilter(filter, name));
}

HRESULT KDSGraph::connectFilters(BaseFilter& upstream, BaseFilter& downstream)
{
    std::lock_guard graph(fGraphLock);
    Pin* out = nullptr;
    Pin* in = nullptr;
    HRESULT hr = findUnconnectedPin(upstream, PinDirection::Output, out);
    if (succeeded(hr))
        hr = findUnconnectedPin(downstream, PinDirection::Input, in);
    if (succeeded(hr))
        hr = fGraph->connect(*out, *in);
    return remember(hr);
}

HRESULT KDSGraph::setPositions(
    REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags)
{
    std::lock_guard graph(fGraphLock);
    return remember(fGraph->setPositions(current, currentFlags, stop, stopFlags));
}

HRESULT KDSGraph::getCurrentPosition(REFERENCE_TIME& position)
{
    return fGraph->getCurrentPosition(position);
}

void KDSGraph::awaitNotices()
{
    if (std::this_thread::get_id() == fEventThreadId)
        return;
    std::uint64_t mark = 0;
    {
        std::lock_guard lock(fMarkLock);
        if (fEventLoopEnded)
            return;
        mark = ++fMarksPosted;
    }
    fGraph->events().post({ kNoticesHandledMark, static_cast<std::int64_t>(mark), 0 });
    std::unique_lock lock(fMarkLock);
    fMarkHandled.wait_for(lock, kNoticeWaitLimit, [&] { return fMarksHandled >= mark || fEventLoopEnded; });
}

HRESULT KDSGraph::clear()
{
    stop();
    std::lock_guard graph(fGraphLock);
    // Removal of single filters may fail; the rest still go.
    for (const auto& filter : fGraph->filters())
        fGraph->removeFilter(*filter);
    return remember(S_OK);
}

void KDSGraph::eventLoop(std::stop_token stop)
{
    // Whoever awaits the notices waits no more once nothing handles them.
    struct Ended {
        KDSGraph& graph;
        ~Ended()
        {
            {
                std::lock_guard lock(graph.fMarkLock);
                graph.fEventLoopEnded = true;
            }
            graph.fMarkHandled.notify_all();
        }
    } ended { *this };
    try {
        while (!stop.stop_requested()) {
            MediaEvent event;
            if (fGraph->events().get(event, std::chrono::milliseconds(-1), stop) != S_OK)
                continue;
            if (event.code == kNoticesHandledMark) {
                {
                    std::lock_guard lock(fMarkLock);
                    fMarksHandled = std::max(fMarksHandled, static_cast<std::uint64_t>(event.param1));
                }
                fMarkHandled.notify_all();
                continue;
            }
            platform::com::trace("   State: " + std::to_string(event.code));
            handleEvent(event);
        }
    } catch (const std::exception& e) {
        // The thread ends here; its owner hears why, as nothing will be reported any more.
        try {
            OnInternalError(E_UNEXPECTED, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            OnInternalError(E_UNEXPECTED, describeResult(E_UNEXPECTED));
        } catch (...) {
        }
    }
}

void KDSGraph::handleEvent(const MediaEvent& event)
{
    switch (event.code) {
    case EC_COMPLETE:
        if (!fKeepRunning)
            fGraph->stop();
        OnComplete();
        break;
    case EC_ERRORABORT:
    case EC_STREAM_ERROR_STOPPED:
        errorPath(static_cast<HRESULT>(event.param1));
        break;
    case EC_WMT_EVENT:
        if (event.param2 != 0)
            errorPath(static_cast<HRESULT>(event.param2));
        break;
    case EC_PREPROCESS_COMPLETE: {
        REFERENCE_TIME start = 0;
        fGraph->setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        break;
    }
    default:
        break;
    }
}

void KDSGraph::errorPath(HRESULT error)
{
    // Stopped before the owner hears of it: the owner may build and start the next run from
    // the report (on this thread, or on another once it is told), and a stop after the report
    // would stop that run before its end, which then is never reported.
    fGraph->stop();
    OnDsError(error, describeResult(error));
}

HRESULT findUnconnectedPin(BaseFilter& filter, PinDirection direction, Pin*& pin)
{
    for (std::size_t i = 0; i < filter.pinCount(); ++i) {
        Pin* candidate = filter.pin(i);
        if (candidate->direction() == direction && !candidate->isConnected()) {
            pin = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

std::shared_ptr<BaseFilter> findCompressorByName(const std::string& name)
{
    for (const auto& entry : FilterCatalog::instance().entries(FilterCategory::AudioCompressor))
        if (entry.friendlyName == name)
            return entry.create ? entry.create() : nullptr;
    return nullptr;
}

} // namespace zavrec::dshow
