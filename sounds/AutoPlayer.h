#pragma once

#include "common/RecorderEvents.h"
#include "sounds/IAutoPlayHost.h"
#include "sounds/SoundsExport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace tellora {

class SoundMgrState;

// Plays a host window's playlist item after item (play all). It plays the selected sound; when
// the sound manager is back in Idle it posts WM_EXECUTE_ACTION with ACTION_NEXT to the host's
// form, whose next selection it then plays. Every item, played or not, stays selected at least
// the minimum transition time, counted from the moment its step was asked for; an item without
// a sound file is only shown for that time. It ends after the last item, when a recording
// starts, when the selection runs out, or when the host calls release; then it leaves the host
// and deletes itself (later, from the event loop).
//
// The host keeps it as its auto-play manager and hands it the sound manager's state changes
// (onStateChanged). Main thread only.
class TELLORA_SOUNDS_EXPORT AutoPlayer : public QObject {
public:
    static constexpr int kDefaultMinimumTransitionTime = 1000;

    // Starts auto-play on the host's playlist and answers the running auto-player, or null when
    // it ended at once (nothing selected; onStopped has then been called). Throws Exception
    // "Unable to invoke autoplay - no playlist" when the host has no playlist.
    static QPointer<AutoPlayer> start(IAutoPlayHost* host,
        int minimumTransitionTime = kDefaultMinimumTransitionTime, TNotifyEvent onStopped = {});

    ~AutoPlayer() override;

    int getMinimumTransitionTime() const { return fMinimumTransitionTime; }
    // Negative values become 0.
    void setMinimumTransitionTime(int value);
    TNotifyEvent OnAutoPlayStopped() const { return fAutoplayEndListener; }
    void setOnAutoPlayStopped(TNotifyEvent value) { fAutoplayEndListener = std::move(value); }

    // The host's sound-manager state listener calls this.
    void onStateChanged(SoundMgrState* newState);
    // Ends auto-play: leaves the playlist and the host, calls OnAutoPlayStopped (sender null).
    void release();

    bool isReleased() const { return fDestroying; }

private:
    explicit AutoPlayer(IAutoPlayHost* host);
    // Plays the selected item, or ends at once when there is none; false when it ended.
    bool begin(int minimumTransitionTime);
    // The transition timer's handler: asks the host for the next item once the current one
    // has been shown long enough.
    void playNext();
    // Ends auto-play when the selected item is the playlist's last (or there is none) and
    // answers true; the playlist's next step would wrap to its first item or go nowhere.
    bool releaseAfterLastItem();
    void playSelected(IPlaylist* playList);
    void onSelectedItemChanged(IPlaylist* sender);

    QTimer fTimer;
    bool fDestroying = false;
    IAutoPlayHost* fOwner;
    TNotifyEvent fAutoplayEndListener;
    QElapsedTimer fPlayStart;
    bool fWaitForItemChange = false;
    bool fWaitForPlaybackStart = false;
    int fMinimumTransitionTime = kDefaultMinimumTransitionTime;
    // The playlist whose selection listener this is, so that the listener is removed from it
    // even when the host has changed playlists meanwhile.
    std::weak_ptr<IPlaylist> fPlayList;
};

} // namespace tellora
