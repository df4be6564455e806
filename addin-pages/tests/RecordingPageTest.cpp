/*
 * Leads the recorder window through whole takes and checks what the recording page in its tray
 * shows, what reaches the recorder component, and what ends up in the sound, its file and the
 * settings. A test stores its options, opens the window, then steps the shared sound manager with
 * prepareTake, runTake and stopTake, each of which pumps events until the wanted state is reached.
 * Controls are looked up by object name at the time of use, because the page can be replaced
 * between takes. One fixture scripts a fake recorder; the one derived from it registers the real
 * recorder and feeds it from a WAV file.
 */
#include "addin-pages/tests/SoundDialogFixture.h"
#include "addin-pages/tests/TrayPageFakes.h"

#include "addin-pages/FotoPanel2.h"
#include "addin-pages/PanelMgr.h"
#include "addin-pages/RecordOptionsPanel.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/RecordingPageMgrMaxi.h"
#include "addin-pages/RecordingPageRules.h"
#include "addin-pages/RecordingSoundPanel.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "common/ZipReader.h"
#include "shell/FotoImageView.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/takes/RunningTake.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/SkinFixtures.h"
#include "testing/TestEnvironment.h"
#include "wizards/ZavBrowserRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <string>

// The recording page in the recorder window's tray over the real sound manager and the fake
// recorder component, whose events drive the states.

using testing_support::processEventsUntil;

namespace {

// Fixture over process-wide state: the page factory registry, the panel draw, the pending sound
// effect and the journal of the tray fakes outlive a test unless SetUp and TearDown reset them.
// The helpers that assert return void, and a failed ASSERT leaves just the helper; the calling
// test then goes on with its next line.
class RecordingPageTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        // Clearing comes before the next call, because afterwards it would wipe the factories that
        // call has registered.
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        // A fixed draw makes whatever PanelMgr picks by it the same in each run. TearDown puts an
        // empty function in its place, since the singleton would carry the lambda into later
        // tests.
        PanelMgr::getInstance().setDraw([] { return 50; });
        // A background sound left pending by an earlier test would otherwise join this test's
        // first take in the sound effects mode.
        SoundEffect::clearNextEffectSettings();
    }
    void TearDown() override
    {
        SoundEffect::clearNextEffectSettings();
        PanelMgr::getInstance().setDraw({});
        SoundDialogWindowTest::TearDown();
        // Widgets released with deleteLater wait for a DeferredDelete event, which processEvents
        // alone does not deliver outside an event loop. Sending the events by hand lets these
        // widgets die within this test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tray_fakes::gJournal = nullptr;
        AbstractPageFactory::clearRegistry();
    }
    // The do-nothing help shower keeps a take from bringing up a help window. A test that watches
    // the help has to set its own shower after this call, or this one replaces it.
    TFoSoundDialog2& openWindow()
    {
        TFoSoundDialog2& w = open();
        w.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
        return w;
    }
    static SoundMgr& mgr() { return SoundMgr::getInstance(); }
    static bool waitFor(SoundMgrState* state)
    {
        // States are shared instances, so comparing pointers tells which one the manager is in.
        // The recorder's events drive the states, hence the pumping; the result is false when the
        // wait gives up.
        return processEventsUntil([state] { return mgr().State() == state; });
    }
    // Record on the head; the take waits paused ("Ready to record").
    void prepareTake()
    {
        QTest::mouseClick(window->findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    }
    // pause() works as a toggle: on a take that waits or is paused it starts or continues
    // recording, while on a running take it pauses. Call this only when the manager is in
    // SoundMgrPausingRecord.
    void runTake()
    {
        mgr().pause();
        ASSERT_TRUE(waitFor(SoundMgrRecording::instance()));
    }
    // Serves a recording take as well as one that still waits; both end in Idle.
    void stopTake()
    {
        mgr().stop();
        ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
    }
    RecordingPage* page() const
    {
        // The cast gives null when the tray has no recording page, so a result kept from an
        // earlier take should not be used again after the next Record.
        return qobject_cast<RecordingPage*>(window->getTrayManager().getRecordingPage());
    }
    // A control of the recording page now in the tray (a page released a moment ago may still
    // be there, hidden).
    template <class T = QWidget> T* control(const char* name) const
    {
        const QString wanted = QLatin1String(name);
        T* found = nullptr;
        if (RecordingPage* current = page())
            for (QObject* owned : current->components()) {
                // A component matches by its own name or through a descendant. One with the right
                // name but another type yields null, and the search goes on with the next
                // component.
                found
                    = owned->objectName() == wanted ? qobject_cast<T*>(owned) : owned->findChild<T*>(wanted);
                if (found)
                    break;
            }
        // EXPECT marks the test as failed but does not stop it, and null still goes back to the
        // caller. Tests that use the pointer further assert it first. For the same reason this
        // lookup cannot serve to check that a control is absent.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString title() const { return control<QLabel>("lblPage")->text(); }
    QString hint() const { return control<QLabel>("lblSubtitle")->text(); }
    // The hint shows whole: on one line, as wide as its text, inside the tray.
    void expectHintFits() const
    {
        const auto* label = control<QLabel>("lblSubtitle");
        // The advance is measured with the label's own font, so the check holds for whatever font
        // size the page has chosen.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << hint().toStdString();
        // QRect::right() is the last column inside the rectangle, so equal values still mean that
        // the label lies within the tray.
        EXPECT_LE(label->geometry().right(), sound_dialog_shape::trayInside(window->size()).right());
    }
    // isVisible() is true only when the parents are visible too, so a control inside a hidden
    // panel counts as not shown.
    bool shown(const char* name) const { return control(name)->isVisible(); }
    // The visible tabs as their indexes ("024").
    std::string tabsShown() const
    {
        // The indexes 0 to 4 are asked in rising order, so the text is sorted: with tabs 0, 1, 2
        // and 4 visible it is "0124". Index 0 is the Title tab and 3 the Sound effect tab.
        auto* tabs = control<OzBiColorTabControl>("tabs");
        std::string shownTabs;
        for (int tab = 0; tab < 5; ++tab)
            if (tabs->isTabVisible(tab))
                shownTabs += char('0' + tab);
        return shownTabs;
    }
    int selectedTab() const { return control<OzBiColorTabControl>("tabs")->TabIndex(); }
    // What the window shows around a take: the tray's page, the selection in the playlist, the
    // head's title, length and buttons, and the folder page's rows.
    std::string trayListAndHead() const
    {
        // A hidden active page counts as "no page", and file rows are added only from a list that
        // is visible. With the tray closed and the first of two sounds selected, the text starts
        // "no page | tray closed | 0 of 2".
        TFoSoundDialog2& w = *window;
        AbstractPage* active = w.getTrayManager().getActivePage();
        QStringList shown { active && active->visible() ? active->pageClassName() : QStringLiteral("no page"),
            w.isTrayOpen() ? QStringLiteral("tray open") : QStringLiteral("tray closed"),
            QStringLiteral("%1 of %2").arg(w.getPlayList()->getSelectedIndex()).arg(w.getPlayList()->Count()),
            w.findChild<QLabel*>("lblTitle")->text(), w.findChild<QLabel*>("lblLength")->text(),
            w.findChild<QWidget*>("btnPrevious")->isEnabled() ? "Previous" : "no Previous",
            w.findChild<QWidget*>("btnNext")->isEnabled() ? "Next" : "no Next",
            w.findChild<TOzSpeedButton*>("btnRecord")->Down() ? "Record down" : "Record up" };
        // A page released a moment ago may still be there, hidden.
        for (auto* list : w.findChildren<QListWidget*>("listFiles"))
            for (int i = 0; list->isVisible() && i < list->count(); ++i)
                shown << list->item(i)->text();
        // One joined string lets a single comparison cover the whole window, and a failure prints
        // both sides in readable form.
        return shown.join(QStringLiteral(" | ")).toStdString();
    }
    std::vector<Report> warnings() const
    {
        // Level 1 marks a warning. The order of arrival is kept, so back() is the latest one.
        std::vector<Report> found;
        for (const Report& report : reports)
            if (report.level == 1)
                found.push_back(report);
        return found;
    }
};

// The recording page over the real recorder component, whose microphone is the file-backed
// capture device: takes run in real time.
class RecordingPageEndToEnd : public RecordingPageTest {
protected:
    void SetUp() override
    {
        RecordingPageTest::SetUp();
        const auto registered = testing_support::registerRealRecorder();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no take is tried
        // without the real component; the error output goes into the message.
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
    }
    // The microphone plays a tone in the format the component captures in for mode: 22050 Hz for
    // WAV takes, 44100 Hz for WMA takes. One file name for the whole process: the component knows
    // its devices by name.
    static void useMicrophone(TRecorderMode mode)
    {
        const std::uint32_t rate = mode == rmWav ? 22050 : 44100;
        // The file stands in the parent of the scratch folder, so that its path stays the same
        // from call to call, as the rule on device names asks. The second mode overwrites the tone
        // of the first.
        const std::filesystem::path tone
            = std::filesystem::path(testing_support::TestEnvironment::makeScratchDir("microphone"))
                  .parent_path()
            / "microphone.wav";
        testing_support::writePcmWav(tone, rate, 1, testing_support::sineSamples(440.0, rate, 8.0, 9000.0));
        // setenv copies the text, so the path object may go out of scope. The last argument
        // replaces a value set earlier. The variable has to be in place before Record makes the
        // component open its microphone.
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", tone.c_str(), 1), 0);
    }
    // The real component takes its time; a state it never reaches fails after half a minute.
    static bool waitForTake(SoundMgrState* state)
    {
        // Idle ends the wait as well, because a failed preparation falls back to it; the
        // comparison after the wait then gives false at once instead of after the full 30 seconds.
        // The caller must therefore have brought the manager out of Idle before calling, which the
        // click on Record does.
        return processEventsUntil(
                   [state] { return mgr().State() == state || mgr().State()->isIdle(); }, 30000)
            && mgr().State() == state;
    }
    std::string firstReport() const
    {
        // front() on an empty list is undefined, so no report gives an empty text and the result
        // can be streamed into any failure message.
        return reports.empty() ? std::string() : reports.front().text.toStdString();
    }
    // Record on the head; the take waits paused, nothing recorded yet.
    void prepareRealTake()
    {
        QTest::mouseClick(window->findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(waitForTake(SoundMgrPausingRecord::instance())) << firstReport();
        // SoundMgrPausingRecord stands both for a take that waits and for one paused midway, so
        // the state alone does not tell that nothing has been recorded.
        ASSERT_FALSE(mgr().State()->hasRecordingStarted());
    }
    void stopOnTheHead()
    {
        // The press goes through the window's button, not straight to mgr().stop(), so the path
        // from the head to the manager is covered too.
        QTest::mouseClick(window->findChild<QWidget*>("btnStop"), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return mgr().State()->isIdle(); }, 30000));
    }
    // The page's done panel is shown.
    bool showsDone() const
    {
        // Looked up without control(), which would report a failure when there is no such panel;
        // here a missing panel simply means that it is not shown.
        const auto* done = window->findChild<QWidget*>(QStringLiteral("panDone"));
        return done && done->isVisible();
    }
};

