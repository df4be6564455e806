/*
 * Stands in for the recording graph and the capture devices, so the recorder can be tested without
 * sound hardware or real files. A test sets result codes and throw flags on FakeGraph, the
 * recorder drives it through the RecordingGraph interface, and the counters and kept setups tell
 * afterwards what was asked. FakeDevices answers with a fixed list and counts the listings.
 * FakeGraph's members are plain and unguarded, so a test that uses a second thread must join it
 * before reading them.
 */
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "component/CaptureDeviceSource.h"
#include "component/RecordingGraph.h"
#include "graph/IGraphErrorCallback.h"

namespace recorder_tests {

using zavrec::CaptureDevice;
using zavrec::IGraphErrorCallback;
using zavrec::RecordingGraph;
using zavrec::RecordingGraphState;
using zavrec::RecordingSetup;

// A recording graph that does what it is told: its state follows pause, run and stop unless
// the call is set to fail, and it keeps what the recorder asked of it.
class FakeGraph final : public RecordingGraph {
public:
    RecordingGraphState graphState = RecordingGraphState::Stopped;
    // A failure code here leaves graphState as it was; S_FALSE counts as success and still moves
    // it.
    HRESULT pauseResult = S_OK, runResult = S_OK, stopResult = S_OK, buildResult = S_OK;
    bool throwOnState = false, throwOnBoost = false, throwOnDubbFactor = false;
    HRESULT dubbSourceResult = S_OK;
    double volume = 0.0;
    // S_FALSE by default, the answer of a graph without a level meter. A test that wants a level
    // sets this to S_OK along with volume.
    HRESULT volumeResult = S_FALSE;

    // Refused builds are kept too, so builds[n] is the setup of build call n, counted from zero.
    std::vector<RecordingSetup> builds;
    int clears = 0, closeFilesCalls = 0, stops = 0;
    std::thread::id lastBuildThread;
    // Reports one more error while it is destroyed, as a graph's event thread may until joined.
    IGraphErrorCallback* errorOnDestroy = nullptr;

    // The callback must still be alive here, so an owner that is also the callback has to destroy
    // its graph before the rest of itself.
    ~FakeGraph() override
    {
        if (errorOnDestroy)
            errorOnDestroy->onGraphError(E_ABORT, "stopped while streaming");
    }

    RecordingGraphState state() override
    {
        if (throwOnState)
            throw std::runtime_error("graph gone");
        return graphState;
    }
    HRESULT pause(std::int32_t) override { return transition(pauseResult, RecordingGraphState::Paused); }
    HRESULT run() override { return transition(runResult, RecordingGraphState::Running); }
    HRESULT stop() override
    {
        // Counted before the result is applied, so a stop that is set to fail counts as well.
        ++stops;
        return transition(stopResult, RecordingGraphState::Stopped);
    }
    void closeFiles(std::int32_t) override { ++closeFilesCalls; }
    HRESULT clear() override
    {
        // Clearing cannot be made to fail: the graph ends up Stopped whatever the result fields
        // say.
        ++clears;
        graphState = RecordingGraphState::Stopped;
        return S_OK;
    }
    void releaseWriters(std::int32_t) override { }
    HRESULT build(const RecordingSetup& setup) override
    {
        builds.push_back(setup);
        lastBuildThread = std::this_thread::get_id();
        return buildResult;
    }
    HRESULT getPosition(std::int32_t, double& milliseconds) override
    {
        milliseconds = 1500.0;
        return S_OK;
    }
    HRESULT getVolume(double& value) override
    {
        value = volume;
        return volumeResult;
    }
    double peakAmplitude() override { return 0.0; }
    void setPreprocessorOptions(std::int32_t, bool, bool, std::int32_t, double) override { }
    void setAudioBoost(std::int32_t, double) override
    {
        if (throwOnBoost)
            throw std::runtime_error("mixer refused");
    }
    HRESULT setDubbFactor(double) override
    {
        if (throwOnDubbFactor)
            throw std::runtime_error("mixer refused");
        return S_OK;
    }
    HRESULT setMonitor(bool) override { return S_OK; }
    void setLoop(bool) override { }
    HRESULT setDubbSource(const std::u16string&) override { return dubbSourceResult; }
    void continueRecordingAt(std::int32_t, std::int64_t, bool) override { }
    void appendWavFileAt(std::int32_t, const std::u16string&, std::int64_t) override { }

private:
    HRESULT transition(HRESULT result, RecordingGraphState to)
    {
        // With runResult at S_FALSE the state becomes Running and S_FALSE is returned; with E_FAIL
        // the state stays and E_FAIL is returned.
        if (SUCCEEDED(result))
            graphState = to;
        return result;
    }
};

class FakeDevices final : public zavrec::ICaptureDeviceSource {
public:
    explicit FakeDevices(std::vector<CaptureDevice> devices)
        : fDevices(std::move(devices))
    {
    }
    std::vector<CaptureDevice> captureDevices() override
    {
        // The count is atomic, so listings() may be read while another thread lists the devices.
        ++fListings;
        return fDevices;
    }
    // How often the devices were listed.
    int listings() const { return fListings; }

private:
    std::vector<CaptureDevice> fDevices;
    std::atomic<int> fListings { 0 };
};

} // namespace recorder_tests
