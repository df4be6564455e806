#pragma once

#include "sounds/SoundMgrState.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// The states of a take: the component is prepared (InitializingRecord), records (Recording),
// is paused (PausingRecord), plays back what was recorded so far (RecorderPlayback, WAV mode)
// or finishes and converts the take (Stoppingrecord).
//
// A recorder error during a take ends it by its normal road: the component is stopped when it
// still runs and the sound stays current. The end of somebody else's conversion (rsIdle)
// outside Stoppingrecord ends nothing.
class TELLORA_SOUNDS_EXPORT SoundMgrRecordingPhase : public SoundMgrState {
public:
    bool hasRecordingStarted() const override;
    bool isInTake() const override { return true; }
    void recorderFailed() override;
    void OnRecordingEvent(TRecorderState trigger) override;

protected:
    // Ends the take after a failure while the component still records.
    virtual void stopAfterFailure();
    // The component's position in the take (0 without a component), kept as the sound's
    // length when above 0.
    static double takePosition();
};

class TELLORA_SOUNDS_EXPORT SoundMgrInitializingRecord final : public SoundMgrRecordingPhase {
public:
    static SoundMgrInitializingRecord* instance();
    void activated(SoundMgrState* previous) override;
    // rsPaused: PausingRecord; rsRecording: Recording. rsIdle (the end of a conversion) ends
    // nothing: a failed preparation is told by its error (recorderFailed).
    void OnRecordingEvent(TRecorderState trigger) override;
    double getPosition() override;
    void recorderFailed() override;
    int getSelected() const override { return sbRecord; }
    int getEnabled() const override { return 0; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrInitializingRecord"; }
    bool isTakeRunning() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrInitializingRecord() = default;
};

class TELLORA_SOUNDS_EXPORT SoundMgrPausingRecord final : public SoundMgrRecordingPhase {
public:
    static SoundMgrPausingRecord* instance();
    // Instant recording resumes at once before the take has started.
    void activated(SoundMgrState* previous) override;
    // Resumes, from the review position in WAV mode.
    void pause() override;
    void stop() override;
    // Reviews the take (WAV mode only).
    void play(const ISoundTrackPtr& sound, std::int64_t from) override;
    void setPosition(double seconds) override;
    double getPosition() override;
    void OnRecordingEvent(TRecorderState trigger) override;
    bool isRecordOver() const override;
    int getSelected() const override { return sbRecord | sbPause | sbLevelMeter; }
    int getEnabled() const override;
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrPausingRecord"; }

private:
    friend class SoundMgrState;
    SoundMgrPausingRecord() = default;
};

class TELLORA_SOUNDS_EXPORT SoundMgrRecording final : public SoundMgrRecordingPhase {
public:
    static SoundMgrRecording* instance();
    void activated(SoundMgrState* previous) override;
    void pause() override;
    void stop() override;
    double getPosition() override;
    void volumeLevel(double level) override;
    int getSelected() const override { return sbRecord; }
    int getEnabled() const override { return sbStop | sbPause | sbLevelMeter; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrRecording"; }
    bool isTakeRunning() const override { return true; }
    bool isPositionMoving() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrRecording() = default;
};

// The component finishes the take; in WAV mode the working WAV is then converted into the
// sound's format. The take ends here (finishTake): the running take stores it (RunningTake::finish)
// and the user reads what its end answers, once the manager is idle.
class TELLORA_SOUNDS_EXPORT SoundMgrStoppingrecord final : public SoundMgrRecordingPhase {
public:
    static SoundMgrStoppingrecord* instance();
    void activated(SoundMgrState* previous) override;
    double getPosition() override;
    void volumeLevel(double level) override;
    void OnRecordingEvent(TRecorderState trigger) override;
    // The stop or the conversion failed: the take ends now from what was written.
    void recorderFailed() override;
    int getSelected() const override { return sbRecord; }
    int getEnabled() const override { return 0; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrStoppingrecord"; }
    bool isTakeRunning() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrStoppingrecord() = default;
    // Waits for the take's conversion, has the running take store it and goes to Idle.
    void finishTake();
};

class TELLORA_SOUNDS_EXPORT SoundMgrRecorderPlayback final : public SoundMgrRecordingPhase {
public:
    static SoundMgrRecorderPlayback* instance();
    void pause() override;
    void stop() override;
    void setPosition(double seconds) override;
    double getPosition() override;
    // Raises: the component is paused while its take is reviewed.
    void OnRecordingEvent(TRecorderState trigger) override;
    int getSelected() const override { return sbPlay | sbPause | sbLevelMeter; }
    int getEnabled() const override { return sbStop | sbPause | sbSeek | sbPlayingMark; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrRecorderPlayback"; }
    bool isPlayback() const override { return true; }
    bool isPositionMoving() const override { return true; }

protected:
    void stopAfterFailure() override;

private:
    friend class SoundMgrState;
    SoundMgrRecorderPlayback() = default;
};

} // namespace tellora
