#include "addin-pages/tests/RecordingPageFixture.h"

#include "addin-pages/RecordingPageMgrMaxi.h"
#include "sounds/RecordingOptions.h"
#include "sounds/takes/RunningTake.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

using testing_support::processEventsUntil;

namespace {

// The recording page over the real recorder component, whose microphone is the file-backed
// capture device: takes run in real time.
class RecordingPageEndToEnd : public RecordingPageTest {
protected:
    void SetUp() override
    {
        RecordingPageTest::SetUp();
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
    }
    // The microphone plays a tone in the format the component captures in for mode: 22050 Hz for
    // WAV takes, 44100 Hz for WMA takes. One file name for the whole process: the component knows
    // its devices by name.
    static void useMicrophone(TRecorderMode mode)
    {
        const std::uint32_t rate = mode == rmWav ? 22050 : 44100;
        const std::filesystem::path tone
            = std::filesystem::path(testing_support::TestEnvironment::makeScratchDir("microphone"))
                  .parent_path()
            / "microphone.wav";
        testing_support::writePcmWav(tone, rate, 1, testing_support::sineSamples(440.0, rate, 8.0, 9000.0));
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", tone.c_str(), 1), 0);
    }
    // The real component takes its time; a state it never reaches fails after half a minute.
    static bool waitForTake(SoundMgrState* state)
    {
        return processEventsUntil(
                   [state] { return mgr().State() == state || mgr().State()->isIdle(); }, 30000)
            && mgr().State() == state;
    }
    std::string firstReport() const
    {
        return reports.empty() ? std::string() : reports.front().text.toStdString();
    }
    // Record on the head; the take waits paused, nothing recorded yet.
    void prepareRealTake()
    {
        QTest::mouseClick(window->findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(waitForTake(SoundMgrPausingRecord::instance())) << firstReport();
        ASSERT_FALSE(mgr().State()->hasRecordingStarted());
    }
    void stopOnTheHead()
    {
        QTest::mouseClick(window->findChild<QWidget*>("btnStop"), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return mgr().State()->isIdle(); }, 30000));
    }
    // The page's done panel is shown.
    bool showsDone() const
    {
        const auto* done = window->findChild<QWidget*>(QStringLiteral("panDone"));
        return done && done->isVisible();
    }
};

const char* const kLowLevel
    = "Microphone levels are too low. Is your microphone connected and turned on? Go to "
      "Menu..Options..Audio to test your microphone setup.";

} // namespace

