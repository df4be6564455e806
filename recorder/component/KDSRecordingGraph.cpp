#include "component/KDSRecordingGraph.h"

#include <chrono>

namespace zavrec {

KDSRecordingGraph::KDSRecordingGraph(IGraphErrorCallback& errors)
    : fErrors(errors)
{
}

RecordingGraphState KDSRecordingGraph::state()
{
    media::FilterState state = media::FilterState::Stopped;
    fGraph.getState(std::chrono::milliseconds(0), state);
    switch (state) {
    case media::FilterState::Running:
        return RecordingGraphState::Running;
    case media::FilterState::Paused:
        return RecordingGraphState::Paused;
    default:
        return RecordingGraphState::Stopped;
    }
}

HRESULT KDSRecordingGraph::pause(std::int32_t)
{
    return fGraph.pause();
}

HRESULT KDSRecordingGraph::run()
{
    return fGraph.run();
}

HRESULT KDSRecordingGraph::stop()
{
    return fGraph.stop();
}

HRESULT KDSRecordingGraph::clear()
{
    return fGraph.clear();
}

HRESULT KDSRecordingGraph::build(const RecordingSetup&)
{
    // The error callback goes in with every graph built, as the last step before the pause.
    fGraph.setErrorCallback(&fErrors);
    return E_NOTIMPL;
}

HRESULT KDSRecordingGraph::getPosition(std::int32_t mode, double& milliseconds)
{
    milliseconds = 0.0;
    return mode == 0 ? E_FAIL : S_OK;
}

HRESULT KDSRecordingGraph::getVolume(double& volume)
{
    volume = 0.0;
    return S_FALSE;
}

} // namespace zavrec
