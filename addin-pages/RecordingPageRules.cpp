/*
 * Decides, without touching a widget, which tabs show, what a change of the sound manager's state
 * means for the page and how marked-up texts are split into lines. managerStateOf and beforeOf
 * first reduce state objects to enums; stateEntry then works on plain values and returns the step
 * and texts for the page to carry out. Nothing is kept between calls.
 */
#include "addin-pages/RecordingPageRules.h"

#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"

namespace tellora::recording_page_rules {

namespace {

// Three characters: two backslashes and "n", as the texts and their translations carry them.
const QString kMarker = QStringLiteral("\\\\n");
constexpr int kSoundEffectsMode = rmWmaDubbing;

} // namespace

// Before a take in another mode, 0xFFFFFF1D within 0xFFFF gives 0xFF1D; clearing bit 3 leaves
// 0xFF15, which is Title, Photo and Skin. After a take bit 3 is clear already.
quint32 visibleTabs(bool done, quint32 tabMask, int recordingMode)
{
    quint32 mask = (done ? kMaskDone : kMaskRecording) & tabMask;
    if (recordingMode != kSoundEffectsMode)
        mask &= ~(1u << tabSoundEffect);
    return mask;
}

// Each state is a single shared object, so comparing addresses is enough. Null and states not
// listed become Other, which stateEntry answers with Unchanged.
ManagerState managerStateOf(const SoundMgrState* state)
{
    if (!state)
        return ManagerState::Other;
    if (state == SoundMgrIdle::instance())
        return ManagerState::Idle;
    if (state == SoundMgrInitializingRecord::instance())
        return ManagerState::InitializingRecord;
    if (state == SoundMgrRecording::instance())
        return ManagerState::Recording;
    if (state == SoundMgrPausingRecord::instance())
        return ManagerState::PausingRecord;
    if (state == SoundMgrRecorderPlayback::instance())
        return ManagerState::RecorderPlayback;
    return ManagerState::Other;
}

// Preparation is tested first, since the cast below is meant for the remaining recording phases. A
// null oldState casts to null and ends as NoTake.
Before beforeOf(const SoundMgrState* oldState)
{
    if (oldState && oldState == SoundMgrInitializingRecord::instance())
        return Before::Preparation;
    if (dynamic_cast<const SoundMgrRecordingPhase*>(oldState))
        return Before::Take;
    return Before::NoTake;
}

// before and aborted matter just for Idle, started and mode just for PausingRecord. The texts are
// also what the page hands to translate, so they must match the translations to the letter,
// trailing spaces included.
StateEntry stateEntry(ManagerState newState, Before before, bool aborted, bool started, TRecorderMode mode)
{
    switch (newState) {
    case ManagerState::InitializingRecord:
        return { StateStep::Initializing, "Initializing..", "If you want, you can enter title and author" };
    case ManagerState::Idle:
        if (before == Before::Preparation)
            return { StateStep::NotBegun, "Ready to record", "Click REC to start recording" };
        // An aborted take left no sound: the page stays as it was, ready for the next take.
        if (before == Before::Take && !aborted)
            return { StateStep::Finished, "Finished", "Recording has finished. Click PLAY to review. " };
        return {};
    case ManagerState::Recording:
        return { StateStep::Recording, "Recording", "Click PAUSE or STOP" };
    case ManagerState::PausingRecord:
        if (!started)
            return { StateStep::ReadyToRecord, "Ready to record", "Click REC to start recording" };
        if (mode == rmWav)
            return { StateStep::Paused, "Paused",
                "Move the slider, click PLAY to review or REC to continue or to record over" };
        return { StateStep::Paused, "Paused", "Click REC to continue or STOP to finish" };
    case ManagerState::RecorderPlayback:
        return { StateStep::Review, "", "Recording will continue where you stop playback" };
    case ManagerState::Other:
        break;
    }
    return {};
}

// The shares are uneven: 0 to 40 are 41 draws, 41 to 80 are 40, and 81 to 99 are 19.
Tip tipForDraw(int r)
{
    if (r <= 40)
        return { "Improve speech-to-text",
            "- Use a high-quality microfone\\\\n- Articulate clearly\\\\n- Speak slowly" };
    if (r <= 80)
        return { "Add photos",
            "Add photos to your message and send along \\\\nwith email (compressed!) or to Facebook." };
    return { "Upload to Facebook",
        "Try our new Facebook feature: Upload your \\\\nmessage with a photo to Facebook!" };
}

QString withLineBreaks(const QString& text)
{
    QString shown = text;
    return shown.replace(kMarker, QStringLiteral("\n"));
}

// A text with two markers, one of them at its end, counts 1 + 2 - 1 = 2 lines; an empty text
// counts 1.
int lineCount(const QString& text)
{
    int lines = 1 + int(text.count(kMarker));
    if (text.endsWith(kMarker))
        --lines;
    return lines;
}

// With the button at 100, a three-line text starts at 92.
int labelTopBeside(int buttonTop, const QString& text)
{
    return lineCount(text) > 2 ? buttonTop - 8 : buttonTop;
}

} // namespace tellora::recording_page_rules
