/*
 * Checks how the recording options held in an object relate to the stored settings: what
 * construction loads, which setters act at once and which changes are put off. Each test puts
 * known values into AppProps before it builds the object, in most cases with a callback that
 * reports the recorder's state. A put-off change shows as a setter that answers false, a new value
 * in the settings and the old one in the getter, until update() brings the two together.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "sounds/RecordingOptions.h"

#include <optional>

using namespace tellora;

namespace {

using ManagerState = RecordingOptions::ManagerState;

// The first flag stands for the recording phase, the second for a recording that has started. Only
// the pair { true, true } makes a setter wait in these tests.
constexpr ManagerState kIdle { false, false };
constexpr ManagerState kRecordingStarted { true, true };
constexpr ManagerState kRecordingNotStarted { true, false };
// A playing state that still says a recording has started (reviewing a take).
constexpr ManagerState kStartedOutsideRecording { false, true };

// Call this before constructing the options: they read the settings at construction, so a later
// store stays unseen until an update that follows a put-off change.
void store(int mode, int bits)
{
    AppProps::setRecordingMode(mode);
    AppProps::setRecordingOptions(bits);
}

} // namespace

TEST(RecordingOptions, LoadsModeAndBitsFromTheSettings)
{
    struct Case {
        std::optional<int> bits; // nothing: never stored
        int mode;
        bool denoise, gain, instant;
    };
    // Bit 1 is noise reduction, 2 gain control and 4 instant recording, so 6 loads as gain and
    // instant recording without noise reduction.
    const Case cases[] = {
        { std::nullopt, 0, true, false, false }, // the default is noise reduction alone
        { 7, 2, true, true, true }, { 0, 1, false, false, false }, { 6, 0, false, true, true },
        { 8 | 2, 0, false, true, false }, // unknown bits are ignored
    };
    for (const Case& c : cases) {
        // The trace shows -1 for the case in which nothing was stored.
        SCOPED_TRACE(c.bits.value_or(-1));
        // The settings outlive a case, so a value left by an earlier test would hide the default
        // that the never stored case expects.
        AppProps::deleteProperty(AppProps::rootKey(), "RecordingOptions");
        if (c.bits)
            AppProps::setRecordingOptions(*c.bits);
        AppProps::setRecordingMode(c.mode);
        const RecordingOptions options;
        EXPECT_EQ(options.RecMode(), c.mode);
        EXPECT_EQ(options.Denoise(), c.denoise);
        EXPECT_EQ(options.GainControl(), c.gain);
        EXPECT_EQ(options.InstantRecording(), c.instant);
        EXPECT_TRUE(options.WantUnmodifiedFile());
    }
}

TEST(RecordingOptions, PreprocessorChangesWaitOnlyWhenTheyWouldChangeARunningWavTake)
{
    enum Option { Denoise, Gain };
    struct Case {
        const char* name;
        int mode;
        bool wantUnmodified;
        ManagerState state;
        int storedBits; // denoise 1, gain 2
        Option option;
        bool value;
        bool applied; // the answer
        int bitsAfter;
    };
    // The rows that wait share four conditions: mode 0, an unprocessed copy wanted, a started
    // recording, and a first preprocessor going on while both were off. The setting is written all
    // the same: stored bits 4 with gain switched on give 4 | 2 = 6 although the answer is false.
    const Case cases[] = {
        { "denoise on in a started WAV take", 0, true, kRecordingStarted, 0, Denoise, true, false, 1 },
        { "gain on in a started WAV take", 0, true, kRecordingStarted, 4, Gain, true, false, 6 },
        { "denoise on while gain is on", 0, true, kRecordingStarted, 2, Denoise, true, true, 3 },
        { "gain on while denoise is on", 0, true, kRecordingStarted, 1, Gain, true, true, 3 },
        { "switching off always applies", 0, true, kRecordingStarted, 2, Gain, false, true, 0 },
        { "denoise off always applies", 0, true, kRecordingStarted, 1, Denoise, false, true, 0 },
        { "no recording", 0, true, kIdle, 0, Denoise, true, true, 1 },
        { "recording not started yet", 0, true, kRecordingNotStarted, 0, Denoise, true, true, 1 },
        { "started outside the recording phase", 0, true, kStartedOutsideRecording, 0, Gain, true, true, 2 },
        { "WMA take", 2, true, kRecordingStarted, 0, Denoise, true, true, 1 },
        { "no unprocessed copy", 0, false, kRecordingStarted, 0, Gain, true, true, 2 },
        { "no change", 0, true, kRecordingStarted, 1 | 4, Denoise, true, true, 1 | 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.mode, c.storedBits);
        RecordingOptions options([&] { return c.state; }, c.wantUnmodified);
        const bool denoiseBefore = options.Denoise();
        const bool gainBefore = options.GainControl();

        const bool answer
            = c.option == Denoise ? options.setDenoise(c.value) : options.setGainControl(c.value);

        EXPECT_EQ(answer, c.applied);
        EXPECT_EQ(AppProps::getRecordingOptions(), c.bitsAfter);
        const bool field = c.option == Denoise ? options.Denoise() : options.GainControl();
        // In the waiting rows an option that was off is switched on, so its old value is !c.value.
        EXPECT_EQ(field, c.applied ? c.value : !c.value) << "a waiting change keeps the old value";
        EXPECT_EQ(c.option == Denoise ? options.GainControl() : options.Denoise(),
            c.option == Denoise ? gainBefore : denoiseBefore);

        // The waiting change is taken over by the next update.
        options.update();
        // This holds for the rows applied at once too: update() must not undo them.
        EXPECT_EQ(c.option == Denoise ? options.Denoise() : options.GainControl(), c.value);
    }
}

TEST(RecordingOptions, ModeChangeDuringAStartedRecordingWaitsForUpdate)
{
    store(0, 1);
    // The callback captures this variable by reference, so a later assignment changes what the
    // setters see without a new object.
    ManagerState state = kRecordingStarted;
    RecordingOptions options([&] { return state; });

    EXPECT_FALSE(options.setRecMode(rmWma));
    EXPECT_EQ(AppProps::getRecordingMode(), 2);
    EXPECT_EQ(options.RecMode(), rmWav);
    options.update();
    EXPECT_EQ(options.RecMode(), rmWma);

    // Not started: at once; the same mode: nothing to do.
    state = kRecordingNotStarted;
    EXPECT_TRUE(options.setRecMode(rmWmaDubbing));
    EXPECT_EQ(options.RecMode(), rmWmaDubbing);
    EXPECT_EQ(AppProps::getRecordingMode(), 1);
    state = kRecordingStarted;
    EXPECT_TRUE(options.setRecMode(rmWmaDubbing));
}

TEST(RecordingOptions, UpdateRereadsTheSettingsOnlyOnceAChangeHasWaited)
{
    store(0, 0);
    ManagerState state = kIdle;
    RecordingOptions options([&] { return state; });

    // Nothing waited: changes made by others stay unseen.
    AppProps::setRecordingOptions(7);
    options.update();
    EXPECT_FALSE(options.Denoise());

    // The object never read the 7 stored above and still has noise reduction off, so switching it
    // on below is a real change.
    store(0, 0);
    state = kRecordingStarted;
    EXPECT_FALSE(options.setDenoise(true));
    options.update();
    EXPECT_TRUE(options.Denoise());

    // The mark stays: a later change by the wizard is taken over too.
    state = kIdle;
    AppProps::setRecordingOptions(2 | 4);
    options.update();
    EXPECT_FALSE(options.Denoise());
    EXPECT_TRUE(options.GainControl());
    EXPECT_TRUE(options.InstantRecording());
}

TEST(RecordingOptions, InstantRecordingIsSavedAtOnceWithoutLosingAWaitingChange)
{
    store(0, 0);
    ManagerState state = kIdle;
    RecordingOptions options([&] { return state; });
    options.setInstantRecording(true);
    EXPECT_TRUE(options.InstantRecording());
    EXPECT_EQ(AppProps::getRecordingOptions(), 4);

    // A deferred noise reduction lives only in the settings; saving instant recording must not
    // write it away.
    state = kRecordingStarted;
    EXPECT_FALSE(options.setDenoise(true));
    options.setInstantRecording(false);
    // The settings held 4 | 1 = 5, and clearing instant recording leaves 1. Writing the object's
    // own fields, where noise reduction is still off, would have stored 0.
    EXPECT_EQ(AppProps::getRecordingOptions(), 1);
    options.update();
    EXPECT_TRUE(options.Denoise());
    EXPECT_FALSE(options.InstantRecording());
}