// Where a control stands in the window.
QRect inWindow(const QWidget& control)
{
    // geometry() is relative to the parent. Mapping to the window gives controls with different
    // parents one coordinate system in which they can be compared.
    return { control.mapTo(control.window(), QPoint(0, 0)), control.size() };
}

// Whether a label shows its whole text: wrapped, the height its text needs at its width is
// within its height; unwrapped, its widest line is within its width as well.
bool showsWholeText(const QLabel& label)
{
    // Wrapped text breaks at the label's width, so what can be cut off is lines at the bottom: a
    // text needing 48 pixels of height in a label 32 high fails.
    if (label.wordWrap())
        return label.heightForWidth(label.width()) <= label.height();
    const QSize needed = label.sizeHint();
    return needed.width() <= label.width() && needed.height() <= label.height();
}

// Compared with the report in full, so a change to the page's wording has to be made here as well.
// The two literals join into one string.
const char* const kLowLevel
    = "Microphone levels are too low. Is your microphone connected and turned on? Go to "
      "Menu..Options..Audio to test your microphone setup.";

} // namespace

// One window goes through ready, recording, paused, review and finished in turn, and the blocks
// build on each other: moving or dropping one changes the state the next starts from.
TEST_F(RecordingPageTest, TitleHintAndLampFollowTheTakeAndTheTabsFollowItsEnd)
{
    AppProps::setRecordingOptions(0); // the take waits paused
    openWindow();
    prepareTake();
    // The lookups below return null without a page and are dereferenced right away, so its absence
    // ends the test here.
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(title(), "Ready to record");
    EXPECT_EQ(hint(), "Click REC to start recording");
    expectHintFits();
    EXPECT_TRUE(shown("imgLedGray"));
    EXPECT_FALSE(shown("imgLedRed"));
    EXPECT_EQ(tabsShown(), "024") << "no Sound effect tab outside its mode";
    EXPECT_TRUE(shown("panRecOptions"));
    EXPECT_TRUE(shown("fSidePanel"));
    saveGrab(*window, "RecordingPage-ready");

    runTake();
    EXPECT_EQ(title(), "Recording");
    EXPECT_EQ(hint(), "Click PAUSE or STOP");
    expectHintFits();
    EXPECT_TRUE(shown("imgLedRed"));
    EXPECT_FALSE(shown("imgLedGray"));
    saveGrab(*window, "RecordingPage-recording");

    mgr().pause();
    ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    EXPECT_EQ(title(), "Paused");
    EXPECT_EQ(hint(), "Move the slider, click PLAY to review or REC to continue or to record over");
    expectHintFits();
    EXPECT_FALSE(shown("imgLedRed"));
    saveGrab(*window, "RecordingPage-paused");

    // Playing while a take is paused reviews it through the recorder, in a state of its own. The
    // same call after the take's end leads to SoundMgrPlaying, as seen below.
    mgr().play();
    ASSERT_TRUE(waitFor(SoundMgrRecorderPlayback::instance()));
    EXPECT_EQ(title(), "Review recording");
    EXPECT_EQ(hint(), "Recording will continue where you stop playback");
    expectHintFits();
    mgr().stop();
    // This stop ends the review. The state that follows it is left open, and stopTake then brings
    // the manager to Idle.
    ASSERT_TRUE(processEventsUntil([] { return mgr().State() != SoundMgrRecorderPlayback::instance(); }));

    stopTake();
    EXPECT_EQ(title(), "Finished");
    // The blank at the end belongs to the page's text; the comparison is exact.
    EXPECT_EQ(hint(), "Recording has finished. Click PLAY to review. ");
    expectHintFits();
    // Tab 1 joins once the take has ended: "024" becomes "0124", and the selection is on the Title
    // tab.
    EXPECT_EQ(tabsShown(), "0124");
    EXPECT_EQ(selectedTab(), 0);
    EXPECT_FALSE(shown("panRecOptions"));
    EXPECT_TRUE(shown("panDone"));
    saveGrab(*window, "RecordingPage-finished");

    // An Idle that follows no take leaves the texts; only the lamp follows.
    mgr().play();
    ASSERT_TRUE(waitFor(SoundMgrPlaying::instance()));
    // A marker title reveals a rewrite: if the page took this Idle for the end of a take, "Kept"
    // would turn into "Finished".
    page()->PageMgr().setPageTitle(QStringLiteral("Kept"));
    // The red lamp is put up by hand, as it is already off at this point and its being hidden
    // afterwards would prove nothing.
    control("imgLedRed")->show();
    // The page is told of Idle directly while the manager is still playing, which separates the
    // page's reaction from a real change of state.
    page()->onStateChanged(SoundMgrIdle::instance());
    EXPECT_EQ(title(), "Kept");
    EXPECT_EQ(hint(), "Recording has finished. Click PLAY to review. ");
    EXPECT_FALSE(shown("imgLedRed"));
    EXPECT_TRUE(shown("imgLedGray"));
    mgr().stop();
    ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
}

