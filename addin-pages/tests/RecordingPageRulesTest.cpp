/*
 * Checks the rules behind the recording page as plain functions, without a window or a recorder.
 * Each test runs a table of inputs and expected results through one group of functions: which tabs
 * are shown, which title and hint a change of state brings, which tip a number draws, and how
 * texts with line break markers are counted, converted and placed. The rows are independent of
 * each other, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "addin-pages/RecordingPageRules.h"

#include <string>

using namespace tellora;
using namespace tellora::recording_page_rules;

namespace {

// The tabs a mask shows, as their indexes ("0234").
std::string tabsOf(quint32 mask)
{
    // Turns a bit mask into a readable string for failure messages: 0x11 has bits 0 and 4 set and
    // gives "04".
    std::string shown;
    for (int tab = 0; tab < kTabCount; ++tab)
        if (showsTab(mask, tab))
            shown += char('0' + tab);
    return shown;
}

} // namespace

TEST(RecordingPageRules, TabsShownByDoneModeAndThePagesOwnMask)
{
    // The result is the set of tabs for the phase and mode, cut down by the page's mask. Before
    // the take in the sound effects mode that set is 0, 2, 3 and 4; the mask 0x11 leaves 0 and 4.
    const struct {
        bool done;
        quint32 tabMask;
        int mode;
        const char* shown;
    } cases[] = {
        { false, kAllTabs, rmWav, "024" }, // no Sound effect tab outside its mode
        { false, kAllTabs, rmWma, "024" },
        { false, kAllTabs, rmWmaDubbing, "0234" },
        { true, kAllTabs, rmWmaDubbing, "0124" }, // after the take never, in any mode
        { true, kAllTabs, rmWav, "0124" },
        { false, 0x11u, rmWmaDubbing, "04" }, // the page's mask holds the rest back
        { true, 0x3u, rmWav, "01" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabsOf(visibleTabs(c.done, c.tabMask, c.mode)), c.shown)
            << "done " << c.done << " mask " << c.tabMask << " mode " << c.mode;
    // The bits above the low byte stay set in both masks.
    EXPECT_EQ(visibleTabs(false, 0xFFFFFFFFu, rmWmaDubbing) & 0xFFFFFF00u, 0xFFFFFF00u);
    // Callers may therefore test only the tab bits: the phase and mode rules clear bits in the low
    // byte and leave the rest of the page's mask alone.
    EXPECT_EQ(visibleTabs(true, 0xFFFFFFFFu, rmWav) & 0xFFFFFF00u, 0xFFFFFF00u);
}

// The same new state can mean different things, so each row also says what came before, whether
// the take was aborted, whether it had started and in which mode. An Unchanged step comes with
// empty texts.
TEST(RecordingPageRules, HeaderRowsByStateAndWhatCameBefore)
{
    using S = ManagerState;
    // For PausingRecord the started flag decides: not started gives "Ready to record" even after
    // Before::Take, started gives "Paused". Only then does the mode matter, since just the WAV
    // rows offer the slider and reviewing in the hint. RecorderPlayback has a hint but an empty
    // title.
    const struct {
        S newState;
        Before before;
        bool aborted;
        bool started;
        TRecorderMode mode;
        StateStep step;
        const char* title;
        const char* hint;
    } cases[] = {
        { S::InitializingRecord, Before::NoTake, false, false, rmWav, StateStep::Initializing,
            "Initializing..", "If you want, you can enter title and author" },
        { S::Idle, Before::Take, false, true, rmWav, StateStep::Finished, "Finished",
            "Recording has finished. Click PLAY to review. " },
        { S::Idle, Before::NoTake, false, false, rmWav, StateStep::Unchanged, "", "" }, // not after a take
        // A take stopped before it recorded anything leaves nothing to review.
        { S::Idle, Before::Take, true, false, rmWav, StateStep::Unchanged, "", "" },
        { S::Idle, Before::Take, true, false, rmWma, StateStep::Unchanged, "", "" },
        // A preparation that ends in Idle made no take (the component could not be prepared):
        // the page is ready for the next one, never finished and never left initialising.
        { S::Idle, Before::Preparation, false, false, rmWav, StateStep::NotBegun, "Ready to record",
            "Click REC to start recording" },
        { S::Idle, Before::Preparation, false, false, rmWma, StateStep::NotBegun, "Ready to record",
            "Click REC to start recording" },
        { S::PausingRecord, Before::Preparation, false, false, rmWma, StateStep::ReadyToRecord,
            "Ready to record", "Click REC to start recording" },
        { S::Recording, Before::Take, false, true, rmWma, StateStep::Recording, "Recording",
            "Click PAUSE or STOP" },
        { S::PausingRecord, Before::Take, false, true, rmWma, StateStep::Paused, "Paused",
            "Click REC to continue or STOP to finish" },
        { S::PausingRecord, Before::Take, false, true, rmWmaDubbing, StateStep::Paused, "Paused",
            "Click REC to continue or STOP to finish" },
        { S::PausingRecord, Before::Take, false, true, rmWav, StateStep::Paused, "Paused",
            "Move the slider, click PLAY to review or REC to continue or to record over" },
        { S::PausingRecord, Before::Take, false, false, rmWma, StateStep::ReadyToRecord, "Ready to record",
            "Click REC to start recording" },
        { S::RecorderPlayback, Before::Take, false, true, rmWav, StateStep::Review, "",
            "Recording will continue where you stop playback" },
        { S::Other, Before::Take, false, true, rmWav, StateStep::Unchanged, "", "" }, // stopping, playing
    };
    for (const auto& c : cases) {
        const StateEntry entry = stateEntry(c.newState, c.before, c.aborted, c.started, c.mode);
        // The inputs are spelled out for the failure message, because several rows share a state
        // and differ in one flag only.
        const std::string where = "state " + std::to_string(int(c.newState))
            + (c.before == Before::Take               ? " after a take"
                    : c.before == Before::Preparation ? " after a preparation"
                                                      : "")
            + (c.aborted ? " that recorded nothing" : "") + (c.started ? ", started" : "") + ", mode "
            + std::to_string(int(c.mode));
        EXPECT_EQ(entry.step, c.step) << where;
        // The texts are C strings, so they are compared by content; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(entry.title, c.title) << where;
        EXPECT_STREQ(entry.hint, c.hint) << where;
    }
}

// The rows sit on both sides of each boundary. Draws 0 to 40 give the first tip, 41 to 80 the
// second and 81 to 99 the third, so with even draws from 0 to 99 their shares are 41, 40 and 19 in
// a hundred.
TEST(RecordingPageRules, TipsByDrawAtTheirEdges)
{
    const struct {
        int draw;
        const char* title;
    } cases[] = {
        { 0, "Improve speech-to-text" },
        { 40, "Improve speech-to-text" },
        { 41, "Add photos" },
        { 80, "Add photos" },
        { 81, "Upload to Facebook" },
        { 99, "Upload to Facebook" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(tipForDraw(c.draw).title, c.title) << c.draw;
    // The stored tip holds markers instead of real line breaks, so it has to pass through
    // withLineBreaks before it is shown.
    EXPECT_EQ(withLineBreaks(QString::fromLatin1(tipForDraw(0).text)),
        QStringLiteral("- Use a high-quality microfone\n- Articulate clearly\n- Speak slowly"));
}

// A marker counts as a new line only if text or another marker follows it. The label's top depends
// on that count, so a marker at the end must not move the label.
TEST(RecordingPageRules, LineBreakMarkersAndTheLabelsPlaceBesideItsButton)
{
    // Every backslash is doubled in the source, so these five characters make a marker of three.
    const QString m = QStringLiteral("\\\\n"); // backslash, backslash, n
    const struct {
        QString text;
        int lines;
        QString shown;
        int top; // beside a button at 100
    } cases[] = {
        { QString(), 1, QString(), 100 }, { QStringLiteral("one"), 1, QStringLiteral("one"), 100 },
        { "one " + m + "two", 2, QStringLiteral("one \ntwo"), 100 },
        { "one" + m + "two" + m + "three", 3, QStringLiteral("one\ntwo\nthree"), 92 },
        { "one" + m + "two" + m, 2, QStringLiteral("one\ntwo\n"), 100 }, // a marker at the end
        { "one" + m + m + "three", 3, QStringLiteral("one\n\nthree"), 92 },
        { QStringLiteral("one\\ntwo"), 1, QStringLiteral("one\\ntwo"), 100 }, // one backslash only
    };
    // One or two lines keep the label level with the button at 100; three lines start 8 higher, at
    // 92. In "one", marker, marker, "three" the empty middle line counts, so that text moves up as
    // well.
    for (const auto& c : cases) {
        EXPECT_EQ(lineCount(c.text), c.lines) << c.text.toStdString();
        EXPECT_EQ(withLineBreaks(c.text), c.shown) << c.text.toStdString();
        EXPECT_EQ(labelTopBeside(100, c.text), c.top) << c.text.toStdString();
    }
}
