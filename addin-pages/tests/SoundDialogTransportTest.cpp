/*
 * Checks the transport's rules as plain functions, with no window and no sound being played or
 * recorded. Each test builds its input by hand, calls one function and compares the returned
 * value, so the tests share only the constants and the inputs helper and can run in any order. The
 * state table is the centre: it fixes how a phase, the selected and enabled bits and the
 * playlist's permissions together decide what the head shows. The other tests cover the blink
 * step, the conversion between slider position and volume, and a missing state.
 */
#include <gtest/gtest.h>

#include "addin-pages/SoundDialogTransport.h"
#include "sounds/SoundMgrState.h"

using namespace tellora;
using namespace tellora::sound_dialog_transport;

namespace {

// The button bits the manager's states give (sound on disk where it matters).
constexpr int kIdleWithFile = sbRecord | sbPlay | sbDelete | sbPrevious | sbNext | sbSeek;
// Without a sound the Play, Delete and Seek bits are absent, so the row that uses this expects
// Play shown but disabled.
constexpr int kIdleEmpty = sbRecord | sbPrevious | sbNext;

// Rows are filled by position. Swapping or inserting a bool still compiles and silently shifts the
// expectations, so change the fields and the rows together.
struct StateCase {
    const char* name;
    Inputs in;
    // shown / down / enabled of Play, PausePlay, Record, PauseRec
    ButtonLook play, pausePlay, record, pauseRec;
    bool stop, deleteButton, next, previous;
    bool meter, seekShown, seekEnabled;
    // Interval in milliseconds. 0 is expected when idle and while playback is paused, 50 while
    // starting, playing or recording, 501 for a paused take.
    int timer;
};

// Leaves the permission flags at their defaults, which must allow previous, record and delete,
// because the plain idle row expects those buttons enabled. Tests that need a refusal change the
// returned copy.
Inputs inputs(Phase phase, int selected, int enabled, bool hasSound = true)
{
    Inputs in;
    in.phase = phase;
    in.selected = selected;
    in.enabled = enabled;
    in.hasSound = hasSound;
    return in;
}

} // namespace

TEST(SoundDialogTransportTest, StateTableShowsPressesAndEnablesTheButtons)
{
    Inputs firstItem = inputs(Phase::Idle, 0, kIdleWithFile);
    firstItem.previousAllowed = false;
    Inputs readOnlyList = inputs(Phase::Idle, 0, kIdleWithFile);
    readOnlyList.recordAllowed = false;
    readOnlyList.deleteAllowed = false;
    // Differs from the read-only list in that Delete stays enabled: this switch takes away
    // recording only.
    Inputs switchedOff = inputs(Phase::Idle, 0, kIdleWithFile);
    switchedOff.recordingDisabled = true;

    // Play and Record are expected enabled in each row where they are down, even if the enabled
    // bits do not name them: the starting take passes 0 and still expects Record as { true, true,
    // true }. The meter is expected while sbLevelMeter is among the enabled bits, but not for the
    // paused take, which has it only among the selected ones.
    const StateCase cases[] = {
        { "idle over a file", inputs(Phase::Idle, 0, kIdleWithFile), { true, false, true },
            { false, false, true }, { true, false, true }, { false, false, true }, false, true, true, true,
            false, true, true, 0 },
        { "idle without a sound", inputs(Phase::Idle, 0, kIdleEmpty, false), { true, false, false },
            { false, false, true }, { true, false, true }, { false, false, true }, false, false, true, true,
            false, false, false, 0 },
        { "first item: the playlist has no previous", firstItem, { true, false, true },
            { false, false, true }, { true, false, true }, { false, false, true }, false, true, true, false,
            false, true, true, 0 },
        { "playlist takes no recording and no deleting", readOnlyList, { true, false, true },
            { false, false, true }, { true, false, false }, { false, false, true }, false, false, true, true,
            false, true, true, 0 },
        { "recording switched off", switchedOff, { true, false, true }, { false, false, true },
            { true, false, false }, { false, false, true }, false, true, true, true, false, true, true, 0 },
        { "playing: pause stands in for play",
            inputs(Phase::Playing, sbPlay, sbStop | sbPause | sbSeek | sbPlayingMark), { false, true, true },
            { true, false, true }, { true, false, false }, { false, false, true }, true, false, false, false,
            false, true, true, 50 },
        { "playback paused: the pause button is down",
            inputs(Phase::PausingPlay, sbPlay | sbPause | sbPlayingMark,
                sbStop | sbPause | sbSeek | sbPlayResume),
            { false, true, true }, { true, true, true }, { true, false, false }, { false, false, true }, true,
            false, false, false, false, true, true, 0 },
        { "take starting: nothing to press, seek bar off", inputs(Phase::InitializingRecord, sbRecord, 0),
            { true, false, false }, { false, false, true }, { true, true, true }, { false, false, true },
            false, false, false, false, false, true, false, 50 },
        { "recording: meter on, pause-record stands in",
            inputs(Phase::Recording, sbRecord, sbStop | sbPause | sbLevelMeter), { true, false, false },
            { false, false, true }, { false, true, true }, { true, false, true }, true, false, false, false,
            true, true, false, 50 },
        { "take paused: pause-record down, blinking timer",
            inputs(
                Phase::PausingRecord, sbRecord | sbPause | sbLevelMeter, sbStop | sbPause | sbRecordResume),
            { true, false, false }, { false, false, true }, { false, true, true }, { true, true, true }, true,
            false, false, false, false, true, true, 501 },
    };
    for (const StateCase& c : cases) {
        // The checks below do not stop the loop, so the name tells which row a failure belongs to.
        SCOPED_TRACE(c.name);
        const Display d = transportDisplay(c.in);
        EXPECT_EQ(d.play, c.play);
        // For the two pause buttons only shown and down are compared; the third value in their
        // rows is not checked.
        EXPECT_EQ(d.pausePlay.shown, c.pausePlay.shown);
        EXPECT_EQ(d.pausePlay.down, c.pausePlay.down);
        EXPECT_EQ(d.record, c.record);
        EXPECT_EQ(d.pauseRec.shown, c.pauseRec.shown);
        EXPECT_EQ(d.pauseRec.down, c.pauseRec.down);
        EXPECT_EQ(d.stop.enabled, c.stop);
        EXPECT_EQ(d.deleteButton.enabled, c.deleteButton);
        EXPECT_EQ(d.next.enabled, c.next);
        EXPECT_EQ(d.previous.enabled, c.previous);
        EXPECT_EQ(d.meterShown, c.meter);
        EXPECT_EQ(d.seekShown, c.seekShown);
        EXPECT_EQ(d.seekEnabled, c.seekEnabled);
        EXPECT_EQ(d.timerInterval, c.timer);
        // One of each pair is shown, never both.
        EXPECT_NE(d.play.shown, d.pausePlay.shown);
        EXPECT_NE(d.record.shown, d.pauseRec.shown);
    }
}