// A take whose preparation fails (the component cannot open the microphone) leaves nothing behind
// once its error is told: the tray shows what it showed before Record, the folder holds no row and
// no file for the take, and the selection, the head's title and length, Previous and Next are as
// they were. The next take is prepared as ever.
TEST_F(RecordingPageTest, AFailedPreparationLeavesTheTrayTheListAndTheHeadAsBeforeRecord)
{
    // The rows cover the tray both closed and open and two places in the list, so a restore that
    // always went back to the first sound would fail on the third row.
    const struct {
        const char* what;
        bool folderPage;
        int selected;
    } rows[] = {
        { "tray closed, the first sound", false, 0 },
        { "folder page, the first sound", true, 0 },
        { "folder page, the second sound", true, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The wait for a report further down would otherwise be satisfied by one left over from
        // the row before.
        reports.clear();
        TFoSoundDialog2& w = openWindow();
        if (row.folderPage)
            QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
        w.getPlayList()->setSelectedIndex(row.selected);
        // Taken after the tray and the selection are set up and before Record, since this is the
        // picture that has to come back.
        const std::string before = trayListAndHead();
        const QStringList filesBefore = QDir(voice).entryList(QDir::Files);

        // The top bit is set, so the code counts as a failure for COM; the cast is needed because
        // the unsigned literal does not fit HRESULT. The result stays scripted until S_OK replaces
        // it below.
        fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
        QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return mgr().State()->isIdle(); }));
        // Idle and the report need not arrive together, so both are waited for. The extra round of
        // events after that lets posted work finish before the window is compared.
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.front().text.contains("Error configuring audio subssystem"))
            << reports.front().text.toStdString();
        EXPECT_EQ(trayListAndHead(), before);
        EXPECT_EQ(QDir(voice).entryList(QDir::Files), filesBefore);
        // The manager must be back on the sound that the head shows and not hold on to the failed
        // take.
        EXPECT_EQ(mgr().Sound(), w.getSound());
        // row is a reference into the array, so the pointer difference is its index, 0 to 2, and
        // each picture gets its own name. A copy in the loop would break this.
        saveGrab(w, QStringLiteral("RecordingPage-failed-preparation-%1").arg(&row - rows));

        // A take in the same window right after the failure shows that the manager and the page
        // can be used again.
        fake()->setResult("prepareToRecord", S_OK);
        prepareTake();
        EXPECT_EQ(title(), "Ready to record");
        stopTake();
        // The next row opens its own window. The old one is destroyed first and its deferred
        // deletions are sent, so that no hidden page of this row is left for the next to find.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The tabs go from "0234" while the take waits to "0124" after it: the Sound effect tab leaves and
// tab 1 comes. The second half hides and shows the page by hand, which must bring back its common
// parts and the selected tab's panel, but not the panel of another tab.
TEST_F(RecordingPageTest, SoundEffectModeShowsItsTabOnlyBeforeTheTakeAndShowingAgainBringsTheParts)
{
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    EXPECT_EQ(tabsShown(), "0234");
    control<OzBiColorTabControl>("tabs")->setTabIndex(3);
    EXPECT_FALSE(shown("panGeneral")) << "the Sound effect tab shows its own panel";
    EXPECT_TRUE(shown("RecordingSoundPanel"));
    saveGrab(*window, "RecordingPage-sound-effect");
    // The take records a second and a half: the fake's file in this mode does not tell its
    // length, the position it reports does.
    fake()->setPositionMs(1500);
    runTake();
    // A take stopped before it holds sound counts as aborted, and the tabs of a finished take
    // would not appear. The wait rules that out, and the check of RecordingAborted() confirms it.
    ASSERT_TRUE(processEventsUntil([] { return mgr().Sound() && !mgr().Sound()->isEmpty(); }));
    stopTake();
    ASSERT_FALSE(mgr().RecordingAborted());
    EXPECT_EQ(tabsShown(), "0124");
    EXPECT_EQ(selectedTab(), 0);
    EXPECT_TRUE(shown("panGeneral"));

    page()->setVisible(false);
    EXPECT_FALSE(shown("RecordingSoundPanel")) << "the Title tab is selected again";
    for (const char* name : { "lblPage", "lblSubtitle", "panGeneral", "tabs", "fSidePanel", "imgLedGray" })
        EXPECT_FALSE(shown(name)) << name;
    page()->setVisible(true);
    for (const char* name : { "lblPage", "lblSubtitle", "panGeneral", "tabs", "fSidePanel" })
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("imgLedGray")) << "the lamp comes back with the next state";
}

TEST_F(RecordingPageTest, TheTitleFieldFollowsATitleGivenOnTheHead)
{
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    runTake();
    stopTake();
    reports.clear(); // the fake take's low level
    auto* field = control<QLineEdit>("edTitle");
    ASSERT_NE(field, nullptr);
    // Clicking the label opens the head's inline editor, and Return stores the title. The editor
    // is looked up after the click, since the click brings it up.
    const auto titleOnHead = [&](const char* text) {
        QTest::mouseClick(w.findChild<QLabel*>("lblTitle"), Qt::LeftButton);
        auto* edit = w.findChild<QLineEdit*>("txEditing");
        // Without the selection the keys would add to the old title instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    titleOnHead("Given on the head");
    ASSERT_EQ(w.getSound()->getTitle(), "Given on the head");
    EXPECT_EQ(field->text(), "Given on the head");

    // An edit begun in the field and not saved yields to a newer title from the head: it would
    // otherwise write over it.
    QTest::keyClicks(field, " and more");
    // The visible update button proves that an unsaved edit is pending, without which the next
    // step would test nothing.
    ASSERT_TRUE(control("btnHeaderUpdate")->isVisible());
    titleOnHead("Newer");
    EXPECT_EQ(field->text(), "Newer");
    EXPECT_FALSE(control("btnHeaderUpdate")->isVisible());
    // If the dropped edit were still pending, Return would now store it over "Newer".
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(w.getSound()->getTitle(), "Newer");
    EXPECT_EQ(shownTitle(), "Newer");
    // The streamed text is evaluated only when the check fails, and reports then holds an entry,
    // so front() is valid.
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Starting the help's browser takes seconds: the help waits until the take has started, so
// that the take is not held up and the help does not come up while the user reaches for a button.
TEST_F(RecordingPageTest, TheRecordingHelpOpensOnceTheTakeHasStarted)
{
    TFoSoundDialog2& w = openWindow();
    // The state is noted at the moment the help is asked for; looking afterwards could not tell
    // whether the take had started by then.
    std::vector<SoundMgrState*> statesAtHelp;
    w.getTrayManager().setHelpShower([&](QWidget* owner, const QString& page) {
        EXPECT_EQ(owner, &w);
        EXPECT_EQ(page, "record.html");
        statesAtHelp.push_back(mgr().State());
    });
    AppProps::setRecordingOptions(0); // the take waits paused
    // Record is pressed without prepareTake, because the wait has to be for the help and not for
    // the state.
    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !statesAtHelp.empty(); }));
    EXPECT_EQ(statesAtHelp.front(), SoundMgrPausingRecord::instance());
    runTake();
    stopTake();
    QCoreApplication::processEvents();
    // The count is checked after the take has run and stopped, so a help opened again by a later
    // change of state would show as 2.
    EXPECT_EQ(statesAtHelp.size(), 1u);
}

