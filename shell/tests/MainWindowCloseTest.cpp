#include "MainWindowFixture.h"

#include "sounds/SoundMgrState.h"
#include "testing/EventLoopWait.h"

#include <QTest>
#include <functional>

using namespace tellora;
using testing_support::processEventsUntil;

// The main window closed while the sound manager is busy: the window stays, what runs ends as
// Stop ends it (a take is stopped, converted and stored), and once the manager is idle the window
// closes by itself. The real program then ends (MainWindowX11 and ProgramEndX11 see that).
TEST_F(MainWindowTest, ClosingWhileBusyEndsWhatRunsAsStopDoesAndThenCloses)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        bool instantRecording;
        // Brings the manager into the state the close finds, through the window.
        std::function<void()> reach;
        SoundMgrState* state;
        bool takes; // a take runs and must end stored
    };
    const auto record = [this] { window->executeAction(ACTION_RECORD, false); };
    const Case cases[] = {
        { "recording", rmWma, true, [this] { recordThroughWindow(true); }, SoundMgrRecording::instance(),
            true },
        { "paused take", rmWma, false, [this] { recordThroughWindow(); }, SoundMgrPausingRecord::instance(),
            true },
        // Before the component has reported: nothing to stop yet, the take is stopped once it
        // records.
        { "take still prepared", rmWma, true, record, SoundMgrInitializingRecord::instance(), true },
        { "take reviewed", rmWav, false,
            [this] {
                recordThroughWindow(true);
                window->executeAction(ACTION_PAUSE, false);
                ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
                window->executeAction(ACTION_PLAY, false);
            },
            SoundMgrRecorderPlayback::instance(), true },
        // Stopped by the user: the component has written the take, its conversion into the stored
        // file has not ended yet.
        { "take converted", rmWav, true,
            [this] {
                recordThroughWindow(true);
                window->executeAction(ACTION_STOP, false);
            },
            SoundMgrStoppingrecord::instance(), true },
        { "playing", rmWma, true,
            [this] {
                window->getPlayList()->first();
                window->executeAction(ACTION_PLAY, false);
                ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
            },
            SoundMgrPlaying::instance(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().getRecordingOptions()->setRecMode(c.mode);
        manager().getRecordingOptions()->setInstantRecording(c.instantRecording);
        open();
        QApplication::setActiveWindow(window.get());
        fake()->setTakeSeconds(2.0);
        fake()->setPositionMs(2000);
        fake()->clearCalls();
        ASSERT_NO_FATAL_FAILURE(c.reach());
        ASSERT_EQ(manager().State(), c.state) << manager().State()->className();
        const ISoundTrackPtr sound = manager().Sound();
        ASSERT_TRUE(sound);

        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        saveGrab(
            *window, QStringLiteral("MainWindowClose_%1").arg(QString::fromLatin1(c.what).replace(' ', '_')));
        // Closing again while it ends changes nothing more.
        EXPECT_FALSE(window->close());
        bool hiddenBeforeIdle = false;
        ASSERT_TRUE(processEventsUntil([&] {
            hiddenBeforeIdle = hiddenBeforeIdle || (!window->isVisible() && !manager().State()->isIdle());
            return !window->isVisible();
        })) << "still open in "
            << manager().State()->className();
        EXPECT_FALSE(hiddenBeforeIdle);
        EXPECT_TRUE(manager().State()->isIdle());
        if (c.takes) {
            EXPECT_EQ(fake()->callsOf("stop").size(), 1u);
            const IFileInfoPtr stored = sound->getClassification();
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->Exists()) << stored->FullName().toStdString();
            EXPECT_GT(stored->Length(), 44);
            EXPECT_TRUE(stored->FullName().startsWith(voice)) << stored->FullName().toStdString();
        }
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        window.reset();
    }
}

TEST_F(MainWindowTest, ClosingWhileIdleClosesAtOnce)
{
    open();
    ASSERT_TRUE(manager().State()->isIdle());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(fake()->callsOf("stop").empty());
}

// A take that recorded nothing (it waited paused, and nobody resumed it) leaves no file. When the
// user's Stop ends it, the user hears why no recording came of it, once; a close of the window
// that ends it tells nothing, since the window is going.
TEST_F(MainWindowTest, AStopOnATakeThatRecordedNothingSaysSoAndAClosingWindowDoesNot)
{
    struct Case {
        const char* what;
        std::function<void()> end;
        bool told;
    };
    const Case cases[] = {
        { "the Stop button", [this] { QTest::mouseClick(window->transportFrame()->btnStop, Qt::LeftButton); },
            true },
        { "the Stop key", [this] { window->executeAction(ACTION_STOP, true); }, true },
        { "the window closed", [this] { window->close(); }, false },
    };
    manager().getRecordingOptions()->setInstantRecording(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        QApplication::setActiveWindow(window.get());
        fake()->setTakeSeconds(0.0);
        recordThroughWindow();
        ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
        const ISoundTrackPtr take = manager().Sound();
        ASSERT_TRUE(take);
        reports.clear();

        c.end();
        ASSERT_TRUE(processEventsUntil([&] { return manager().State()->isIdle(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(take->getClassification()->Exists()) << "no file comes of it";
        if (c.told) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_TRUE(reports[0].text.startsWith(QStringLiteral("Nothing was recorded")))
                << reports[0].text.toStdString();
            EXPECT_EQ(reports[0].level, 0) << "an information, not an error";
            saveGrab(*window, QStringLiteral("MainWindow_after_empty_take"));
        } else {
            EXPECT_TRUE(processEventsUntil([&] { return !window->isVisible(); }));
            EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        }
        window.reset();
    }
}
