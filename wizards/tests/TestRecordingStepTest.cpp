// The recording test over the real sound manager and the fake recorder component, offscreen: the
// verdict on a take, and the manager's settings given back when the step is left.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "platform/com/ComPtr.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"
#include "wizards/TfoWizard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// Drives the options wizard's recording test with button clicks while a fake recorder component
// stands behind the single SoundMgr, so a case can decide how loud and how long a take seems. The
// user's state is kept in two places, the stored AppProps and the manager's live options, and the
// cases compare both with the boosts the fake was handed. Set-up stores known settings, makes a
// known track current and opens the step; a take then runs from one click of btnRec to the next,
// with a wait for the manager's state after each. Teardown removes the window before the manager
// it works on.
class TestRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en_US"));
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
        testing_support::TestEnvironment::clearHives();
        // Registered before the first use of SoundMgr in this set-up, so that the manager's
        // recorder is the fake.
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        dialogs = RecordingUserDialogs::install();
        // The user's settings before the test: review mode, gain control, paused start, boost 2.0.
        AppProps::setRecordingMode(rmWav);
        // 2 is gain control alone: the cases expect it to read back with noise reduction and
        // instant recording off.
        AppProps::setRecordingOptions(2);
        AppProps::setAudioBoost(2.0);
        SoundMgr& mgr = SoundMgr::getInstance();
        // Asks the manager's own recorder for the fake's control interface, so the cases steer the
        // very object the manager records with. A recorder without that interface leaves the
        // pointer null and ends the set-up.
        mgr.getRecorder()->DefaultInterface()->QueryInterface(
            testing_support::IFakeVoiceRecorder::iid, fake.putVoid());
        ASSERT_TRUE(fake);
        // Stands for the user's own level callback. The open step puts its meter in this place, so
        // the counter tells whose callback is installed.
        mgr.setOnVolumeLevel([this](QObject*, double) { ++ownLevels; });
        const QString dir
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("rectest").string());
        before = mgr.getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(dir + "/mine.wav"), nullptr);
        // A known current track, so that a case can check by pointer that leaving the step puts it
        // back.
        mgr.setSound(before);
        openTestStep();
    }
    // The options wizard, and in it the recording test.
    void openTestStep()
    {
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSelectOptions"));
        // Cleared after the options step is up and before the test step opens, so a boost handed
        // over by the opening itself would show in boostsHanded().
        fake->clearCalls();
        click("btnTestRecord");
        ASSERT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepTestRecording"));
    }
    void TearDown() override
    {
        // The window goes first, while the manager still exists, because leaving the step hands
        // the user's settings back to it.
        delete window.data();
        UserDialogs::setInstance(nullptr);
        // Null when the set-up ended early, since teardown runs even then. Otherwise late events
        // of the fake get up to five seconds, and the loop runs once more before the manager is
        // freed.
        if (fake)
            fake->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        // The listener captures this fixture, so it must be gone before the fixture is. It stays
        // until here to hear errors from the teardown too.
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    template <class T = QWidget> T* child(const char* name)
    {
        // Searches the whole window, so the wizard's own buttons and the step's widgets are found
        // alike. An unknown name is reported as a failure and gives null.
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // The boosts handed to the recorder since the last clearCalls(), in call order and as the
    // fake's log writes them: 2.0 is "2".
    std::vector<std::string> boostsHanded()
    {
        std::vector<std::string> values;
        for (const auto& call : fake->callsOf("setAudioBoost"))
            values.push_back(call.args.at(0));
        return values;
    }
    // The options the manager records with now, as opposed to the stored ones in AppProps.
    RecordingOptions& options() { return *SoundMgr::getInstance().getRecordingOptions(); }
    // One take of the fake's tone whose loudest sample the fake reports as peak.
    void takeWithPeak(int peak)
    {
        // Set before the click, so that the take has these values from its start.
        fake->setMaxAmplitude(peak);
        fake->setTakeSeconds(1.0);
        fake->setPositionMs(1000.0);
        SoundMgr& mgr = SoundMgr::getInstance();
        click("btnRec");
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrRecording::instance(); }));
        EXPECT_EQ(child<QPushButton>("btnRec")->text(), QStringLiteral("Stop recording"));
        EXPECT_TRUE(child("fVuMeter")->isVisible());
        // Read during the take, while the test's track is the manager's current one; afterwards
        // the user's track is back and the name could not be asked for.
        testFile = mgr.Sound()->getClassification()->FullName();
        click("btnRec");
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }));
    }

    QStringList errors;
    int ownLevels = 0;
    QString testFile;
    ISoundTrackPtr before;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake;
    // Turns null by itself when a closed window is deleted, which the closing case relies on.
    QPointer<TfoWizard> window;
};

} // namespace