// The help opens beside the window, but on a screen with no room beside it the help window's
// frame must still leave the head's transport free: the user's next press is Stop.
TEST_F(RecordingPageTest, TheRecordingHelpLeavesTheTransportFree)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The left edge leaves room on the right, the right edge leaves room on the left, and the
    // middle shares what is left between both sides. Half the head's width taken from the centre
    // puts the head itself in the middle.
    const struct {
        const char* name;
        QPoint window;
    } cases[] = {
        { "at the screen's left edge", screen.topLeft() },
        { "in the middle", screen.center() - QPoint(sound_dialog_shape::kHeadSize.width() / 2, 250) },
        { "at the screen's right edge",
            QPoint(screen.right() - sound_dialog_shape::kHeadSize.width(), screen.top() + 40) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFoSoundDialog2& w = openWindow();
        // Moved before Record, because the help is placed by where its owner's frame is at that
        // moment.
        w.move(c.window);
        // A stand-in of the help's size, placed where the help window places itself.
        std::unique_ptr<QWidget> help;
        // helpBesideHead wraps this callback and receives the new window back from it, so it can
        // still change the geometry chosen inside. It is this final geometry that the checks below
        // look at.
        w.getTrayManager().setHelpShower(
            TrayManager::helpBesideHead([&](QWidget* owner, const QString&) -> QWidget* {
                help = std::make_unique<QWidget>(owner, Qt::Window);
                std::vector<BrowserMonitor> monitors;
                for (const QScreen* each : QGuiApplication::screens())
                    monitors.push_back({ each->geometry(), each->availableGeometry() });
                help->setGeometry(
                    placeForMode(owner->frameGeometry(), QRect(), zbUnknown, zbLocalHelp, monitors));
                help->show();
                // A plain pointer goes back: the test's unique_ptr keeps the ownership.
                return help.get();
            }));
        prepareTake();
        ASSERT_TRUE(processEventsUntil([&] { return help != nullptr; }));
        // A null rectangle united with another gives the other, so the loop grows a box around the
        // six buttons. The gaps between them are included, which makes the check stricter than
        // testing button by button.
        QRect transport;
        for (const char* name :
            { "btnPlay", "btnRecord", "btnStop", "btnPrevious", "btnNext", "btnDelete" }) {
            // Frame geometry is in screen coordinates, so the buttons are mapped to the screen
            // before they are compared with it.
            auto* button = w.findChild<QWidget*>(name);
            transport |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
        EXPECT_FALSE(help->frameGeometry().intersects(transport))
            << "help " << help->frameGeometry().x() << "," << help->frameGeometry().y() << " "
            << help->frameGeometry().width() << "x" << help->frameGeometry().height() << ", transport "
            << transport.x() << "," << transport.y();
        // Narrowed, not pushed off the screen's side.
        EXPECT_GE(help->frameGeometry().left(), screen.left());
        EXPECT_LE(help->frameGeometry().right(), screen.right());
        // A help squeezed to almost nothing would also leave the transport free, hence a least
        // width.
        EXPECT_GE(help->width(), 100);
        stopTake();
        // The help is also a child of the window. It has to go first: the window would delete it
        // as its child, and the unique_ptr would then delete it a second time.
        help.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecordingPageTest, ActionsGoToTheWindowLaterOrAreDroppedOrRefused)
{
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    stopTake();
    ASSERT_EQ(w.getPlayList()->getSelectedIndex(), 2) << "the take is selected";

    w.getTrayManager().executeAction(87); // the previous sound, once the posted message arrives
    // Still the take: an action carried out within the call would already have moved the
    // selection.
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 2);
    QCoreApplication::processEvents();
    EXPECT_NE(w.getPlayList()->getSelectedIndex(), 2);
}

TEST_F(RecordingPageTest, SoundAndSkinPanelActionsWithoutTheirPanelsAndUnknownActions)
{
    openWindow();
    prepareTake();
    // These actions belong to panels that have not been made, as no tab has been selected. The
    // page must take them without an exception and do nothing.
    for (int action : { 902, 903, 904, 990, 991 })
        EXPECT_NO_THROW(page()->executeAction(action, false)) << action;
    // The values 901 and 905 lie right beside the accepted run 902 to 904, so a range that is one
    // too wide on either side is caught.
    for (int action : { 900, 901, 905, 993 }) {
        try {
            page()->executeAction(action, false);
            // ADD_FAILURE records and goes on without throwing, so it does not land in the catch
            // below.
            ADD_FAILURE() << action << " was taken";
        } catch (const std::exception& ex) {
            EXPECT_EQ(
                QString::fromUtf8(ex.what()), "Invalid recording page action:" + QString::number(action));
        }
    }
    stopTake();
}

TEST_F(RecordingPageTest, ATakeThatPeaksBelow1000Warns)
{
    // The limit is exclusive: 999 warns and 1000 does not. The last row peaks at 10, far below the
    // limit, but lasts 0 seconds, so its silence comes from the length and not from the level.
    const struct {
        int peak;
        double seconds;
        bool warned;
    } cases[] = {
        { 999, 1.0, true }, { 1000, 1.0, false }, { 10, 0.0, false }, // an aborted take never
    };
    openWindow();
    for (const auto& c : cases) {
        // The cases share one window and one list of reports, so the warning of the first would be
        // counted in the second.
        reports.clear();
        fake()->setMaxAmplitude(c.peak);
        fake()->setTakeSeconds(c.seconds);
        prepareTake();
        runTake();
        stopTake();
        // The warning may come by a posted event after Idle, so events are pumped once before
        // counting. For the cases without a warning this also keeps the check from passing too
        // early.
        QCoreApplication::processEvents();
        const auto warned = warnings();
        if (c.warned) {
            ASSERT_EQ(warned.size(), 1u) << c.peak;
            EXPECT_EQ(warned[0].text, kLowLevel);
        } else
            EXPECT_TRUE(warned.empty())
                << c.peak << " " << (warned.empty() ? "" : warned[0].text.toStdString());
    }
}

TEST_F(RecordingPageTest, ARecordingPageSetAsideWarnsWhenTheManagerGoesIdle)
{
    tray_fakes::Journal journal;
    tray_fakes::gJournal = &journal;
    AbstractPageFactory::registerFactory(
        std::make_unique<tray_fakes::Factory<tray_fakes::StayingPage>>("StayingPageFactory"));
    TFoSoundDialog2& w = openWindow();
    // With this page in the tray, the recording page becomes the alternate page and not the active
    // one, as asserted below. It must still hear of the take's end and warn.
    ASSERT_NE(w.getTrayManager().showTray("StayingPageFactory"), nullptr);
    // The highest peak that still brings the warning.
    fake()->setMaxAmplitude(999);
    prepareTake();
    runTake();
    ASSERT_NE(w.getTrayManager().getAlternatePage(), nullptr);
    EXPECT_EQ(w.getTrayManager().getAlternatePage()->pageClassName(), "RecordingPage");
    stopTake();
    QCoreApplication::processEvents();
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].text, kLowLevel);
}

