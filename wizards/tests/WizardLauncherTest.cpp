// The programs' wizard service behind the main window's wizard actions and the playlist's e-mail
// starts: the window opens at the named step with the sounds and its owner, or beeps while this
// build has no such step.

#include "shell/tests/MainWindowFixture.h"
#include "wizards/tests/WizardFixture.h"

#include "photos/FotoPlayList2.h"
#include "shell/QtUserDialogs.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "wizards/ProgramServices.h"
#include "wizards/TfoWizard.h"
#include "wizards/WindowWizardLauncher.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace tellora;

namespace {

// The wizard windows open now.
std::vector<TfoWizard*> openWizards()
{
    std::vector<TfoWizard*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* wizard = qobject_cast<TfoWizard*>(w); wizard && wizard->isVisible())
            found.push_back(wizard);
    }
    return found;
}

void closeWizards()
{
    for (TfoWizard* wizard : openWizards())
        wizard->close();
    flushEvents();
}

struct Opener {
    const char* what;
    std::function<void(TfoMainSquare&)> run;
    TWizardProcess variant;
    const char* step;
    bool withSound;
};

} // namespace

class WizardLauncherTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WindowWizardLauncher::install();
    }
    void TearDown() override
    {
        closeWizards();
        MainWindowTest::TearDown();
    }

    std::vector<Opener> openers()
    {
        auto action
            = [](int number) { return [number](TfoMainSquare& w) { w.executeAction(number, false); }; };
        return {
            { "Options", action(ACTION_OPTIONS), wpMenu, "TStepSelectOptions", false },
            { "Edit sound", action(ACTION_EDIT_SOUND), wpDontCare, "TStepSoundEdit", true },
            { "Facebook", action(ACTION_FACEBOOK), wpFacebook, "TStepFacebookTitle", true },
            { "Export", action(ACTION_EXPORT), wpExport, "TStepSelectAnyAction", true },
            { "Cloud", action(ACTION_CLOUD), wpExport, "TStepSelectAnyAction", true },
            { "playlist, first e-mail",
                [](TfoMainSquare& w) {
                    AppProps::setEmailModeSelected(false);
                    AppProps::setUseWebmail(false);
                    w.getPlayList()->sendViaEmail();
                },
                wpDontCare, "TStepFirstTimeEmail", false },
            { "playlist, webmail",
                [](TfoMainSquare& w) {
                    AppProps::setUseWebmail(true);
                    AppProps::setEmailModeSelected(true);
                    w.getPlayList()->sendViaEmail();
                },
                wpDontCare, "TStepWebmail", true },
        };
    }
};

TEST_F(WizardLauncherTest, OpenersOpenTheirWizardOrBeepWhileItsStepIsNotBuilt)
{
    open();
    const ISoundTrackPtr selected = window->getSound();
    ASSERT_TRUE(selected);
    for (bool built : { false, true }) {
        QStringList steps;
        for (const Opener& o : openers())
            steps << QLatin1String(o.step);
        const QStringList later = stepsNotBuilt(steps);
        EXPECT_TRUE(later.isEmpty()) << "every opener's first step is built: "
                                     << later.join(',').toStdString();
        // The second round gives the steps of later parts of the suite a stand-in.
        std::unique_ptr<TestStepRows> rows = built ? std::make_unique<TestStepRows>(later) : nullptr;
        for (const Opener& o : openers()) {
            SCOPED_TRACE(std::string(o.what) + (built ? ", built" : ", not built"));
            const bool opens = WizardManager::isStepBuilt(QLatin1String(o.step));
            const int beeps = dialogs->beeps;
            o.run(*window);
            QCoreApplication::processEvents();
            const std::vector<TfoWizard*> wizards = openWizards();
            if (!opens) {
                EXPECT_EQ(dialogs->beeps, beeps + 1);
                EXPECT_TRUE(wizards.empty());
                continue;
            }
            EXPECT_EQ(dialogs->beeps, beeps);
            ASSERT_EQ(wizards.size(), 1u);
            TfoWizard* wizard = wizards.front();
            EXPECT_EQ(wizard->parentWidget(), window.get()) << "owned by the main window, also without owner";
            WizardManager* mgr = wizard->Manager();
            ASSERT_TRUE(mgr && mgr->Step());
            EXPECT_EQ(mgr->Step()->className(), QLatin1String(o.step));
            EXPECT_TRUE(mgr->Step()->isVisible());
            EXPECT_EQ(mgr->ProcessVariant(), o.variant);
            ASSERT_EQ(mgr->Sounds()->Count(), o.withSound ? 1 : 0);
            if (o.withSound) {
                EXPECT_EQ(mgr->Sounds()->getItem(0), selected);
            }
            if (QLatin1String(o.step) == QLatin1String("TStepSelectOptions"))
                saveGrab(*wizard, QStringLiteral("Wizard_options_from_main_window"));
            closeWizards();
        }
    }
}

