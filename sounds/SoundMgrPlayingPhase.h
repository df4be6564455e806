#pragma once

#include "sounds/SoundMgrState.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// The states of a playback of the current sound. A change of the current sound waits until
// the playback has stopped.
class TELLORA_SOUNDS_EXPORT SoundMgrPlayingPhase : public SoundMgrState {
public:
    void setPosition(double seconds) override;
    double getPosition() override;
    void setSound(const ISoundTrackPtr& sound) override;
    // The player is stopped, the sound dropped, Idle.
    void recorderFailed() override;
};

class TELLORA_SOUNDS_EXPORT SoundMgrPlaying final : public SoundMgrPlayingPhase {
public:
    static SoundMgrPlaying* instance();
    // The sound playing, or none, is ignored; another waits until Idle.
    void play(const ISoundTrackPtr& sound, std::int64_t from) override;
    void pause() override;
    void stop() override;
    void setPlaybackRate(double rate) override;
    int getSelected() const override { return sbPlay; }
    int getEnabled() const override { return sbStop | sbPause | sbSeek | sbPlayingMark; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrPlaying"; }
    bool isPlayback() const override { return true; }
    bool isPositionMoving() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrPlaying() = default;
};

class TELLORA_SOUNDS_EXPORT SoundMgrPausingPlay final : public SoundMgrPlayingPhase {
public:
    static SoundMgrPausingPlay* instance();
    void pause() override;
    void stop() override;
    void setPlaybackRate(double rate) override;
    int getSelected() const override { return sbPlay | sbPause | sbPlayingMark; }
    int getEnabled() const override { return sbStop | sbPause | sbSeek | sbPlayResume; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrPausingPlay"; }
    bool isPlayback() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrPausingPlay() = default;
};

// Current only while Playing stops the player.
class TELLORA_SOUNDS_EXPORT SoundMgrStoppingPlay final : public SoundMgrPlayingPhase {
public:
    static SoundMgrStoppingPlay* instance();
    int getSelected() const override { return sbPlay; }
    int getEnabled() const override { return 0; }
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrStoppingPlay"; }

private:
    friend class SoundMgrState;
    SoundMgrStoppingPlay() = default;
};

} // namespace tellora