TEST_F(RecordingPageTest, TheOptionsPanelChangesTheModeOrKeepsItForTheNextTake)
{
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    auto* modes = control<QComboBox>("comboMode");
    ASSERT_EQ(modes->currentData().toInt(), int(rmWav));
    // Drops the calls made while the take was prepared, so that the counts below belong to the
    // choices in the list.
    fake()->clearCalls();

    // The mode already set changes nothing.
    emit modes->activated(modes->currentIndex());
    EXPECT_FALSE(control<RecordOptionsPanel>("panRecOptions")->needToChangeRecordingMode());
    EXPECT_TRUE(fake()->callsOf("switchRecorderMode").empty());

    // "Sound effects" before the take: the recorder switches for the sound and the tab shows.
    modes->setCurrentIndex(modes->findText("Sound effects"));
    // QComboBox sends activated only for a choice made by the user. setCurrentIndex does not, so
    // the signal is sent by hand.
    emit modes->activated(modes->currentIndex());
    const auto switched = fake()->callsOf("switchRecorderMode");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].args[1], "1");
    // The recorder writes the take into the take's record, under the name it is stored as.
    const QFileInfo target(QString::fromStdString(switched[0].args[0]));
    // The first argument of the call is the path the recorder writes to. Its name has to be the
    // one the sound is stored under, and its folder the running take's own.
    EXPECT_EQ(target.fileName(), mgr().Sound()->getClassification()->Name());
    ASSERT_NE(mgr().runningTake(), nullptr);
    EXPECT_EQ(target.absolutePath(), mgr().runningTake()->placeFolder());
    EXPECT_TRUE(target.fileName().endsWith(".wma")) << switched[0].args[0];
    EXPECT_EQ(tabsShown(), "0234");
    // The choice goes into the stored settings too, so it outlives this take.
    EXPECT_EQ(AppProps::getRecordingMode(), int(rmWmaDubbing));
    // The recorder has to be back in its waiting state after the switch before runTake may toggle
    // it.
    ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    EXPECT_EQ(title(), "Ready to record");

    // Once the take runs the list returns and the change waits.
    runTake();
    // The switch made before the take is dropped from the list, so an empty list now means that
    // the running take was left alone.
    fake()->clearCalls();
    modes->setCurrentIndex(modes->findText("Long term recording"));
    emit modes->activated(modes->currentIndex());
    // The list jumps back to the mode of the running take, although the choice itself is
    // remembered for the next one.
    EXPECT_EQ(modes->currentData().toInt(), int(rmWmaDubbing));
    EXPECT_TRUE(fake()->callsOf("switchRecorderMode").empty());
    ASSERT_FALSE(warnings().empty());
    EXPECT_EQ(warnings().back().text, "Change will take effect for the next recording.");
    stopTake();
}

TEST_F(RecordingPageTest, QualityBoxesReachThePreprocessorAndGainOffShowsTheBoost)
{
    // Bit 1 alone, the value 2. The other bits stay clear, among them the one that would start the
    // take without waiting.
    AppProps::setRecordingOptions(1 << 1); // gain control on, the take waits paused
    openWindow();
    prepareTake();
    auto* gain = control<QCheckBox>("checkGain");
    auto* denoise = control<QCheckBox>("checkDenoise");
    auto* boost = control("panRecOptions")->findChild<QSlider*>();
    ASSERT_NE(boost, nullptr);
    EXPECT_TRUE(gain->isChecked());
    // The boost slider is offered only while gain control is off, so it starts hidden and appears
    // after the click below.
    EXPECT_FALSE(boost->isVisible());
    fake()->clearCalls();

    // The point lies near the left edge, on the box itself. The centre of a wide check box can lie
    // outside the area that reacts to a click.
    QTest::mouseClick(gain, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(mgr().getRecordingOptions()->GainControl());
    EXPECT_TRUE(boost->isVisible());
    QTest::mouseClick(denoise, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(mgr().getRecordingOptions()->Denoise());
    const auto sent = fake()->callsOf("setPreprocessorOptions");
    ASSERT_EQ(sent.size(), 2u);
    // A click sends both options together: the first argument is denoise, the second gain control.
    // Switching gain off sends 0 and 0, and switching denoise on then sends 1 and 0, so the second
    // click must not bring gain back.
    EXPECT_EQ(sent[0].args[0], "0");
    EXPECT_EQ(sent[0].args[1], "0");
    EXPECT_EQ(sent[1].args[0], "1");
    EXPECT_EQ(sent[1].args[1], "0");
    saveGrab(*window, "RecordingPage-boost");
    stopTake();
}

TEST_F(RecordingPageTest, AModeKeptForTheNextTakeIsTheModeOfTheNextTake)
{
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    runTake();
    auto* modes = control<QComboBox>("comboMode");
    modes->setCurrentIndex(modes->findText("Long term recording"));
    emit modes->activated(modes->currentIndex());
    // The list shows the running take's mode again, while the WMA choice waits for the next
    // prepareTake.
    ASSERT_EQ(modes->currentData().toInt(), int(rmWav)) << "the running take keeps its mode";
    stopTake();

    // The next take starts in the mode the user chose.
    prepareTake();
    // The manager can reach its waiting state before the page has put the take into the chosen
    // mode. The title tells when the page has caught up.
    ASSERT_TRUE(processEventsUntil([this] { return title() == "Ready to record"; })) << title().toStdString();
    // The manager's options, the stored setting and the list have to agree; any one of them left
    // on WAV would mislead the user or a later take.
    EXPECT_EQ(mgr().getRecordingOptions()->RecMode(), rmWma);
    EXPECT_EQ(AppProps::getRecordingMode(), int(rmWma));
    EXPECT_EQ(control<QComboBox>("comboMode")->currentData().toInt(), int(rmWma));
    stopTake();
}

TEST_F(RecordingPageTest, TheTabsAndPanelsKeepTheirDistanceFromTheTraysEdges)
{
    // Set before the window opens, so the page is laid out with the larger fields from the start.
    AppProps::setAccessibilityLevel(1);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    auto* title = control("edTitle");
    EXPECT_EQ(title->geometry(), QRect(83, 5, 250, 23)) << "larger for users who asked for it";
    EXPECT_EQ(control("edAuthor")->height(), 23);
    EXPECT_EQ(title->font().pointSize(), 10);

    w.resize(1100, 800);
    // The tabs begin at 402 and keep 45 pixels on the right: 1100 - 402 - 45 = 653 wide. The panel
    // below has the same left edge and width, as 447 is 402 + 45, and its height of 800 - 219 =
    // 581 from 174 down ends at 755, again 45 from the edge.
    EXPECT_EQ(control("tabs")->geometry(), QRect(402, 134, 1100 - 402 - 45, 34));
    EXPECT_EQ(control("panGeneral")->geometry(), QRect(402, 174, 1100 - 447, 800 - 219));
    EXPECT_EQ(control("panRecOptions")->width(), 1100 - 447);
    // The side panel keeps its width of 272 and grows only in height: 800 - 464 = 336 from 414
    // down ends at 750, 50 above the window's bottom.
    EXPECT_EQ(control("fSidePanel")->geometry(), QRect(80, 414, 272, 800 - 464));
    EXPECT_EQ(control("tabShape")->width(), 1100 - 362 - 32);
    saveGrab(w, "RecordingPage-larger");
    stopTake();
}

TEST_F(RecordingPageTest, TheMailHintWrapsWithinThePageAtTheFirstSizeAndNarrower)
{
    // The setting decides which of two texts the hint carries; the other one is tested at the end
    // by ticking the box.
    AppProps::setUseWebmail(false);
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    runTake();
    stopTake();
    ASSERT_TRUE(shown("panDone"));
    auto* mailHint = control<QLabel>("lblEmail");
    auto* webmail = control<QCheckBox>("checkWebmail");
    auto* facebook = control("btnFacebook");
    const struct {
        int width;
        const char* grab;
    } sizes[] = {
        { w.width(), "RecordingPage-mail-hint" },
        // Narrower than the tray's least size, as a tray opened for a smaller screen may be.
        { 800, "RecordingPage-mail-hint-narrow" },
    };
    for (const auto& size : sizes) {
        // A minimum size would hold the window above 800, so it is lifted before resizing; the
        // assertion after it makes sure that the wanted width was really reached.
        w.setMinimumSize(0, 0);
        w.resize(size.width, w.height());
        ASSERT_EQ(w.width(), size.width);
        // The hint, the check box and the button need not share a parent, so their places are
        // compared in window coordinates.
        const QRect page = inWindow(*control("panGeneral"));
        const QRect hint = inWindow(*mailHint);
        EXPECT_TRUE(showsWholeText(*mailHint)) << size.width;
        EXPECT_LE(hint.right(), page.right()) << size.width;
        EXPECT_LE(hint.bottom(), inWindow(*webmail).top()) << size.width << ": the check box stays below";
        EXPECT_LT(inWindow(*webmail).bottom(), inWindow(*facebook).top()) << size.width;
        saveGrab(w, QLatin1String(size.grab));
    }
    // Ticking webmail brings the other text, wrapped the same way.
    QTest::mouseClick(webmail, Qt::LeftButton, {}, QPoint(5, webmail->height() / 2));
    // The tick goes straight into the stored setting, which is why the test puts it back at its
    // end.
    ASSERT_TRUE(AppProps::useWebmail());
    EXPECT_TRUE(showsWholeText(*mailHint));
    EXPECT_LE(inWindow(*mailHint).right(), inWindow(*control("panGeneral")).right());
    EXPECT_LE(inWindow(*mailHint).bottom(), inWindow(*webmail).top());
    saveGrab(w, "RecordingPage-mail-hint-webmail");
    AppProps::setUseWebmail(false);
}

TEST_F(RecordingPageTest, ThePhotoButtonsShowTheirWholeCaptionsAtTheFirstSize)
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    const QString jpeg = dir + QStringLiteral("/row.jpg");
    // The panel takes file names, so the picture has to exist on disk.
    ASSERT_TRUE(photo.save(jpeg));
    AppProps::setRecordingOptions(0); // the preview shows while a WAV take pauses
    openWindow();
    prepareTake();
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    auto* panel = control<FotoPanel2>("FotoPanel2");
    ASSERT_NE(panel, nullptr);
    panel->addFiles({ jpeg });
    const char* const names[] = { "btnImage", "btnScreenshot", "btnGreetingCard", "btnPreviewMovie" };
    std::vector<TOzSpeedButton*> row;
    for (const char* name : names)
        row.push_back(panel->findChild<TOzSpeedButton*>(QLatin1String(name)));
    // The preview button is the last of the row and appears only with a photo, so the layout is
    // checked after addFiles, when the row is at its longest.
    ASSERT_TRUE(row.back()->isVisible()) << "the preview shows with a photo";
    const QRect page = inWindow(*panel);
    for (TOzSpeedButton* button : row) {
        const QRect place = inWindow(*button);
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->Caption());
        EXPECT_GE(place.width(), button->sizeHint().width()) << button->objectName().toStdString();
        // The caption's bare text must be narrower than the button, which leaves some room for the
        // frame around it.
        EXPECT_LT(caption, place.width()) << button->objectName().toStdString();
        EXPECT_TRUE(page.contains(place)) << button->objectName().toStdString() << " lies within the page";
    }
    // In their order, left to right and row after row, none on another.
    for (size_t i = 1; i < row.size(); ++i) {
        const QRect before = row[i - 1]->geometry();
        const QRect next = row[i]->geometry();
        // A button either starts below the bottom of the one before it, or stands at the same
        // height and begins past its right edge. Both cases rule out an overlap.
        EXPECT_TRUE(next.y() > before.bottom() || (next.y() == before.y() && next.x() > before.right()))
            << row[i]->objectName().toStdString();
    }
    auto* view = panel->findChild<FotoImageView*>("imageView");
    EXPECT_GT(view->y(), row.back()->geometry().bottom()) << "the photo stands below the buttons";
    // The picture is loaded in the background, so the grab waits until it is there.
    EXPECT_TRUE(processEventsUntil([&] { return view->hasPicture() && !view->isLoading(); }, 10000));
    saveGrab(*window, "RecordingPage-photo-buttons");

    // A wider window takes the row back onto one line, the first size wraps it again; the photo
    // keeps below the buttons either way.
    const int first = window->width();
    for (const int width : { 1100, first }) {
        window->resize(width, window->height());
        // The row is on one line when its last button stands at the height of its first: true at
        // 1100, false again at the first width. Going back shows that the wrapping is worked out
        // anew for each size.
        const bool oneLine = row.back()->y() == row.front()->y();
        EXPECT_EQ(oneLine, width == 1100) << width;
        EXPECT_TRUE(inWindow(*panel).contains(inWindow(*row.back()))) << width;
        EXPECT_GT(view->y(), row.back()->geometry().bottom()) << width;
        if (width == 1100)
            saveGrab(*window, "RecordingPage-photo-buttons-wide");
    }
    stopTake();
}

