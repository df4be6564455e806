/*
 * Follows the recording mode and the recording options from the user's choice to the recorder. The
 * tests drive the page's own controls, then compare three sides: what the page shows, what the
 * sound manager and the stored properties hold, and which calls the fake recorder received. Stored
 * settings are written before a take is prepared, because preparation picks them up. The fake's
 * call log is cleared just before the step under test, so that calls from earlier steps are not
 * counted.
 */
#include "addin-pages/tests/RecordingPageFixture.h"

#include "addin-pages/RecordOptionsPanel.h"
#include "addin-pages/RecordingPageRules.h"
#include "addin-pages/RecordingSoundPanel.h"
#include "sounds/RecordingOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

using testing_support::processEventsUntil;

// Covers the two sets of tabs around one take, then hides and shows the whole page. The Sound
// effect tab is selected when the take starts, so the end of the take removes the very tab the
// user is on.
TEST_F(RecordingPageTest, SoundEffectModeShowsItsTabOnlyBeforeTheTakeAndShowingAgainBringsTheParts)
{
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    // Each digit is the index of a shown tab: index 1 is held back until the take is done, and
    // index 3 is the Sound effect tab.
    EXPECT_EQ(tabsShown(), "0234");
    control<OzBiColorTabControl>("tabs")->setTabIndex(3);
    EXPECT_FALSE(shown("panGeneral")) << "the Sound effect tab shows its own panel";
    EXPECT_TRUE(shown("RecordingSoundPanel"));
    saveGrab(*window, "RecordingPage-sound-effect");
    // The take records a second and a half: the fake's file in this mode does not tell its
    // length, the position it reports does.
    fake()->setPositionMs(1500);
    runTake();
    // Stopping waits for recorded sound to arrive; a take stopped while still empty would count as
    // aborted, and the finished page checked below would not appear.
    ASSERT_TRUE(processEventsUntil([] { return mgr().Sound() && !mgr().Sound()->isEmpty(); }));
    stopTake();
    ASSERT_FALSE(mgr().RecordingAborted());
    EXPECT_EQ(tabsShown(), "0124");
    // Tab 3 has gone with the end of the take, so the selection has to move to a tab that still
    // exists.
    EXPECT_EQ(selectedTab(), 0);
    EXPECT_TRUE(shown("panGeneral"));

    page()->setVisible(false);
    EXPECT_FALSE(shown("RecordingSoundPanel")) << "the Title tab is selected again";
    for (const char* name : { "lblPage", "lblSubtitle", "panGeneral", "tabs", "fSidePanel", "imgLedGray" })
        EXPECT_FALSE(shown(name)) << name;
    // Showing the page again must restore the common parts but not everything that exists: the
    // sound panel belongs to an unselected tab, and the grey lamp depends on the state.
    page()->setVisible(true);
    for (const char* name : { "lblPage", "lblSubtitle", "panGeneral", "tabs", "fSidePanel" })
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("imgLedGray")) << "the lamp comes back with the next state";
}

// Takes the mode list through three cases in order: choosing the current mode, choosing another
// before recording starts, and choosing another while the take runs. The second case switches at
// once; the third only stores the wish and warns the user.
TEST_F(RecordingPageTest, TheOptionsPanelChangesTheModeOrKeepsItForTheNextTake)
{
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    auto* modes = control<QComboBox>("comboMode");
    ASSERT_EQ(modes->currentData().toInt(), int(rmWav));
    // Preparing the take has already talked to the recorder, so the log is emptied before switches
    // are counted.
    fake()->clearCalls();

    // The mode already set changes nothing.
    emit modes->activated(modes->currentIndex());
    EXPECT_FALSE(control<RecordOptionsPanel>("panRecOptions")->needToChangeRecordingMode());
    EXPECT_TRUE(fake()->callsOf("switchRecorderMode").empty());

    // "Sound effects" before the take: the recorder switches for the sound and the tab shows.
    modes->setCurrentIndex(modes->findText("Sound effects"));
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it to stand in for the user's pick.
    emit modes->activated(modes->currentIndex());
    const auto switched = fake()->callsOf("switchRecorderMode");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].args[1], "1");
    // The recorder writes the take into the take's record, under the name it is stored as.
    const QFileInfo target(QString::fromStdString(switched[0].args[0]));
    EXPECT_EQ(target.fileName(), mgr().Sound()->getClassification()->Name());
    ASSERT_NE(mgr().runningTake(), nullptr);
    EXPECT_EQ(target.absolutePath(), mgr().runningTake()->placeFolder());
    EXPECT_TRUE(target.fileName().endsWith(".wma")) << switched[0].args[0];
    EXPECT_EQ(tabsShown(), "0234");
    EXPECT_EQ(AppProps::getRecordingMode(), int(rmWmaDubbing));
    // The switch prepares the recorder anew, so the test waits until the manager is back in the
    // paused state before it starts the take.
    ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    EXPECT_EQ(title(), "Ready to record");

    // Once the take runs the list returns and the change waits.
    runTake();
    fake()->clearCalls();
    modes->setCurrentIndex(modes->findText("Long term recording"));
    emit modes->activated(modes->currentIndex());
    // The list shows the mode of the running take, not the one just asked for, so it falls back to
    // the sound effects mode chosen before.
    EXPECT_EQ(modes->currentData().toInt(), int(rmWmaDubbing));
    EXPECT_TRUE(fake()->callsOf("switchRecorderMode").empty());
    ASSERT_FALSE(warnings().empty());
    EXPECT_EQ(warnings().back().text, "Change will take effect for the next recording.");
    stopTake();
}