// In a paused take a refresh of the display must not hide the ring, because the blink decides
// whether it shows. In the other phases tried here no blink runs, so the display hides a ring that
// the last tick may have left on.
TEST(SoundDialogTransportTest, TheRingIsLeftToTheBlinkOnlyWhileATakePauses)
{
    EXPECT_FALSE(
        transportDisplay(inputs(Phase::PausingRecord, sbRecord | sbPause, sbStop | sbPause)).hideRecordRing);
    EXPECT_TRUE(transportDisplay(inputs(Phase::Recording, sbRecord, sbStop | sbPause)).hideRecordRing);
    EXPECT_TRUE(transportDisplay(inputs(Phase::Idle, 0, kIdleWithFile)).hideRecordRing);

    // Every tick swaps record for pause-record and ring, and back.
    const BlinkLook first = blinkAfter(true);
    EXPECT_FALSE(first.recordShown);
    EXPECT_TRUE(first.pauseRecShown);
    EXPECT_TRUE(first.ringShown);
    // Whether Record is shown is all that passes from tick to tick: true gives false, and false
    // gives true, so two ticks end where they began.
    const BlinkLook second = blinkAfter(first.recordShown);
    EXPECT_TRUE(second.recordShown);
    EXPECT_FALSE(second.pauseRecShown);
    EXPECT_FALSE(second.ringShown);
}

TEST(SoundDialogTransportTest, VolumeSliderSpansMinus6000To0)
{
    const struct {
        int position;
        int volume;
    } cases[] = { { 0, -6000 }, { 1, -5900 }, { 50, -1000 }, { 60, 0 }, { -5, -6000 }, { 75, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // The position is held within 0 to 60 and each step is worth 100: 50 gives 50 * 100 - 6000
        // = -1000, while 75 counts as 60 and gives 0.
        EXPECT_EQ(volumeForSliderPosition(c.position), c.volume);
    }
    // And back: the manager's volume places the slider, quieter than its range at 0.
    EXPECT_EQ(sliderPositionForVolume(-800), 52);
    EXPECT_EQ(sliderPositionForVolume(0), 60);
    // Unlimited, this would be (-10000 + 6000) / 100 = -40, which is no slider position.
    EXPECT_EQ(sliderPositionForVolume(-10000), 0);
}

// A null state has to be accepted and not dereferenced.
TEST(SoundDialogTransportTest, NoStateIsIdle)
{
    EXPECT_EQ(phaseOf(nullptr), Phase::Idle);
}