// The test's take is long-term WMA with noise reduction, without automatic gain, started at once;
// those options live only as long as the take and never reach the user's stored settings, so a
// program that ends (is killed) during the test starts again with the user's.
TEST_F(TestRecordingTest, TheTestsOptionsHoldForItsTakeOnlyAndNeverReachTheSettings)
{
    // Checks the stored settings and the live options together, as either could be changed without
    // the other.
    const auto userOptionsEverywhere = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(AppProps::getRecordingMode(), int(rmWav));
        EXPECT_EQ(AppProps::getRecordingOptions(), 2) << "gain control alone, as the user has it";
        EXPECT_EQ(options().RecMode(), rmWav);
        EXPECT_FALSE(options().Denoise());
        EXPECT_TRUE(options().GainControl());
        EXPECT_FALSE(options().InstantRecording());
    };
    userOptionsEverywhere("the test step open");
    EXPECT_TRUE(boostsHanded().empty()) << "a take of the user's beside the open step keeps the user's boost";
    // Calls whatever callback is installed now: the count stays 0 while the step holds it, and the
    // same call after the step makes it 1.
    SoundMgr::getInstance().OnVolumeLevel()(nullptr, 100.0);
    EXPECT_EQ(ownLevels, 0) << "the levels go to the step's meter";

    SoundMgr& mgr = SoundMgr::getInstance();
    // Not takeWithPeak(), because the options have to be checked between the start and the stop.
    fake->setMaxAmplitude(6000);
    fake->setTakeSeconds(1.0);
    fake->setPositionMs(1000.0);
    click("btnRec");
    ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrRecording::instance(); }));
    EXPECT_EQ(boostsHanded(), std::vector<std::string> { "1" }) << "the test's take is measured at boost 1.0";
    EXPECT_EQ(options().RecMode(), rmWma) << "the take itself is the test's";
    EXPECT_TRUE(options().Denoise());
    EXPECT_FALSE(options().GainControl());
    EXPECT_TRUE(options().InstantRecording());
    EXPECT_EQ(AppProps::getRecordingMode(), int(rmWav)) << "what a start after a kill would read";
    EXPECT_EQ(AppProps::getRecordingOptions(), 2);
    click("btnRec");
    ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }));
    userOptionsEverywhere("after the take, the step still open");
    // The log was not cleared since the step opened: "1" came with the start of the take, "2" with
    // its end.
    EXPECT_EQ(boostsHanded(), (std::vector<std::string> { "1", "2" }))
        << "the user's boost again once the test's take has ended";

    // Cleared so that the list below holds only what leaving the step hands over.
    fake->clearCalls();
    click("btnCancel");
    EXPECT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepSelectOptions"));
    userOptionsEverywhere("after the step");
    EXPECT_EQ(AppProps::getAudioBoost(), 2.0);
    EXPECT_EQ(boostsHanded(), std::vector<std::string> { "2" })
        << "the next recording has the user's boost again";
    SoundMgr::getInstance().OnVolumeLevel()(nullptr, 100.0);
    EXPECT_EQ(ownLevels, 1);
    EXPECT_EQ(SoundMgr::getInstance().Sound(), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TestRecordingTest, AQuietTakeRecommendsABoostAndTheChosenOneStaysWithoutGainControl)
{
    // Leaves the step the set-up opened at boost 2.0 and opens it anew, so that it starts from a
    // stored boost of 1.0.
    click("btnCancel");
    AppProps::setAudioBoost(1.0);
    click("btnTestRecord");
    EXPECT_EQ(child<QLabel>("lblBoostFactor")->text(), QStringLiteral("(1.0)"));
    takeWithPeak(2000);
    auto* info = child<QLabel>("lblInfo");
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("The volume of your recording could be improved.")));
    EXPECT_TRUE(info->text().endsWith(QStringLiteral("to 3.3."))) << info->text().toStdString();
    EXPECT_TRUE(child("panBoost")->isVisible());
    EXPECT_FALSE(QFile::exists(testFile)) << "the test take is deleted";
    testing_support::saveGrab(*window, QStringLiteral("TestRecording_could_be_improved"));

    // Slider position 17 means boost 3.4 and is stored at once, before the step is left.
    child<QSlider>("fSlider")->setValue(17);
    EXPECT_EQ(AppProps::getAudioBoost(), 3.4);
    click("btnCancel");
    EXPECT_EQ(AppProps::getAudioBoost(), 3.4) << "the chosen boost is kept";
    // The user began with gain control on; choosing a boost turns it off for good, whereas the
    // first case, which chooses none, gets it back.
    EXPECT_FALSE(options().GainControl()) << "and used without automatic gain";
    EXPECT_EQ(SoundMgr::getInstance().Sound(), before);
}

