#include "sounds/IZavForm.h"
#include "viewer/FotoShowButtons.h"
#include "viewer/FotoShowKeys.h"
#include "viewer/FotoShowLayout.h"

#include <gtest/gtest.h>

using namespace tellora;

TEST(FotoShowRulesTest, TheCloseCornerIsTheFiftyPixelSquareInsideTheTopRight)
{
    const QRect drawn(100, 40, 400, 300); // right = 500, top = 40
    struct Case {
        QPoint p;
        bool inside;
    };
    const Case cases[] = {
        { { 450, 50 }, false }, // right - 50: the next photo
        { { 451, 90 }, true }, // right - 49, top + 50: removes
        { { 500, 41 }, true }, // the last column and the first row inside
        { { 501, 60 }, false },
        { { 470, 40 }, false }, // on the top edge
        { { 470, 91 }, false },
        { { 120, 60 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(isInCloseCorner(drawn, c.p), c.inside);
    }
    EXPECT_FALSE(isInCloseCorner(QRect(), QPoint(0, 0)));
}

TEST(FotoShowRulesTest, TheBottomBarGivesTheSoundStripWhatTheWidthSpares)
{
    struct Case {
        int width;
        int stripWidth;
        int buttonsLeft;
        int helpLeft;
        int ledLeft;
    };
    // The panel's buttons that show (play, stop, record and the two turn buttons) take 228 px.
    constexpr int kShownButtons = 228;
    const Case cases[] = {
        // spare -170, the viewer at its smallest: the narrow strip would put the turn buttons
        // under the state text and the Next button; the strip gives way.
        { 800, 186, 386, 592, 350 },
        // spare -70: the narrow strip, buttons right behind it, would reach the state text.
        { 900, 286, 486, 642, 400 },
        { 990, 330, 550, 687, 445 }, // spare 20: the middle rule from its first width
        { 1024, 364, 584, 704, 462 }, // spare 54: maximised on a 1024-wide screen
        { 1072, 412, 632, 728, 486 }, // spare 102: the strip takes it, buttons 20 behind
        { 1400, 550, 820, 892, 650 }, // spare 430: the widest strip, buttons a third into the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const BottomBarLayout l = bottomBarLayoutFor(c.width, 340, kShownButtons);
        EXPECT_EQ(l.stripLeft, 200);
        EXPECT_EQ(l.stripWidth, c.stripWidth);
        EXPECT_EQ(l.buttonsLeft, c.buttonsLeft);
        EXPECT_EQ(l.helpLeft, c.helpLeft);
        EXPECT_EQ(l.ledLeft, c.ledLeft);
        EXPECT_EQ(l.recStateLeft, c.ledLeft + 50);
        EXPECT_EQ(l.stateLeft, c.width - 182);
        EXPECT_LE(l.stripLeft + l.stripWidth, l.buttonsLeft) << "the strip ends before the buttons";
        EXPECT_LT(l.buttonsLeft + kShownButtons, l.stateLeft) << "the turn buttons end before the state text";
    }
}

TEST(FotoShowRulesTest, TheHelpTextTakesTheRoomItNeedsInsideTheViewAndLeavesTheSpeakerClear)
{
    // A text of 60,000 square pixels at a line height of 15: 165 high at 365 wide, 315 at 200.
    const auto heightForWidth = [](int width) { return width <= 0 ? 100000 : (60000 / width / 15 + 1) * 15; };
    struct Case {
        const char* name;
        QSize view;
        int helpLeft;
        QRect speaker;
        QRect help;
    };
    const Case cases[] = {
        { "room-for-the-full-width", { 1400, 400 }, 892, {}, { 892, 100, 365, 217 } },
        // 1072 wide: 728 + 365 would pass the right edge; 336 wide, 180 high.
        { "wrapped-within-the-room-right-of-it", { 1072, 366 }, 728, {}, { 728, 100, 336, 217 } },
        { "taller-than-its-least-height", { 900, 500 }, 642, {}, { 642, 100, 250, 255 } },
        // 800 x 346: at 200 wide its 315 would run past the bottom (238 of room); 260 wide: 240
        // is still too high, 270: 225 fits.
        { "reaching-left-until-its-lines-fit", { 800, 346 }, 592, {}, { 522, 100, 270, 225 } },
        // Too low for its lines at any width: as wide as the view lets it.
        { "a-view-narrower-than-the-text", { 300, 200 }, 200, {}, { 8, 100, 284, 225 } },
        // From 642, 250 wide, its 255 would reach down into the speaker (536..658 x 340..462):
        // it starts 8 right of it, 225 wide and 270 high.
        { "right-of-the-speaker-it-would-meet", { 900, 558 }, 642, { 536, 340, 123, 123 },
            { 667, 100, 225, 270 } },
        // Reaching left for room, it stops where it would cover the speaker (right edge 528),
        // though its lines then run past the view's bottom.
        { "reaching-left-no-further-than-the-speaker", { 800, 346 }, 592, { 454, 212, 75, 75 },
            { 532, 100, 260, 240 } },
        // A speaker below where its lines end is no reason to stop.
        { "reaching-left-above-the-speaker", { 800, 346 }, 592, { 454, 330, 75, 16 },
            { 522, 100, 270, 225 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = helpTextRect(c.view, c.helpLeft, c.speaker, heightForWidth);
        EXPECT_EQ(r, c.help) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_LE(r.right() + 1, c.view.width() - 8) << "inside the view's right edge";
        EXPECT_GE(r.left(), 0);
        EXPECT_FALSE(r.intersects(c.speaker));
    }
}

// The teaser's speaker wherever the view draws the picture: in the picture's own 600 pixels, and
// in pictures drawn smaller (the view at its least), larger and shifted.
TEST(FotoShowRulesTest, TheTeasersSpeakerFollowsThePictureAsItIsDrawn)
{
    struct Case {
        QRect drawn;
        QRect speaker;
    };
    const Case cases[] = {
        { { 0, 0, 600, 600 }, { 392, 366, 133, 132 } },
        { { 196, 0, 407, 407 }, { 462, 248, 90, 90 } },
        { { 100, 50, 900, 900 }, { 689, 599, 198, 198 } },
        { {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn.x());
        const QRect r = teaserSpeakerRect(c.drawn);
        EXPECT_EQ(r, c.speaker) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

namespace {

// The enabling of the bar in a state of the sound manager, for a show of three photos with the
// second selected, its comment recorded.
FotoShowButtonInput inState(const char* state, bool autoPlay)
{
    FotoShowButtonInput in;
    in.autoPlay = autoPlay;
    in.hasShow = true;
    in.count = 3;
    in.selectedIndex = 1;
    in.recordEnabled = true;
    in.soundHasFile = true;
    in.imageHasSound = true;
    const std::string s = state;
    if (s == "Idle") {
        in.bits = 1 | 2 | 16 | 32 | 64 | 128;
        in.idle = true;
    } else if (s == "Recording") {
        in.bits = 4 | 8 | 256;
        in.recordingPhase = true;
    } else if (s == "PausingRecord") {
        in.bits = 4 | 8 | 1024;
        in.recordingPhase = true;
    } else if (s == "Playing") {
        in.bits = 4 | 8 | 128;
        in.playingPhase = true;
    } else if (s == "PausingPlay") {
        in.bits = 2 | 4 | 8 | 2048;
        in.playingPhase = true;
    }
    return in;
}

} // namespace

TEST(FotoShowRulesTest, UpdateButtonsFollowsTheStateAndTheAutoPlay)
{
    struct Case {
        const char* state;
        bool autoPlay;
        bool stop, play, pause, record;
        bool pauseRecVisible, pausePlayVisible;
        bool buttonsEnabled, deleteImage, deleteSound;
    };
    const Case cases[] = {
        { "Idle", false, false, true, false, true, false, false, true, true, true },
        { "Idle", true, true, true, false, true, false, false, false, true,
            true }, // between two photos of a play all
        { "Recording", false, true, false, true, false, true, false, false, false, false },
        { "PausingRecord", false, true, false, true, false, true, false, false, false, false },
        { "Playing", false, true, false, true, false, false, true, false, false, false },
        { "Playing", true, true, false, true, false, false, true, false, false, false },
        { "PausingPlay", false, true, true, true, false, false, true, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << (c.autoPlay ? " with auto-play" : ""));
        const FotoShowButtonStates s = updateButtons(inState(c.state, c.autoPlay));
        EXPECT_EQ(s.stopEnabled, c.stop);
        EXPECT_EQ(s.playEnabled, c.play);
        EXPECT_EQ(s.pauseEnabled, c.pause);
        EXPECT_EQ(s.recordEnabled, c.record);
        EXPECT_EQ(s.pauseRecVisible, c.pauseRecVisible);
        EXPECT_EQ(s.recordVisible, !c.pauseRecVisible);
        EXPECT_EQ(s.pausePlayVisible, c.pausePlayVisible);
        EXPECT_EQ(s.playVisible, !c.pausePlayVisible);
        EXPECT_EQ(s.buttonsEnabled, c.buttonsEnabled);
        EXPECT_EQ(s.deleteImageEnabled, c.deleteImage);
        EXPECT_EQ(s.deleteSoundEnabled, c.deleteSound);
        // Navigation and rotation stay with the photos whatever the state.
        EXPECT_TRUE(s.nextEnabled && s.prevEnabled && s.firstEnabled && s.lastEnabled && s.rotateEnabled);
        EXPECT_TRUE(s.speakerMarkVisible);
    }
}

TEST(FotoShowRulesTest, UpdateButtonsFollowsTheShow)
{
    FotoShowButtonInput in = inState("Idle", false);
    struct Case {
        int count, selected;
        bool first, last;
    };
    for (const Case c :
        { Case { 3, 0, false, true }, Case { 3, 2, true, false }, Case { 1, 0, false, false } }) {
        SCOPED_TRACE(testing::Message() << c.selected << " of " << c.count);
        in.count = c.count;
        in.selectedIndex = c.selected;
        const FotoShowButtonStates s = updateButtons(in);
        EXPECT_EQ(s.prevEnabled, c.first);
        EXPECT_EQ(s.firstEnabled, c.first);
        EXPECT_EQ(s.nextEnabled, c.last);
        EXPECT_EQ(s.lastEnabled, c.last);
    }
    // A photo without comment: nothing to play or delete; an empty show: nothing to record,
    // rotate or remove.
    in = inState("Idle", false);
    in.soundHasFile = false;
    in.imageHasSound = false;
    FotoShowButtonStates s = updateButtons(in);
    EXPECT_FALSE(s.playEnabled || s.deleteSoundEnabled || s.speakerMarkVisible);
    EXPECT_TRUE(s.recordEnabled);
    in.count = 0;
    in.selectedIndex = -1;
    s = updateButtons(in);
    EXPECT_FALSE(
        s.recordEnabled || s.rotateEnabled || s.deleteImageEnabled || s.nextEnabled || s.prevEnabled);
    in.recordEnabled = false; // a show unpacked from an archive does not record
    in.count = 3;
    EXPECT_FALSE(updateButtons(in).recordEnabled);
}

TEST(FotoShowRulesTest, KeysRunTheirActions)
{
    FotoShowKeyContext idle;
    idle.managerExists = true;
    idle.idle = true;
    FotoShowKeyContext recording = idle;
    recording.idle = false;
    FotoShowKeyContext paused = recording;
    paused.pausingRecord = true;
    FotoShowKeyContext typing = idle;
    typing.editFocused = true;
    typing.stripEditing = true;
    FotoShowKeyContext typingInATake = typing;
    typingInATake.idle = false;
    FotoShowKeyContext menuHidden = idle;
    menuHidden.topMenuHidden = true;
    FotoShowKeyContext onATile = idle;
    onATile.buttonFocused = true;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        FotoShowKeyContext context;
        bool handled;
        int action;
        bool stopAutoPlay;
        bool pressesFocusedButton = false;
        bool keepsTypedTexts = false;
    };
    const Case cases[] = {
        { "Home", Qt::Key_Home, none, idle, true, ACTION_FIRST, false },
        { "End", Qt::Key_End, none, idle, true, ACTION_LAST, false },
        { "Space", Qt::Key_Space, none, idle, true, ACTION_NEXT, true },
        { "Space while typing a title", Qt::Key_Space, none, typing, false, 0, false },
        { "Space on a framed tile", Qt::Key_Space, none, onATile, true, 0, false, true },
        { "Return on a framed tile", Qt::Key_Return, none, onATile, true, 0, false, true },
        { "Enter on a framed tile", Qt::Key_Enter, none, onATile, true, 0, false, true },
        { "Return without a framed tile", Qt::Key_Return, none, idle, false, 0, false },
        { "Right on a framed tile", Qt::Key_Right, none, onATile, true, ACTION_NEXT, true },
        { "Right", Qt::Key_Right, none, idle, true, ACTION_NEXT, true },
        { "Right in an edit box", Qt::Key_Right, none, typing, false, 0, false },
        { "Down in an edit box", Qt::Key_Down, none, typing, true, ACTION_NEXT, true, false, true },
        { "Up in an edit box", Qt::Key_Up, none, typing, true, ACTION_PREVIOUS, false, false, true },
        { "Page Down in an edit box", Qt::Key_PageDown, none, typing, true, ACTION_NEXT, true, false, true },
        { "Page Up in an edit box", Qt::Key_PageUp, none, typing, true, ACTION_PREVIOUS, false, false, true },
        { "next track in an edit box", Qt::Key_MediaNext, none, typing, true, ACTION_NEXT, true, false,
            true },
        { "Home in an edit box", Qt::Key_Home, none, typing, false, 0, false },
        { "End in an edit box", Qt::Key_End, none, typing, false, 0, false },
        { "Home in an edit box during a take", Qt::Key_Home, none, typingInATake, false, 0, false },
        { "Alt+S in an edit box", Qt::Key_S, Qt::AltModifier, typingInATake, true, ACTION_STOP, false },
        { "Page Down", Qt::Key_PageDown, none, idle, true, ACTION_NEXT, true },
        { "next track", Qt::Key_MediaNext, none, idle, true, ACTION_NEXT, true },
        { "Left", Qt::Key_Left, none, idle, true, ACTION_PREVIOUS, false },
        { "Left in an edit box", Qt::Key_Left, none, typing, false, 0, false },
        { "Page Up", Qt::Key_PageUp, none, idle, true, ACTION_PREVIOUS, false },
        { "previous track", Qt::Key_MediaPrevious, none, idle, true, ACTION_PREVIOUS, false },
        { "Escape with the menu shown", Qt::Key_Escape, none, idle, false, 0, false },
        { "Escape with the menu hidden", Qt::Key_Escape, none, menuHidden, true, ACTION_SHOW_TOP_MENU,
            false },
        { "play-pause when idle", Qt::Key_MediaTogglePlayPause, none, idle, true, ACTION_PLAY, false },
        { "play-pause when busy", Qt::Key_MediaTogglePlayPause, none, recording, true, ACTION_PAUSE, false },
        { "Alt+P", Qt::Key_P, Qt::AltModifier, idle, true, ACTION_PLAY, false },
        { "P alone", Qt::Key_P, none, idle, false, 0, false },
        { "stop", Qt::Key_MediaStop, none, recording, true, ACTION_STOP, false },
        { "Alt+S", Qt::Key_S, Qt::AltModifier, recording, true, ACTION_STOP, false },
        { "Alt+R when idle", Qt::Key_R, Qt::AltModifier, idle, true, ACTION_RECORD, false },
        { "Alt+R while paused", Qt::Key_R, Qt::AltModifier, paused, true, ACTION_PAUSE, false },
        { "Alt+R while recording", Qt::Key_R, Qt::AltModifier, recording, true, 0, false },
        { "Home before the sound manager", Qt::Key_Home, none, FotoShowKeyContext {}, false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FotoShowKeyCommand command = keyCommandFor(c.key, c.mods, c.context);
        EXPECT_EQ(command.handled, c.handled);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.stopAutoPlay, c.stopAutoPlay);
        EXPECT_EQ(command.pressesFocusedButton, c.pressesFocusedButton);
        EXPECT_EQ(command.keepsTypedTexts, c.keepsTypedTexts);
    }
}