// Clicks the two quality boxes while the take waits, and follows each change into the recording
// options and on to the recorder. The boost slider stands in for automatic gain, so it is visible
// only while gain control is off.
TEST_F(RecordingPageTest, QualityBoxesReachThePreprocessorAndGainOffShowsTheBoost)
{
    // 1 << 1 is 2: bit 1 alone is set, which turns gain control on and leaves the other options
    // off.
    AppProps::setRecordingOptions(1 << 1); // gain control on, the take waits paused
    openWindow();
    prepareTake();
    auto* gain = control<QCheckBox>("checkGain");
    auto* denoise = control<QCheckBox>("checkDenoise");
    auto* boost = control("panRecOptions")->findChild<QSlider*>();
    ASSERT_NE(boost, nullptr);
    EXPECT_TRUE(gain->isChecked());
    EXPECT_FALSE(boost->isVisible());
    fake()->clearCalls();

    // The click goes near the left edge, onto the box itself, because a check box may be wider
    // than the part that reacts.
    QTest::mouseClick(gain, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(mgr().getRecordingOptions()->GainControl());
    EXPECT_TRUE(boost->isVisible());
    QTest::mouseClick(denoise, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(mgr().getRecordingOptions()->Denoise());
    const auto sent = fake()->callsOf("setPreprocessorOptions");
    // One call goes out per click and carries both settings. After the first click denoise and
    // gain are both off, giving 0 and 0; after the second denoise is on and gain still off, giving
    // 1 and 0.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args[0], "0");
    EXPECT_EQ(sent[0].args[1], "0");
    EXPECT_EQ(sent[1].args[0], "1");
    EXPECT_EQ(sent[1].args[1], "0");
    saveGrab(*window, "RecordingPage-boost");
    stopTake();
}

// Complements the warning shown during a take: the choice refused for the running take must
// survive its end and be picked up by the next preparation without being made again.
TEST_F(RecordingPageTest, AModeKeptForTheNextTakeIsTheModeOfTheNextTake)
{
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    runTake();
    auto* modes = control<QComboBox>("comboMode");
    modes->setCurrentIndex(modes->findText("Long term recording"));
    emit modes->activated(modes->currentIndex());
    ASSERT_EQ(modes->currentData().toInt(), int(rmWav)) << "the running take keeps its mode";
    stopTake();

    // The next take starts in the mode the user chose.
    prepareTake();
    // The new take is ready only after events have run, so the mode is read once the title says
    // so.
    ASSERT_TRUE(processEventsUntil([this] { return title() == "Ready to record"; })) << title().toStdString();
    // The take's options, the stored property and the list on the page must agree; a stale list
    // would show the user a mode that is not being recorded.
    EXPECT_EQ(mgr().getRecordingOptions()->RecMode(), rmWma);
    EXPECT_EQ(AppProps::getRecordingMode(), int(rmWma));
    EXPECT_EQ(control<QComboBox>("comboMode")->currentData().toInt(), int(rmWma));
    stopTake();
}

// The settings of a pending background sound wait in a static place until the next take is
// prepared. Both modes must empty that place, or a sound meant for one take would turn up in a
// later one.
TEST_F(RecordingPageTest, APendingBackgroundSoundJoinsOnlyATakeInTheSoundEffectsModeAndIsUsedUp)
{
    writeWav(dir + QStringLiteral("/rain.wav"), 0.3);
    const struct {
        TRecorderMode mode;
        bool applied;
    } cases[] = { { rmWmaDubbing, true }, { rmWav, false } };
    AppProps::setRecordingOptions(0); // the take waits paused
    openWindow();
    fake()->setMaxAmplitude(20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The mode and the pending sound are both set before prepareTake, which is where they are
        // read.
        AppProps::setRecordingMode(c.mode);
        SoundEffectSettings pending;
        pending.filename = dir + QStringLiteral("/rain.wav");
        pending.level = 20;
        SoundEffect::setNextEffectSettings(pending);
        fake()->clearCalls();
        prepareTake();
        ASSERT_TRUE(processEventsUntil([this] { return title() == "Ready to record"; }))
            << title().toStdString();
        ASSERT_EQ(mgr().getRecordingOptions()->RecMode(), c.mode);
        // The recorder may be given a source more than once during preparation, so the calls are
        // collected. With the effect the last one counts; without it every one has to be checked.
        std::vector<std::vector<std::string>> sources;
        for (const auto& call : fake()->callsOf("put_DubbSource"))
            sources.push_back(call.args);
        if (c.applied) {
            ASSERT_FALSE(sources.empty());
            EXPECT_EQ(sources.back(), std::vector<std::string> { pending.filename.toStdString() });
            const auto factors = fake()->callsOf("put_DubbFactor");
            ASSERT_FALSE(factors.empty());
            // The level is a percentage and the recorder takes a fraction: 20 becomes 0.2.
            EXPECT_EQ(factors.back().args, std::vector<std::string> { "0.2" });
        } else
            for (const auto& source : sources)
                EXPECT_EQ(source, std::vector<std::string> { "" }) << "the new take starts without one";
        EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty()) << "used up in every mode";
        stopTake();
    }
    // Errors reported to the user along the way do not stop the takes, so they are turned into
    // test failures at the end.
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
}

// Runs the same steps with a file from the effects library and with one from elsewhere. Removing
// the sound drops it from the take in both cases, but only the library's copy may vanish from
// disk.
TEST_F(RecordingPageTest, ThePageTakesTheWindowsSoundEffectAndDeletesOnlyALibraryCopy)
{
    const QString library = SoundEffect::getEffectsDir()->FullName();
    writeWav(library + QStringLiteral("/bell.wav"), 0.3);
    writeWav(dir + QStringLiteral("/mine.wav"), 0.3);
    // The content is read before the takes, so the comparison at the end also notices a file that
    // is still there but was changed.
    const QByteArray mine = contentOf(QStringLiteral("mine.wav"));
    const struct {
        const char* what;
        QString file;
        bool deleted;
    } cases[] = {
        { "a library sound", library + QStringLiteral("/bell.wav"), true },
        { "the user's own file", dir + QStringLiteral("/mine.wav"), false },
    };
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0);
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepareTake();
        ISoundEffectTarget* target = SoundEffect::recordingPageOfCurrentWindow();
        // The page is cast to the interface first, so that both sides of the comparison are
        // pointers of the same type.
        ASSERT_EQ(target, static_cast<ISoundEffectTarget*>(page()));
        fake()->clearCalls();
        target->setSoundEffect(FileInfo::create(c.file));
        ASSERT_EQ(fake()->callsOf("put_DubbSource").size(), 1u) << "the take has the sound";
        EXPECT_EQ(selectedTab(), 0);
        EXPECT_FALSE(shown("RecordingSoundPanel")) << "made hidden while the Title tab is selected";
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSoundEffect);
        EXPECT_TRUE(shown("RecordingSoundPanel"));
        EXPECT_TRUE(control<QLabel>("edSoundFile")->isVisible()) << "it shows the take's sound";
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabTitle);
        // Setting the sound has already called put_DubbSource, so the log is cleared to count only
        // what the removal sends.
        fake()->clearCalls();
        // Action 902 removes the sound while the Title tab is selected, so it has to work with the
        // sound panel hidden.
        page()->executeAction(902, false);
        EXPECT_EQ(QFileInfo::exists(c.file), !c.deleted);
        const auto dropped = fake()->callsOf("put_DubbSource");
        ASSERT_EQ(dropped.size(), 1u) << "dropped from the take";
        EXPECT_EQ(dropped[0].args, std::vector<std::string> { "" });
        stopTake();
    }
    EXPECT_EQ(contentOf(QStringLiteral("mine.wav")), mine) << "the user's file is byte-identical";
}
