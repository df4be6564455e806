#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "component/RecordingGraph.h"
#include "graph/IGraphErrorCallback.h"
#include "graph/KDSGraphEx.h"
#include "platform/media/MediaType.h"

namespace media {
class AsfWriterFilter;
class BaseFilter;
class InfiniteTee;
class ReferenceClock;
class SourceFilter;
} // namespace media

namespace zavrec {

class CWavWriter;
class KAudioMixer;
class KSrcPlayer;
class KVolumeMetter;
class OzAutoGainFilter;

// The recording graph over the component's KDSGraphEx. Mode 0 records
//   Audio Capture -> Volume Metter -> WavWriter                      (16-bit PCM, 22050 Hz mono)
// the WMA mode 2
//   Audio Capture -> Volume Metter -> OzAutoGain -> ASF Writer       (16-bit PCM, 44100 Hz)
// and the dubbing mode 1, which mixes a background file into the microphone and plays it alone
// to the speakers (muted unless monitoring is on):
//   Audio Capture -> Volume Metter -> OzAutoGain -> Audio Mixer -> ASF Writer
//   Src Player -> InfTee -> Audio Mixer ("Audio In")
//                       -> DirectSound Renderer
// The mixer adds the two inputs word by word, so in mode 1 the microphone is captured in the
// player's layout, 44100 Hz stereo.
// The capture side is fixed to the format the rest of the chain needs, so a device that cannot
// give it fails the first connection instead of recording at a rate the file does not say.
//
// The filters built last stay held (the recorder asks them for positions, levels and settings)
// until the next build replaces them; calls that find a filter absent answer as the recorder
// expects. The members are guarded by a lock of their own and never held while a filter or
// the graph is called, as the graph's threads call back into the recorder.
class KDSRecordingGraph final : public RecordingGraph {
public:
    // The places where building can be made to fail, for tests of the recorder's step codes.
    enum class Step {
        BindCapture,
        AddCapture,
        AddVolumeMeter,
        CreateWavWriter,
        AddWavWriter,
        SetWavFileName,
        AddAutoGain,
        CreateAsfWriter,
        AddAsfWriter,
        ConfigureAsfWriter,
        SetAsfFileName,
        ConnectCapture,
        ConnectWriter,
        ConnectAutoGain,
        // The dub branch of mode 1.
        SetDubbSource,
        AddSrcPlayer,
        AddInfTee,
        AddRenderer,
        RendererVolume,
        AddMixer,
        ConnectMixer,
        ConnectSrcPlayer,
        ConnectTeeMixer,
        ConnectTeeRenderer,
    };

    struct Options {
        // Unset: the graph's own real clock. Set: that clock, or none (nullptr), which lets the
        // file-backed capture device deliver as fast as the writers take it.
        std::optional<std::shared_ptr<media::ReferenceClock>> clock;
        // Answers true for a step that is to fail as if the filter or the graph had refused.
        std::function<bool(Step)> failAt;
    };

    explicit KDSRecordingGraph(IGraphErrorCallback& errors);
    KDSRecordingGraph(IGraphErrorCallback& errors, Options options);
    ~KDSRecordingGraph() override;

    RecordingGraphState state() override;
    HRESULT pause(std::int32_t mode) override;
    HRESULT run() override;
    HRESULT stop() override;
    void closeFiles(std::int32_t mode) override;
    HRESULT clear() override;
    void releaseWriters(std::int32_t mode) override;
    HRESULT build(const RecordingSetup& setup) override;
    HRESULT getPosition(std::int32_t mode, double& milliseconds) override;
    HRESULT getVolume(double& volume) override;
    double peakAmplitude() override;
    void setPreprocessorOptions(
        std::int32_t mode, bool denoise, bool autoGain, std::int32_t targetLevel, double audioBoost) override;
    void setAudioBoost(std::int32_t mode, double value) override;
    HRESULT setDubbFactor(double factor) override;
    HRESULT setMonitor(bool monitor) override;
    void setLoop(bool loop) override;
    HRESULT setDubbSource(const std::u16string& path) override;
    void continueRecordingAt(std::int32_t mode, std::int64_t position, bool stopNow) override;
    void appendWavFileAt(std::int32_t mode, const std::u16string& source, std::int64_t position) override;

    // The graph itself, for tests that look at its filters.
    media::FilterGraph& filterGraph() { return fGraph.graph(); }

private:
    bool failsAt(Step step) const;
    HRESULT addFilter(Step step, const std::shared_ptr<media::BaseFilter>& filter, const char* name);
    // Connects the capture filter to the level meter in the first of the formats that fits.
    HRESULT connectCapture(
        media::SourceFilter& capture, KVolumeMetter& meter, const std::vector<media::MediaType>& formats);
    HRESULT connect(Step step, media::BaseFilter& upstream, media::BaseFilter& downstream);

    HRESULT buildWavOutput(const RecordingSetup& setup, const std::shared_ptr<KVolumeMetter>& meter);
    // Leaves the profile's channel count in `channels` for the capture format.
    HRESULT buildWmaOutput(const RecordingSetup& setup, std::uint16_t& channels);
    // The player, tee, speaker renderer and mixer of mode 1; connected after the microphone.
    HRESULT buildDubBranch(const RecordingSetup& setup);
    HRESULT connectDubBranch();
    // Mode 1 only: the dub filters of an earlier graph must not answer for a graph without them.
    void releaseDubBranch();

    std::shared_ptr<CWavWriter> wavWriter() const;
    std::shared_ptr<KVolumeMetter> volumeMeter() const;
    std::shared_ptr<OzAutoGainFilter> autoGain() const;
    std::shared_ptr<KAudioMixer> mixer() const;
    std::shared_ptr<KSrcPlayer> srcPlayer() const;
    std::shared_ptr<media::BaseFilter> renderer() const;

    IGraphErrorCallback& fErrors;
    Options fOptions;

    mutable std::mutex fFiltersLock;
    std::shared_ptr<media::SourceFilter> fCapture;
    std::shared_ptr<KVolumeMetter> fMeter;
    std::shared_ptr<OzAutoGainFilter> fAutoGain;
    std::shared_ptr<media::AsfWriterFilter> fAsfWriter;
    std::shared_ptr<CWavWriter> fWavWriter;
    std::shared_ptr<KSrcPlayer> fSrcPlayer;
    std::shared_ptr<media::InfiniteTee> fInfTee;
    std::shared_ptr<media::BaseFilter> fRenderer;
    std::shared_ptr<KAudioMixer> fMixer;

    // Serialises every change of the speaker renderer's volume, so a DubbFactor change and a
    // Monitor change from two threads cannot leave the saved volume and the renderer apart.
    std::mutex fVolumeLock;
    long fSavedVolume = 0; // the renderer's volume while monitoring is off
    // The renderer was silenced for monitoring off: a second "off" must not save the silence
    // over the volume to restore, and "on" restores only what an "off" took away.
    bool fMuted = false;

    // Last, so it goes first: its threads stop before the filters above are released.
    dshow::KDSGraphEx fGraph;
};

} // namespace zavrec
