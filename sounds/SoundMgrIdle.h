#pragma once

#include "sounds/SoundMgrState.h"
#include "sounds/SoundsExport.h"

namespace tellora {

class RecordingOptions;
class TCoVoiceRecorder;

// Nothing plays and nothing records. Entering Idle after a take saves it (or reports it empty)
// and runs the last deferred request.
class TELLORA_SOUNDS_EXPORT SoundMgrIdle final : public SoundMgrState {
public:
    static SoundMgrIdle* instance();

    void activated(SoundMgrState* previous) override;
    void setPosition(double seconds) override;
    void play(const ISoundTrackPtr& sound, std::int64_t from) override;
    // Starts a take: a new sound when none is given.
    void doRecord(const ISoundTrackPtr& sound, bool append) override;
    void deleteSound(const ISoundTrackPtr& sound) override;
    void setSound(const ISoundTrackPtr& sound) override;
    int getEnabled() const override;
    QString getLocalizedName() const override;
    const char* className() const override { return "SoundMgrIdle"; }
    bool isIdle() const override { return true; }

private:
    friend class SoundMgrState;
    SoundMgrIdle() = default;
    // The sound becomes current and the listeners hear Idle again.
    void selectSound(const ISoundTrackPtr& sound);
    // The office add-in's start of a take.
    void startTakeShowingItFirst(const ISoundTrackPtr& sound, bool append);
    // Hands the take to the component.
    void prepareTake(TCoVoiceRecorder& recorder, const ISoundTrackPtr& sound, const RecordingOptions& options,
        bool append);
};

} // namespace tellora