TEST_F(RecordingPageTest, TitleHintAndLampFollowTheTakeAndTheTabsFollowItsEnd)
{
    AppProps::setRecordingOptions(0); // the take waits paused
    openWindow();
    prepareTake();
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

    mgr().play();
    ASSERT_TRUE(waitFor(SoundMgrRecorderPlayback::instance()));
    EXPECT_EQ(title(), "Review recording");
    EXPECT_EQ(hint(), "Recording will continue where you stop playback");
    expectHintFits();
    mgr().stop();
    ASSERT_TRUE(processEventsUntil([] { return mgr().State() != SoundMgrRecorderPlayback::instance(); }));

    stopTake();
    EXPECT_EQ(title(), "Finished");
    EXPECT_EQ(hint(), "Recording has finished. Click PLAY to review. ");
    expectHintFits();
    EXPECT_EQ(tabsShown(), "0124");
    EXPECT_EQ(selectedTab(), 0);
    EXPECT_FALSE(shown("panRecOptions"));
    EXPECT_TRUE(shown("panDone"));
    saveGrab(*window, "RecordingPage-finished");

    // An Idle that follows no take leaves the texts; only the lamp follows.
    mgr().play();
    ASSERT_TRUE(waitFor(SoundMgrPlaying::instance()));
    page()->PageMgr().setPageTitle(QStringLiteral("Kept"));
    control("imgLedRed")->show();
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
        reports.clear();
        TFoSoundDialog2& w = openWindow();
        if (row.folderPage)
            QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
        w.getPlayList()->setSelectedIndex(row.selected);
        const std::string before = trayListAndHead();
        const QStringList filesBefore = QDir(voice).entryList(QDir::Files);

        fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
        QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([] { return mgr().State()->isIdle(); }));
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.front().text.contains("Error configuring audio subssystem"))
            << reports.front().text.toStdString();
        EXPECT_EQ(trayListAndHead(), before);
        EXPECT_EQ(QDir(voice).entryList(QDir::Files), filesBefore);
        EXPECT_EQ(mgr().Sound(), w.getSound());
        saveGrab(w, QStringLiteral("RecordingPage-failed-preparation-%1").arg(&row - rows));

        fake()->setResult("prepareToRecord", S_OK);
        prepareTake();
        EXPECT_EQ(title(), "Ready to record");
        stopTake();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
    const auto titleOnHead = [&](const char* text) {
        QTest::mouseClick(w.findChild<QLabel*>("lblTitle"), Qt::LeftButton);
        auto* edit = w.findChild<QLineEdit*>("txEditing");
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
    ASSERT_TRUE(control("btnHeaderUpdate")->isVisible());
    titleOnHead("Newer");
    EXPECT_EQ(field->text(), "Newer");
    EXPECT_FALSE(control("btnHeaderUpdate")->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(w.getSound()->getTitle(), "Newer");
    EXPECT_EQ(shownTitle(), "Newer");
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(RecordingPageTest, ATakeThatPeaksBelow1000Warns)
{
    const struct {
        int peak;
        double seconds;
        bool warned;
    } cases[] = {
        { 999, 1.0, true }, { 1000, 1.0, false }, { 10, 0.0, false }, // an aborted take never
    };
    openWindow();
    for (const auto& c : cases) {
        reports.clear();
        fake()->setMaxAmplitude(c.peak);
        fake()->setTakeSeconds(c.seconds);
        prepareTake();
        runTake();
        stopTake();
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
    ASSERT_NE(w.getTrayManager().showTray("StayingPageFactory"), nullptr);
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

// A take stopped while it was still ready to record holds no sound (the manager drops it, and the
// user hears why no file came of it): the page offers nothing to review and stays ready for the
// next take, which ends as finished once it has recorded.
TEST_F(RecordingPageEndToEnd, ATakeStoppedBeforeItRecordedLeavesThePageReadyForTheNext)
{
    for (const TRecorderMode mode : { rmWma, rmWav }) {
        SCOPED_TRACE(int(mode));
        reports.clear();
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
        mgr().pause();
        ASSERT_TRUE(waitForTake(SoundMgrRecording::instance())) << firstReport();
        ASSERT_TRUE(processEventsUntil([] { return mgr().getPosition() >= 0.5; }, 30000));
        stopOnTheHead();
        EXPECT_FALSE(mgr().RecordingAborted());
        EXPECT_EQ(title(), "Finished");
        EXPECT_TRUE(showsDone());

        // The next take is prepared with the options again.
        prepareRealTake();
        EXPECT_EQ(title(), "Ready to record");
        EXPECT_FALSE(showsDone());
        EXPECT_TRUE(shown("panRecOptions"));
        stopOnTheHead();
        // The two takes that recorded nothing are each told once, and nothing else is.
        QCoreApplication::processEvents();
        ASSERT_EQ(reports.size(), 2u) << firstReport();
        for (const Report& report : reports)
            EXPECT_TRUE(report.text.startsWith(QStringLiteral("Nothing was recorded")))
                << report.text.toStdString();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The real component with a microphone that does not exist (the capture file is missing): the
// take's preparation fails, the error is told, and the window is as it was before Record.
TEST_F(RecordingPageEndToEnd, AMicrophoneThatCannotBeOpenedLeavesTheWindowAsBeforeRecord)
{
    const std::filesystem::path missing
        = std::filesystem::path(testing_support::TestEnvironment::makeScratchDir("microphone")) / "gone.wav";
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", missing.c_str(), 1), 0);
    AppProps::setRecordingMode(rmWma);
    TFoSoundDialog2& w = openWindow();
    RecordingOptions* options = mgr().getRecordingOptions();
    ASSERT_NE(options, nullptr) << firstReport();
    options->setRecMode(rmWma);
    QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
    const std::string before = trayListAndHead();
    const QStringList filesBefore = QDir(voice).entryList(QDir::Files);

    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty() && mgr().State()->isIdle(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(trayListAndHead(), before) << firstReport();
    EXPECT_EQ(QDir(voice).entryList(QDir::Files), filesBefore);
    EXPECT_EQ(mgr().Sound(), w.getSound());
    saveGrab(w, QStringLiteral("RecordingPage-microphone-missing"));
    EXPECT_NE(firstReport().find("Error configuring audio subssystem"), std::string::npos) << firstReport();
}
