#pragma once

#include "common/RecorderEvents.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <cstdint>

namespace tellora {

// The player view of the recorder client: the component's main player. Positions are counts
// of 100 ns. The view belongs to the client; holders never free it.
class TELLORA_SOUNDS_EXPORT IPlayer {
public:
    // False when the file could not be opened for playback; that failure has been reported, and
    // nothing is to be started, moved or played until the next initPlayback succeeds.
    virtual bool initPlayback(const ISoundTrackPtr& sound, int volume, bool autoPlay) = 0;
    // A negative position starts at 0.
    virtual void startPlayback(std::int64_t startPos) = 0;
    virtual void continuePlaying() = 0;
    virtual void stopPlayback() = 0;
    virtual void stopPlaybackAndReleaseFile() = 0;
    virtual void pausePlayback() = 0;
    virtual void setOnPlaybackCompletedHandler(TNotifyEvent value) = 0;
    virtual TNotifyEvent getOnPlaybackCompletedHandler() const = 0;
    virtual std::int64_t getPlaybackPosition() = 0;
    virtual void setPlaybackPosition(std::int64_t value) = 0;
    // 0 is loudest, down to -10000.
    virtual void setPlaybackVolume(int value) = 0;
    // The component plays at the normal rate only.
    virtual bool canChangePlaybackRate() = 0;
    virtual double getPlaybackRate() = 0;
    virtual void setPlaybackRate(double value) = 0;
    virtual void unblockFile() = 0;

protected:
    ~IPlayer() = default;
};

} // namespace tellora