TEST_F(RecordingPageTest, APendingBackgroundSoundJoinsOnlyATakeInTheSoundEffectsModeAndIsUsedUp)
{
    writeWav(dir + QStringLiteral("/rain.wav"), 0.3);
    const struct {
        TRecorderMode mode;
        bool applied;
    } cases[] = { { rmWmaDubbing, true }, { rmWav, false } };
    AppProps::setRecordingOptions(0); // the take waits paused
    openWindow();
    // Loud enough to keep the low level warning away, as a report of any kind fails the test at
    // its end.
    fake()->setMaxAmplitude(20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        AppProps::setRecordingMode(c.mode);
        SoundEffectSettings pending;
        pending.filename = dir + QStringLiteral("/rain.wav");
        pending.level = 20;
        // Set before Record, because the page picks the pending sound up while the take is
        // prepared.
        SoundEffect::setNextEffectSettings(pending);
        fake()->clearCalls();
        prepareTake();
        // The wait is for the page's title and not only the manager's state, so that the page has
        // dealt with the pending sound before the calls are read.
        ASSERT_TRUE(processEventsUntil([this] { return title() == "Ready to record"; }))
            << title().toStdString();
        ASSERT_EQ(mgr().getRecordingOptions()->RecMode(), c.mode);
        std::vector<std::vector<std::string>> sources;
        for (const auto& call : fake()->callsOf("put_DubbSource"))
            sources.push_back(call.args);
        if (c.applied) {
            ASSERT_FALSE(sources.empty());
            // The source may be set more than once during the preparation; the last call is the
            // one that counts.
            EXPECT_EQ(sources.back(), std::vector<std::string> { pending.filename.toStdString() });
            const auto factors = fake()->callsOf("put_DubbFactor");
            ASSERT_FALSE(factors.empty());
            // The level is a percentage and the recorder takes a fraction: 20 becomes 0.2.
            EXPECT_EQ(factors.back().args, std::vector<std::string> { "0.2" });
        } else
            for (const auto& source : sources)
                EXPECT_EQ(source, std::vector<std::string> { "" }) << "the new take starts without one";
        // Used up even when the mode cannot apply it; otherwise the sound would turn up in some
        // later take.
        EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty()) << "used up in every mode";
        stopTake();
    }
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
}

