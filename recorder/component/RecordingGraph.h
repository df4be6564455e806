#pragma once

#include <cstdint>
#include <string>

#include "filters/IVolumeEvent.h"
#include "platform/com/HResult.h"

namespace zavrec {

enum class RecordingGraphState { Stopped, Paused, Running };

// Everything prepareToRecord knows when it hands the building of a graph over: the recorder's
// settings at that moment.
struct RecordingSetup {
    std::int32_t mode = 0;
    std::u16string targetFile;
    std::string deviceMoniker;
    std::u16string profile;
    std::u16string dubbSource;
    std::u16string wavFileOriginal; // empty: no unprocessed copy
    bool append = false;
    bool loop = false;
    bool monitor = false;
    bool denoise = false;
    bool autoGain = false;
    std::int32_t targetLevel = 20000;
    double dubbFactor = 0.0;
    double audioBoost = 1.0;
    // Where the level meter of the new graph reports; the recorder's, and it outlives the graph.
    IVolumeEvent* volumeEvent = nullptr;
};

// The recording graph with the filters prepareToRecord puts into it. The recorder object keeps
// the state machine, the settings and the COM surface; this keeps the graph and what the
// recorder asks of its filters, each call answering as if the filter were absent when it is.
// The recorder never calls it while holding its own lock, so the graph's threads may call back
// into the recorder at any time.
class RecordingGraph {
public:
    virtual ~RecordingGraph() = default;

    // The graph's state, read without waiting.
    virtual RecordingGraphState state() = 0;
    virtual HRESULT pause(std::int32_t mode) = 0; // tells the WAV writer first in mode 0
    virtual HRESULT run() = 0;
    // Returns once what the stopped run told (a writer that could not finish its file) has been
    // told, as clear does.
    virtual HRESULT stop() = 0;
    // stop found the graph stopped (it stopped itself on an error): the WAV writer (mode 0) closes
    // its files, and what the run told as it stopped has been told once it returns.
    virtual void closeFiles(std::int32_t mode) = 0;
    // Removes every filter; the filter members survive until the next build replaces them. The
    // next run is built only once the last one has told all it had to.
    virtual HRESULT clear() = 0;

    // Writers of the last graph that must not outlive a new prepareToRecord.
    virtual void releaseWriters(std::int32_t mode) = 0;
    // Builds and connects the filters for setup.mode; S_OK or the code of the failing step.
    // On failure the recorder clears the graph.
    virtual HRESULT build(const RecordingSetup& setup) = 0;

    // Milliseconds. Mode 0 without a WAV writer: E_FAIL; other modes without a level meter: S_OK, 0.
    virtual HRESULT getPosition(std::int32_t mode, double& milliseconds) = 0;
    // The level meter's volume; S_FALSE without a level meter.
    virtual HRESULT getVolume(double& volume) = 0;
    // The peak of absolute sample values the level meters keep (process-wide).
    virtual double peakAmplitude() = 0;

    virtual void setPreprocessorOptions(
        std::int32_t mode, bool denoise, bool autoGain, std::int32_t targetLevel, double audioBoost)
        = 0;
    // May throw when a filter refuses; the recorder turns that into its own code.
    virtual void setAudioBoost(std::int32_t mode, double value) = 0;
    // S_OK, or the renderer's and mixer's codes of DubbFactor (put).
    virtual HRESULT setDubbFactor(double factor) = 0;
    virtual HRESULT setMonitor(bool monitor) = 0;
    virtual void setLoop(bool loop) = 0;
    // The dub-source player takes a new background file between pauses.
    virtual HRESULT setDubbSource(const std::u16string& path) = 0;
    virtual void continueRecordingAt(std::int32_t mode, std::int64_t position, bool stopNow) = 0;
    virtual void appendWavFileAt(std::int32_t mode, const std::u16string& source, std::int64_t position) = 0;
};

} // namespace zavrec