TEST_F(WizardLauncherTest, AForwardedActionOfAWizardWithoutOwnerReachesTheHostWindow)
{
    open();
    AppProps::setEmailModeSelected(false);
    TestStepRows rows({ QStringLiteral("TStepFirstTimeEmail") });
    window->getPlayList()->sendViaEmail();
    const std::vector<TfoWizard*> wizards = openWizards();
    ASSERT_EQ(wizards.size(), 1u);
    // Action 7 run on the host opens the options wizard beside the first one.
    wizards.front()->forwardAction(ACTION_OPTIONS);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(openWizards().size(), 2u);
}

// The Options tile opens one options wizard: a second click brings the open one to the front, so
// no second recording test can take over (and later give back) the first one's settings.
TEST_F(WizardLauncherTest, ASecondOptionsClickBringsTheOpenWizardToTheFront)
{
    open();
    window->executeAction(ACTION_OPTIONS, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(openWizards().size(), 1u);
    TfoWizard* first = openWizards().front();
    window->executeAction(ACTION_OPTIONS, false);
    window->executeAction(ACTION_OPTIONS, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(openWizards().size(), 1u);
    EXPECT_EQ(openWizards().front(), first);
    EXPECT_EQ(dialogs->beeps, 0);
    closeWizards();
    window->executeAction(ACTION_OPTIONS, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(openWizards().size(), 1u) << "once closed, the tile opens a new one";
}

// The microphone test records through the manager the main window plays and records with. Its take
// is not the user's: while it runs, the main window's transport is locked, so that neither its
// buttons nor its keys stop, pause or replace the test's take (nor play into it), and it is free
// again once the test's take has ended.
TEST_F(WizardLauncherTest, TheMainWindowsTransportIsLockedWhileTheMicrophoneTestRecords)
{
    open();
    window->executeAction(ACTION_OPTIONS, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(openWizards().size(), 1u);
    TfoWizard* wizard = openWizards().front();
    auto button = [&](const char* name) { return wizard->findChild<QPushButton*>(QLatin1String(name)); };
    QTest::mouseClick(button("btnTestRecord"), Qt::LeftButton);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepTestRecording"));

    fake()->setMaxAmplitude(6000);
    fake()->setTakeSeconds(1.0);
    fake()->setPositionMs(1000.0);
    QTest::mouseClick(button("btnRec"), Qt::LeftButton);
    ASSERT_TRUE(waitForState(SoundMgrRecording::instance()));
    const ISoundTrackPtr testTake = manager().Sound();
    ASSERT_TRUE(testTake);
    TfrSoundRecMain* transport = window->transportFrame();
    QCoreApplication::processEvents();
    saveGrab(*window, QStringLiteral("MainWindow_during_microphone_test"));
    for (QToolButton* b : { transport->btnRecord, transport->btnPauseRec, transport->btnStop,
             transport->btnPlay, transport->btnPausePlay }) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_FALSE(transport->lblStop->isEnabled());
    EXPECT_FALSE(transport->lblRec->isEnabled());

    const struct {
        const char* what;
        int action;
    } rows[] = {
        { "Stop", ACTION_STOP },
        { "Pause", ACTION_PAUSE },
        { "Play", ACTION_PLAY },
        { "Record", ACTION_RECORD },
        { "Record appending", ACTION_RECORD_APPEND },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // As its button or key runs it: posted to the window.
        window->executeAction(row.action, true);
        flushEvents();
        EXPECT_EQ(manager().State(), SoundMgrRecording::instance()) << "the test's take runs on";
        EXPECT_EQ(manager().Sound(), testTake);
    }
    QTest::mouseClick(transport->btnPauseRec, Qt::LeftButton);
    QTest::mouseClick(transport->btnStop, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(manager().State(), SoundMgrRecording::instance()) << "a click on a locked button";

    QTest::mouseClick(button("btnRec"), Qt::LeftButton);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(transport->btnRecord->isEnabled()) << "the window records again";
    EXPECT_TRUE(transport->btnRecord->isVisible());
    QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(manager().Sound(), window->getSound()) << "the window's sound is current again";
    EXPECT_TRUE(transport->btnPlay->isEnabled());
    EXPECT_TRUE(transport->btnRecord->isEnabled());
    window->executeAction(ACTION_RECORD, false);
    ASSERT_TRUE(testing_support::processEventsUntil([] {
        return manager().State() == SoundMgrPausingRecord::instance()
            || manager().State() == SoundMgrRecording::instance();
    }));
    EXPECT_TRUE(transport->btnStop->isEnabled()) << "the window's own take is its to stop";
    EXPECT_TRUE(transport->btnPauseRec->isEnabled());
    window->executeAction(ACTION_STOP, false);
    EXPECT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Every road out of the microphone test (Back, Escape, Done where the page is opened outside the
// options menu, a close of the wizard window, the wizard's end) stops the test's own take and
// nothing else. A take the user records in the main window, begun before the page opened or while
// it was open, records on and stays the window's sound; the test's own take ends and the sound
// selected before it is current again. The page has no Next.
TEST_F(WizardLauncherTest, LeavingTheMicrophoneTestEndsOnlyTheTestsOwnTake)
{
    open();
    const auto clickBack = [](TfoWizard& w) {
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    };
    const struct {
        const char* what;
        TWizardProcess variant;
        std::function<void(TfoWizard&)> leave;
    } roads[] = {
        { "Back", wpMenu, clickBack },
        { "Escape", wpMenu, [](TfoWizard& w) { QTest::keyClick(&w, Qt::Key_Escape); } },
        { "Done", wpDontCare, clickBack },
        { "the wizard window closed", wpMenu, [](TfoWizard& w) { w.close(); } },
        { "the wizard destroyed", wpMenu, [](TfoWizard& w) { delete &w; } },
    };
    enum class Take { UserBeforeThePage, UserOnThePage, TheTests };
    const struct {
        const char* what;
        Take take;
    } takes[] = {
        { "the user's take begun before the page", Take::UserBeforeThePage },
        { "the user's take begun on the page", Take::UserOnThePage },
        { "the test's own take", Take::TheTests },
    };
    for (const auto& road : roads) {
        for (const auto& t : takes) {
            SCOPED_TRACE(std::string(road.what) + ", " + t.what);
            fake()->setMaxAmplitude(6000);
            fake()->setTakeSeconds(1.0);
            fake()->setPositionMs(1000.0);
            const ISoundTrackPtr selectedBefore = window->getSound();
            if (t.take == Take::UserBeforeThePage)
                recordThroughWindow(true);
            if (road.variant == wpMenu) {
                window->executeAction(ACTION_OPTIONS, false);
                QCoreApplication::processEvents();
                ASSERT_EQ(openWizards().size(), 1u);
                QTest::mouseClick(
                    openWizards().front()->findChild<QPushButton*>(QStringLiteral("btnTestRecord")),
                    Qt::LeftButton);
            } else {
                WizardLauncher::instance()->startWizard(
                    { window.get(), wpDontCare, "TStepTestRecording", {} });
            }
            ASSERT_EQ(openWizards().size(), 1u);
            QPointer<TfoWizard> wizard = openWizards().front();
            ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepTestRecording"));
            EXPECT_FALSE(wizard->findChild<QPushButton*>(QStringLiteral("btnOk"))->isVisible());
            if (t.take == Take::UserOnThePage)
                recordThroughWindow(true);
            if (t.take == Take::TheTests) {
                QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnRec")), Qt::LeftButton);
                ASSERT_TRUE(waitForState(SoundMgrRecording::instance()));
                ASSERT_TRUE(manager().testTakeRunning());
            }
            const ISoundTrackPtr running = manager().Sound();
            ASSERT_TRUE(running);
            if (t.take != Take::TheTests) {
                // The test's own button neither stops nor measures the user's take.
                QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnRec")), Qt::LeftButton);
                flushEvents();
                EXPECT_EQ(manager().State(), SoundMgrRecording::instance());
                EXPECT_TRUE(wizard->findChild<QLabel*>(QStringLiteral("lblInfo"))->text().isEmpty());
            }
            if (t.take == Take::UserOnThePage && road.variant == wpDontCare) {
                saveGrab(*window, QStringLiteral("MainWindow_take_beside_microphone_test"));
                saveGrab(*wizard, QStringLiteral("Wizard_microphone_test_beside_users_take"));
            }

            road.leave(*wizard);
            flushEvents();
            if (t.take == Take::TheTests) {
                ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
                EXPECT_EQ(manager().Sound(), selectedBefore) << "the sound selected before the test's take";
                EXPECT_EQ(window->getSound(), selectedBefore);
            } else {
                EXPECT_EQ(manager().State(), SoundMgrRecording::instance()) << "the user's take records on";
                EXPECT_EQ(manager().Sound(), running) << "and stays the current sound";
                EXPECT_EQ(window->getSound(), running);
                window->executeAction(ACTION_STOP, false);
                ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
                EXPECT_EQ(manager().Sound(), running);
                EXPECT_FALSE(running->isEmpty());
                EXPECT_TRUE(running->getClassification()->Exists()) << "the user's take is kept";
            }
            closeWizards();
        }
    }
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Send > Email before the user said how they mail: the first-use question. Cancel stores nothing;
// Continue with webmail stores the choice and the e-mail action runs again, now into the webmail
// step with the selected recording.
TEST_F(WizardLauncherTest, TheFirstEmailAsksOnceAndSendsAgainTheChosenWay)
{
    open();
    AppProps::setEmailModeSelected(false);
    AppProps::setUseWebmail(false);
    const QString root = AppProps::rootKey();
    const QString paths = AppProps::subKey(QStringLiteral("Paths"));
    const auto firstTimeStep = [] {
        const std::vector<TfoWizard*> wizards = openWizards();
        return wizards.size() == 1 ? wizards.front() : nullptr;
    };

    window->executeAction(ACTION_EMAIL, false);
    TfoWizard* wizard = firstTimeStep();
    ASSERT_TRUE(wizard);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepFirstTimeEmail"));
    EXPECT_EQ(wizard->Manager()->Step()->title(), QStringLiteral("Send your first email message"));
    EXPECT_TRUE(wizard->findChild<QRadioButton*>(QStringLiteral("rbMailProgram"))->isChecked());
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    flushEvents();
    EXPECT_TRUE(openWizards().empty());
    EXPECT_TRUE(AppProps::getStringProperty(root, QStringLiteral("Webmail")).isEmpty());
    EXPECT_EQ(AppProps::getIntegerProperty(paths, QStringLiteral("EmailModelSelected"), 0), 0);

    window->executeAction(ACTION_EMAIL, false);
    wizard = firstTimeStep();
    ASSERT_TRUE(wizard);
    // The sentence beside the button chooses it too.
    auto* label = wizard->findChild<QLabel*>(QStringLiteral("lblWebmail"));
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(wizard->findChild<QRadioButton*>(QStringLiteral("rbWebmail"))->isChecked());
    saveGrab(*wizard, QStringLiteral("Email_first_time"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    flushEvents();

    EXPECT_EQ(AppProps::getStringProperty(root, QStringLiteral("Webmail")), QStringLiteral("true"));
    EXPECT_EQ(AppProps::getIntegerProperty(paths, QStringLiteral("EmailModelSelected"), 0), 1);
    const std::vector<TfoWizard*> now = openWizards();
    ASSERT_EQ(now.size(), 1u) << "the question closed, the webmail step opened";
    ASSERT_EQ(now.front()->Manager()->Step()->className(), QStringLiteral("TStepWebmail"));
    auto* files = now.front()->findChild<QListWidget*>(QStringLiteral("lbFiles"));
    ASSERT_TRUE(files && files->count() == 1);
    EXPECT_EQ(files->item(0)->text(), window->getSound()->getClassification()->Name());
    saveGrab(*now.front(), QStringLiteral("Email_webmail_from_main_window"));
}

// The real main window on a virtual X screen (ctest label x11): the options wizard from the top
// menu changes the voice-message folder.
// What every program installs at start-up, so that the shared code finds its services in each
// of them: the Qt dialogs, the wizard windows and the movie builder of photo shows (a show's
// Flash export in the main program failed for want of it).
TEST(ProgramServices, EveryProgramCanOpenWizardsAndMakeMovies)
{
    FotoPlayList2::setFlashStarter({});
    installProgramServices();
    EXPECT_TRUE(std::dynamic_pointer_cast<QtUserDialogs>(UserDialogs::instance()));
    EXPECT_TRUE(std::dynamic_pointer_cast<WindowWizardLauncher>(WizardLauncher::instance()));
    EXPECT_TRUE(FotoPlayList2::canMakeFlash());
    removeProgramServices();
    EXPECT_FALSE(FotoPlayList2::canMakeFlash());
    EXPECT_FALSE(std::dynamic_pointer_cast<WindowWizardLauncher>(WizardLauncher::instance()));
}

class OptionsOnX11 : public WizardLauncherTest { };

TEST_F(OptionsOnX11, PathsFromTheTopMenuStoreTheNewVoiceFolder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server (ctest label x11)";
    }
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
    window->resize(942, 500);
    QCoreApplication::processEvents();
    QToolButton* options = window->topMenu()->trackedButton(ACTION_OPTIONS);
    ASSERT_TRUE(options && options->isVisible());
    QTest::mouseClick(options, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(openWizards().size(), 1u);
    TfoWizard* wizard = openWizards().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard, 5000));
    EXPECT_TRUE(wizard->screen()->availableGeometry().contains(wizard->frameGeometry()))
        << "centred on the main window, within the screen";
    auto button = [&](const char* name) { return wizard->findChild<QPushButton*>(QLatin1String(name)); };

    QTest::mouseClick(button("btnPaths"), Qt::LeftButton);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepPaths"));
    const QString chosen = dir + QStringLiteral("/other voices");
    QDir().mkpath(chosen);
    dialogs->directoryAnswers.push_back(chosen);
    QTest::mouseClick(button("btnNotes"), Qt::LeftButton);
    QTest::qWait(50);
    testing_support::saveScreenshot(
        wizard->screen()->grabWindow(0).toImage(), QStringLiteral("Wizard_x11_paths_changed"));
    QTest::mouseClick(button("btnOk"), Qt::LeftButton);
    QTest::qWait(50);

    QFile hive(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brellion/user.reg"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(hive.readAll()).contains(chosen));
    EXPECT_EQ(AppProps::getMurmexNotesDirectory()->FullName(), chosen);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepSelectOptions"));
    EXPECT_TRUE(button("btnPaths")->isVisible()) << "the menu shows again";
    testing_support::saveScreenshot(
        wizard->screen()->grabWindow(0).toImage(), QStringLiteral("Wizard_x11_menu_again"));
}