TEST_F(RecordingPageTest, ThePageTakesTheWindowsSoundEffectAndDeletesOnlyALibraryCopy)
{
    const QString library = SoundEffect::getEffectsDir()->FullName();
    writeWav(library + QStringLiteral("/bell.wav"), 0.3);
    writeWav(dir + QStringLiteral("/mine.wav"), 0.3);
    // Read before the page gets the file, to compare with what is left of it at the end.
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
        // The page is converted to the interface before comparing, since a base inside an object
        // can have another address than the object itself.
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
        // Clears the call that set the sound, so the one counted next is the call that drops it.
        fake()->clearCalls();
        // Action 902 goes through the page to its sound panel, which exists now. It drops the
        // sound from the take in both cases, with an empty source, and deletes the file only in
        // the first.
        page()->executeAction(902, false);
        EXPECT_EQ(QFileInfo::exists(c.file), !c.deleted);
        const auto dropped = fake()->callsOf("put_DubbSource");
        ASSERT_EQ(dropped.size(), 1u) << "dropped from the take";
        EXPECT_EQ(dropped[0].args, std::vector<std::string> { "" });
        stopTake();
    }
    EXPECT_EQ(contentOf(QStringLiteral("mine.wav")), mine) << "the user's file is byte-identical";
}

TEST_F(RecordingPageTest, ThePhotoTabShowsTheTeaserUntilTheSoundHasAPhoto)
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString jpeg = dir + QStringLiteral("/one.jpg");
    ASSERT_TRUE(photo.save(jpeg));
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    auto* panel = control<FotoPanel2>("FotoPanel2");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(shown("panGeneral"));
    // The photo panel takes the place of the general panel, with the same margins: 447 = 402 + 45
    // across, and 219 = 174 + 45 down.
    EXPECT_EQ(panel->geometry(), QRect(402, 174, window->width() - 447, window->height() - 219));
    // Searched inside the panel, because the window's head has a label of the same name.
    auto* teaserTitle = panel->findChild<QLabel*>("lblTitle");
    auto* view = panel->findChild<FotoImageView*>("imageView");
    ASSERT_NE(teaserTitle, nullptr);
    EXPECT_TRUE(teaserTitle->isVisible());
    EXPECT_FALSE(view->isVisible());
    saveGrab(*window, "RecordingPage-photo-teaser");

    panel->addFiles({ jpeg });
    // The selected sound is the take being prepared, so the photo has to be on it before anything
    // is recorded.
    const ISoundTrackPtr sound = window->getPlayList()->getSelectedItem();
    ASSERT_NE(sound, nullptr);
    auto* photos = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->getImageCount(), 1);
    EXPECT_FALSE(teaserTitle->isVisible());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return view->hasPicture() && !view->isLoading(); }, 10000));
    saveGrab(*window, "RecordingPage-photo-one");

    // Another tab hides the panel; the Photo tab brings the same one back.
    control<OzBiColorTabControl>("tabs")->setTabIndex(0);
    EXPECT_FALSE(panel->isVisible());
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    // The same pointer shows that the panel was kept and not made again, so what it holds survives
    // a change of tabs.
    EXPECT_EQ(control<FotoPanel2>("FotoPanel2"), panel);
    EXPECT_TRUE(panel->isVisible());
    stopTake();
}

TEST_F(RecordingPageTest, ANewSkinReachesThePhotoAndSoundPanels)
{
    const QString archive = dir + QStringLiteral("/coloured.zip");
    skin_fixtures::SkinEntries("title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\n"
                               "color.tray.foreground=A0B0C0\r\n")
        .write(archive);
    ZavSkin skin(QUuid::createUuid());
    skin.loadFromZip(ZipReader(archive));
    const QColor background = colorToQColor(skin.TrayBackground());
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    auto* tabs = control<OzBiColorTabControl>("tabs");
    // Selecting a tab makes its panel. Both have to exist before the skin changes, and the photo
    // panel is hidden by then, so the skin must reach a hidden panel too.
    for (int tab : { recording_page_rules::tabPhoto, recording_page_rules::tabSoundEffect })
        tabs->setTabIndex(tab);
    // Makes sure that the colour is not there beforehand; otherwise the check after skinChanged
    // would pass without any change.
    ASSERT_NE(background, control("FotoPanel2")->palette().color(QPalette::Window));
    page()->skinChanged(skin);
    for (const char* name : { "FotoPanel2", "RecordingSoundPanel" })
        EXPECT_EQ(control(name)->palette().color(QPalette::Window), background) << name;
    stopTake();
}

TEST_F(RecordingPageTest, ASkinChosenOnTheSkinTabGoesOntoWindowAndTakeAndIntoTheTakesFile)
{
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    // The skins' folder under the user's data location; the archive is written there before the
    // window opens, and its file name is the skin's id in braces.
    const QString skins
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
    QDir().mkpath(skins);
    skin_fixtures::SkinEntries("title=Green\r\nauthor=Tests\r\nversion=2.0\r\n"
                               "color.tray.background=306030\r\ncolor.tray.foreground=F0F0E0\r\n")
        .write(skins + "/" + green.toString(QUuid::WithBraces) + ".zip");
    AppProps::setRecordingOptions(0); // the take waits paused
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    for (int action : { 990, 991 })
        page()->executeAction(action, false); // no panel yet: nobody takes them
    // A null id and the built-in skin's id both mean that no other default has been chosen, so
    // either is accepted.
    EXPECT_TRUE(ZavSkinProvider::getDefaultSkinId().isNull()
        || ZavSkinProvider::getDefaultSkinId() == ZavSkin::defaultSkinId());

    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
    auto* panel = control<SkinPanel>("SkinPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->RecordingPageMode()) << "made while the take is prepared";
    EXPECT_FALSE(shown("panGeneral"));
    ASSERT_TRUE(clickSkinThumbnail(panel->findChild<QListWidget*>("thumbSkins"), green))
        << "Green has a thumbnail";
    EXPECT_EQ(w.skin().SkinId(), green);
    EXPECT_EQ(w.getSound()->getSkinId(), green) << "the take carries the skin";
    QCoreApplication::processEvents();
    const QImage grab = saveGrab(w, "RecordingPage-skin");
    // The skin's tray background 306030 read as hexadecimal pairs gives red 30, green 60 and blue
    // 30. The centre of the panel has to show exactly this colour in the picture.
    EXPECT_EQ(grab.pixelColor(panel->geometry().center()), QColor(0x30, 0x60, 0x30));

    // The panel's own actions now reach it through the page: Green becomes the default, and the
    // default cannot be deleted (a beep).
    page()->executeAction(991, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), green);
    // The beeps are compared with the count before the call, as earlier steps may have caused
    // some.
    const int beeps = dialogs->beeps;
    page()->executeAction(990, false);
    EXPECT_EQ(dialogs->beeps, beeps + 1);
    EXPECT_TRUE(QFile::exists(skins + "/" + green.toString(QUuid::WithBraces) + ".zip"));

    runTake();
    stopTake();
    EXPECT_FALSE(panel->RecordingPageMode()) << "the take has ended";
    // The skin is on the sound while the take waits, but the file is read after stopTake, when the
    // take has written it.
    EXPECT_EQ(skinInFile(), green) << "the take wrote the skin into its file";
    // The provider is shared by the process and has now read this test's skins; freeing it lets
    // the next test start with a new one.
    ZavSkinProvider::freeInstance();
}

TEST_F(RecordingPageTest, WhileWaitingForASkinSelectTheNextSkinGoesOntoTheTakeAndTicksAttach)
{
    const QString archive = dir + QStringLiteral("/blue.zip");
    skin_fixtures::SkinEntries("title=Blue\r\nversion=2.0\r\ncolor.tray.background=203060\r\n")
        .write(archive);
    const QUuid blue = QUuid::createUuid();
    ZavSkin skin(blue);
    skin.loadFromZip(ZipReader(archive));
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
    auto* panel = control<SkinPanel>("SkinPanel");
    ASSERT_NE(panel, nullptr);
    auto* attach = panel->checkSkin;
    // A cast to a reference throws when the type does not match, so no null check is needed.
    auto& manager = dynamic_cast<RecordingPageMgrMaxi&>(page()->PageMgr());
    // Without waiting, the new skin changes the window but leaves the sound's skin null and the
    // box clear. While waiting, the same call puts the blue skin on the sound and ticks the box.
    const struct {
        bool waiting;
        QUuid soundSkin;
        bool attached;
    } cases[] = { { false, QUuid(), false }, { true, blue, true } };
    for (const auto& c : cases) {
        // Both results are reset in each round, so that what is checked comes from this round's
        // skinChanged alone.
        attach->setChecked(false);
        w.getSound()->setSkinId(QUuid());
        manager.setWaitingForSkinSelect(c.waiting);
        page()->skinChanged(skin);
        EXPECT_EQ(w.getSound()->getSkinId(), c.soundSkin) << c.waiting;
        EXPECT_EQ(attach->isChecked(), c.attached) << c.waiting;
    }
    stopTake();
}

