/*
 * Works out the bottom bar's flags from one snapshot of the input, keeping no state of its own.
 */
#include "viewer/FotoShowButtons.h"

namespace tellora {

FotoShowButtonStates updateButtons(const FotoShowButtonInput& in)
{
    FotoShowButtonStates s;
    const bool items = in.hasShow && in.count > 0;
    s.stopEnabled = in.autoPlay || (in.bits & 4);
    // Bit 2 is enough even during an auto-play; without it, Play needs idle and no auto-play.
    s.playEnabled = in.soundHasFile && ((in.bits & 2) || (!in.autoPlay && in.idle));
    s.pauseEnabled = in.bits & 8;
    s.recordEnabled = items && in.recordEnabled && (in.bits & 1);
    s.pauseRecVisible = in.recordingPhase;
    s.recordVisible = !in.recordingPhase;
    s.pausePlayVisible = in.playingPhase;
    s.playVisible = !in.playingPhase;
    // With 3 items, index 2 turns Next off; index -1 leaves it on but Previous off.
    s.nextEnabled = items && in.selectedIndex < in.count - 1;
    s.prevEnabled = items && in.selectedIndex > 0;
    s.firstEnabled = s.prevEnabled;
    s.lastEnabled = s.nextEnabled;
    s.buttonsEnabled = in.idle && !in.autoPlay;
    s.speakerMarkVisible = in.hasShow && in.imageHasSound;
    s.rotateEnabled = items;
    s.deleteImageEnabled = items && in.idle;
    s.deleteSoundEnabled = in.idle && in.soundHasFile;
    s.needToSave = in.hasShow && in.needToSave;
    return s;
}

} // namespace tellora