TEST_F(TestRecordingTest, ALoudTakeIsASuccessAndASilentOneTooLow)
{
    takeWithPeak(6000);
    EXPECT_TRUE(child<QLabel>("lblInfo")->text().startsWith(QStringLiteral("Success: "))) << "6000 at 2.0";
    EXPECT_FALSE(child("panBoost")->isVisible());
    // A second take in the same open step: its verdict replaces the success shown before.
    takeWithPeak(300);
    EXPECT_TRUE(
        child<QLabel>("lblInfo")->text().startsWith(QStringLiteral("Microphone levels are too low.")));
    testing_support::saveGrab(*window, QStringLiteral("TestRecording_too_low"));
}

TEST_F(TestRecordingTest, AWindowClosedOverTheTestGivesTheUsersSettingsBackAsBackDoes)
{
    // take starts a recording and stopTake ends it before the window closes; true with false
    // therefore closes the window in mid-recording.
    const struct {
        const char* when;
        bool take;
        bool stopTake;
    } rows[] = {
        { "before a take", false, false },
        { "after a take", true, true },
        { "during a take", true, false },
    };
    SoundMgr& mgr = SoundMgr::getInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        // The set-up opened the window for the first row; each row closes its window, so the later
        // ones need a new one.
        if (!window)
            openTestStep();
        ASSERT_EQ(AppProps::getRecordingMode(), int(rmWav)) << "the test's options are never stored";
        if (row.take) {
            fake->setMaxAmplitude(2000);
            fake->setTakeSeconds(1.0);
            fake->setPositionMs(1000.0);
            click("btnRec");
            ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrRecording::instance(); }));
            if (row.stopTake) {
                click("btnRec");
                ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }));
            }
        }
        // Drops the boosts of the take itself, so that exactly one "2" must come from the closing,
        // in mid-take as well.
        fake->clearCalls();
        window->close();
        ASSERT_TRUE(processEventsUntil([&] {
            // Sends the deferred deletes by hand, so that the closed window really goes while the
            // test function still runs. The wait also covers a take that closing has to end.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window && mgr.State() == SoundMgrIdle::instance();
        }));
        EXPECT_EQ(AppProps::getRecordingMode(), int(rmWav));
        EXPECT_EQ(AppProps::getRecordingOptions(), 2) << "gain control alone, as the user had it";
        EXPECT_EQ(options().RecMode(), rmWav);
        EXPECT_TRUE(options().GainControl());
        EXPECT_EQ(boostsHanded(), std::vector<std::string> { "2" }) << "the user's boost again";
        // The counter runs on through the rows, so each row compares with its own starting count.
        const int levelsBefore = ownLevels;
        mgr.OnVolumeLevel()(nullptr, 100.0);
        EXPECT_EQ(ownLevels, levelsBefore + 1);
        EXPECT_EQ(mgr.Sound(), before);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