// The Skin tab's panel made while the take was prepared stays on the page once the take has
// ended, and works as the tray's panel from then on: a skin chosen there, or put on the window by
// the catalogue, goes onto the window and, chosen there, into the finished take's file.
TEST_F(RecordingPageTest, AfterTheTakeTheSkinTabsPanelTakesSkinsAsTheTraysDoes)
{
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    writeLocalSkin(green, "title=Green\r\nversion=2.0\r\ncolor.tray.background=306030\r\n");
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    // Keeps the low level warning away, since the test ends by failing on each report it finds.
    fake()->setMaxAmplitude(20000);
    for (const bool onTheTab : { false, true }) {
        SCOPED_TRACE(onTheTab ? "the Skin tab" : "the catalogue");
        // Back to the default skin: after the first round the window already wears Green, and the
        // second would prove nothing.
        w.setSkin(ZavSkinProvider::getInstance().requestSkin(ZavSkin::defaultSkinId(), &w));
        prepareTake();
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
        auto* panel = control<SkinPanel>("SkinPanel");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->RecordingPageMode());
        runTake();
        stopTake();
        ASSERT_EQ(control<SkinPanel>("SkinPanel"), panel) << "the page of the finished take";
        // The end of a take selects the Title tab, so the Skin tab has to be chosen again before
        // the panel can be seen.
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
        ASSERT_TRUE(panel->isVisible());
        if (onTheTab) {
            ASSERT_TRUE(clickSkinThumbnail(panel->findChild<QListWidget*>("thumbSkins"), green));
            EXPECT_EQ(skinInFile(), green) << "the finished take's file, as on the tray";
            EXPECT_TRUE(panel->checkSkin->isVisible()) << "the tray's panel shows it with a sound";
            EXPECT_TRUE(panel->checkSkin->isChecked()) << "the take carries the skin";
        } else
            w.setSkin(ZavSkinProvider::getInstance().requestSkin(green, &w));
        EXPECT_EQ(w.skin().SkinId(), green);
        QCoreApplication::processEvents();
        saveGrab(w, onTheTab ? "RecordingPage-skin-after-take" : "RecordingPage-skin-after-take-catalogue");
    }
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
    ZavSkinProvider::freeInstance();
}

// A take stopped while it was still ready to record holds no sound (the manager drops it, and the
// user hears why no file came of it): the page offers nothing to review and stays ready for the
// next take, which ends as finished once it has recorded.
TEST_F(RecordingPageEndToEnd, ATakeStoppedBeforeItRecordedLeavesThePageReadyForTheNext)
{
    for (const TRecorderMode mode : { rmWma, rmWav }) {
        SCOPED_TRACE(int(mode));
        reports.clear();
        // The tone's rate depends on the mode, so the microphone file is written anew before the
        // take that opens it.
        useMicrophone(mode);
        AppProps::setRecordingMode(mode);
        AppProps::setRecordingOptions(0); // the take waits paused
        openWindow();
        // The manager's options in the mode too: the page would switch the take to the stored mode.
        RecordingOptions* options = mgr().getRecordingOptions();
        ASSERT_NE(options, nullptr) << firstReport();
        options->setRecMode(mode);
        prepareRealTake();
        ASSERT_EQ(title(), "Ready to record");

        stopOnTheHead();
        // Stopping a take that recorded nothing marks it as aborted; the checks that follow are
        // for exactly this case, so the test ends here if it did not arise.
        ASSERT_TRUE(mgr().RecordingAborted());
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(title(), "Ready to record");
        EXPECT_EQ(hint(), "Click REC to start recording");
        EXPECT_FALSE(showsDone());
        EXPECT_TRUE(shown("panRecOptions"));
        EXPECT_EQ(tabsShown(), "024") << "the tabs of a take, not those of a finished one";
        saveGrab(*window, QStringLiteral("RecordingPage-empty-take-%1").arg(mode == rmWav ? "wav" : "wma"));

        // A take that records ends as finished.
        prepareRealTake();
        // On a waiting take pause() starts the recording.
        mgr().pause();
        ASSERT_TRUE(waitForTake(SoundMgrRecording::instance())) << firstReport();
        // Half a second of recorded position makes sure that the take holds sound when it is
        // stopped; stopping at once could count as empty again.
        ASSERT_TRUE(processEventsUntil([] { return mgr().getPosition() >= 0.5; }, 30000));
        stopOnTheHead();
        EXPECT_FALSE(mgr().RecordingAborted());
        EXPECT_EQ(title(), "Finished");
        EXPECT_TRUE(showsDone());

        // The next take is prepared with the options again.
        prepareRealTake();
        EXPECT_EQ(title(), "Ready to record");
        // The finished take's panel has to give way to the options when a new take is prepared.
        EXPECT_FALSE(showsDone());
        EXPECT_TRUE(shown("panRecOptions"));
        stopOnTheHead();
        // The two takes that recorded nothing are each told once, and nothing else is.
        QCoreApplication::processEvents();
        // Three takes ran in this round: the first and the third recorded nothing and give one
        // report each. A report on the second, such as the low level warning, would make it three.
        ASSERT_EQ(reports.size(), 2u) << firstReport();
        for (const Report& report : reports)
            EXPECT_TRUE(report.text.startsWith(QStringLiteral("Nothing was recorded")))
                << report.text.toStdString();
        // Each mode gets a window of its own, and the deferred deletions are sent so that no page
        // of this round is left for the next.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The real component with a microphone that does not exist (the capture file is missing): the
// take's preparation fails, the error is told, and the window is as it was before Record.
TEST_F(RecordingPageEndToEnd, AMicrophoneThatCannotBeOpenedLeavesTheWindowAsBeforeRecord)
{
    // The name is never written in the scratch folder, so opening the capture file has to fail.
    const std::filesystem::path missing
        = std::filesystem::path(testing_support::TestEnvironment::makeScratchDir("microphone")) / "gone.wav";
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", missing.c_str(), 1), 0);
    AppProps::setRecordingMode(rmWma);
    TFoSoundDialog2& w = openWindow();
    RecordingOptions* options = mgr().getRecordingOptions();
    ASSERT_NE(options, nullptr) << firstReport();
    options->setRecMode(rmWma);
    // The folder page is opened before the snapshot, so the comparison includes its rows and would
    // show one left by the failed take.
    QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
    const std::string before = trayListAndHead();
    const QStringList filesBefore = QDir(voice).entryList(QDir::Files);

    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    // Both conditions are needed: Idle alone can hold before the failure has been told, and a
    // report alone does not tell that the manager has settled.
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty() && mgr().State()->isIdle(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(trayListAndHead(), before) << firstReport();
    // Compared by name: a file begun for the take and not removed would show up as an extra entry.
    EXPECT_EQ(QDir(voice).entryList(QDir::Files), filesBefore);
    EXPECT_EQ(mgr().Sound(), w.getSound());
    saveGrab(w, QStringLiteral("RecordingPage-microphone-missing"));
    EXPECT_NE(firstReport().find("Error configuring audio subssystem"), std::string::npos) << firstReport();
}
