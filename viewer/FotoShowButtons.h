#pragma once

#include "viewer/ViewerExport.h"

namespace tellora {

// What the bottom bar's enabling depends on, read from the sound manager, the auto-play and the
// show by the window.
struct TELLORA_VIEWER_EXPORT FotoShowButtonInput {
    int bits = 0; // the state's getEnabled: 1 record, 2 play, 4 stop, 8 pause
    bool autoPlay = false; // an auto-play runs
    bool idle = false;
    bool recordingPhase
        = false; // InitializingRecord, Recording, PausingRecord, Stoppingrecord, RecorderPlayback
    bool playingPhase = false; // Playing, PausingPlay, RecorderPlayback
    bool hasShow = false;
    int count = 0; // the show's items
    int selectedIndex = -1;
    bool recordEnabled = false; // the show's getRecordEnabled
    bool soundHasFile = false; // the sound manager's sound has a sound file
    bool imageHasSound = false; // the show's imageHasSoundTrack of its getImageIndex
    bool needToSave = false; // the show's getNeedToSave
};

// The bottom bar's enabled and visible flags, the popup menu's fButtonsEnabled and the speaker
// mark's visibility.
struct TELLORA_VIEWER_EXPORT FotoShowButtonStates {
    bool stopEnabled = false;
    bool playEnabled = false;
    bool pauseEnabled = false; // btnPauseRec and btnPausePlay
    bool recordEnabled = false;
    bool pauseRecVisible = false;
    bool recordVisible = true;
    bool pausePlayVisible = false;
    bool playVisible = true;
    bool nextEnabled = false;
    bool prevEnabled = false;
    bool firstEnabled = false;
    bool lastEnabled = false;
    bool buttonsEnabled = false; // Idle and no auto-play
    bool speakerMarkVisible = false;
    bool rotateEnabled = false;
    bool deleteImageEnabled = false;
    bool deleteSoundEnabled = false;
    bool needToSave = false;
};

TELLORA_VIEWER_EXPORT FotoShowButtonStates updateButtons(const FotoShowButtonInput& in);

} // namespace tellora
