#pragma once

#include "component/RecordingGraph.h"
#include "graph/IGraphErrorCallback.h"
#include "graph/KDSGraphEx.h"

namespace zavrec {

// The recording graph over the component's KDSGraphEx: pause, run, stop and clear act on the
// real graph and its errors reach the recorder. The capture filters are not assembled here yet,
// so building a recording answers E_NOTIMPL and every filter query answers "absent".
class KDSRecordingGraph final : public RecordingGraph {
public:
    explicit KDSRecordingGraph(IGraphErrorCallback& errors);

    RecordingGraphState state() override;
    HRESULT pause(std::int32_t mode) override;
    HRESULT run() override;
    HRESULT stop() override;
    void closeFiles(std::int32_t) override { }
    HRESULT clear() override;
    void releaseWriters(std::int32_t) override { }
    HRESULT build(const RecordingSetup& setup) override;
    HRESULT getPosition(std::int32_t mode, double& milliseconds) override;
    HRESULT getVolume(double& volume) override;
    double peakAmplitude() override { return 0.0; }
    void setPreprocessorOptions(std::int32_t, bool, bool, std::int32_t, double) override { }
    void setAudioBoost(std::int32_t, double) override { }
    HRESULT setDubbFactor(double) override { return S_OK; }
    HRESULT setMonitor(bool) override { return S_OK; }
    void setLoop(bool) override { }
    HRESULT setDubbSource(const std::u16string&) override { return S_OK; }
    void continueRecordingAt(std::int32_t, std::int64_t, bool) override { }
    void appendWavFileAt(std::int32_t, const std::u16string&, std::int64_t) override { }

private:
    IGraphErrorCallback& fErrors;
    dshow::KDSGraphEx fGraph;
};

} // namespace zavrec
