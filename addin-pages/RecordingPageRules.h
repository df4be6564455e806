#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>

namespace tellora {

class SoundMgrState;

// The recording page's rules that need no window: which tabs show, what the header says in each
// state of the sound manager, which tip the side bar gets and how a label's line breaks are
// written and counted.
namespace recording_page_rules {

// The page's tabs by index; bit i of a mask shows tab i.
enum Tab : int { tabTitle = 0, tabSpeechToText = 1, tabPhoto = 2, tabSoundEffect = 3, tabSkin = 4 };
inline constexpr int kTabCount = 5;
// Every bit above the low byte is set in both masks.
inline constexpr quint32 kHighBits = 0xFFFFFF00u;
// While a take is prepared or made: Title, Photo, Sound effect and Skin.
inline constexpr quint32 kMaskRecording = kHighBits | 0x1Du;
// Once it has ended: Title, Speech to text, Photo and Skin.
inline constexpr quint32 kMaskDone = kHighBits | 0x17u;
inline constexpr quint32 kAllTabs = 0xFFFFu;

// The mask of the tabs shown: the fixed mask for done, within the page's own tabMask, and without
// the Sound effect tab unless the recording mode is "Sound effects".
TELLORA_ADDIN_PAGES_EXPORT quint32 visibleTabs(bool done, quint32 tabMask, int recordingMode);
inline bool showsTab(quint32 mask, int tab)
{
    return (mask >> tab) & 1u;
}

// What a state change does to the page.
enum class StateStep {
    Unchanged, // only the LEDs follow
    Initializing, // synchronise the title fields, not done
    Finished, // the take has ended: peak check, tab 0, done
    Recording, // not done
    Paused, // synchronise the title fields, not done
    ReadyToRecord, // synchronise, then a pending mode change may stop the rest; not done
    Review, // texts only
    NotBegun, // the preparation ended without a take: ready for the next one, not done
};

struct StateEntry {
    StateStep step = StateStep::Unchanged;
    // Untranslated; empty where the header keeps its texts. The review title is the state's own
    // name and left empty here.
    const char* title = "";
    const char* hint = "";
};

// The states of the sound manager the page tells apart.
enum class ManagerState { Idle, InitializingRecord, Recording, PausingRecord, RecorderPlayback, Other };
// Of a live manager's state (the states exist only while the manager does).
TELLORA_ADDIN_PAGES_EXPORT ManagerState managerStateOf(const SoundMgrState* state);

// What the state before the new one belonged to: no take, a take being prepared
// (InitializingRecord), or a take past its preparation (the other recording phases).
enum class Before { NoTake, Preparation, Take };
// Of the state before (a live manager's, or none).
TELLORA_ADDIN_PAGES_EXPORT Before beforeOf(const SoundMgrState* oldState);

// The header's row for newState. before: what the state before belonged to; aborted: the take
// ended without sound (stopped before it recorded), so there is nothing to review; started: the
// take has begun (the state's hasRecordingStarted); mode: the mode in the recording options. A
// preparation that ends in Idle made no take at all (the component could not be prepared): the
// page is ready for the next take rather than finished.
TELLORA_ADDIN_PAGES_EXPORT StateEntry stateEntry(
    ManagerState newState, Before before, bool aborted, bool started, TRecorderMode mode);

struct Tip {
    const char* title;
    const char* text;
};
// The side bar's tip for a draw r in 0 to 99.
TELLORA_ADDIN_PAGES_EXPORT Tip tipForDraw(int r);

// Texts carry the three characters backslash, backslash and "n" where a line breaks; shown, they become
// this system's line break.
TELLORA_ADDIN_PAGES_EXPORT QString withLineBreaks(const QString& text);
// 1 plus one for every marker that is not at the very end.
TELLORA_ADDIN_PAGES_EXPORT int lineCount(const QString& text);
// The top of a label beside a button: level with it for up to two lines, else 8 above it.
TELLORA_ADDIN_PAGES_EXPORT int labelTopBeside(int buttonTop, const QString& text);

} // namespace recording_page_rules
} // namespace tellora
