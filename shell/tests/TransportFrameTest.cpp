/*
 * Checks the main window's transport frame and recording display: where the buttons sit, what they
 * show in each manager state, how titles are shown, edited and stored, and when seeking takes
 * effect. Apart from the plain arithmetic test, each test opens the fixture's window, drives it by
 * state objects, resizes, mouse and key input or window actions, and reads the widgets back. State
 * changes and messages may arrive through the event loop, so the tests wait for a state or process
 * events before they check. The fixture's fake logs the calls it receives, and its position and
 * end of playback are set by hand.
 */
#include "shell/tests/MainWindowFixture.h"

#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/TGlob.h"
#include "common/WindowMessageEvent.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// Counts the title-saved messages that reach a window.
class MessageCounter : public QObject {
public:
    // Installed on the window with installEventFilter, so it sees events before the window does
    // and can count them without changing the window's class.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (static_cast<int>(e->type()) == WM_REFRESH_SELECTED_SOUND)
            ++refreshes;
        // False lets the event travel on to the window; true would swallow it, and the window
        // would miss the refresh being counted.
        return false;
    }
    // Runs on from the moment the filter is installed and is never reset, so a later check for 1
    // also proves that no second message came.
    int refreshes = 0;
};

} // namespace

TEST(TransportArithmetic, RewindAndLayouts)
{
    // Each pair is a start and the expected result: ten seconds back, but not below zero. 25.0
    // gives 15.0, 7.5 stops at 0.0, 10.0 lands exactly on the limit, and 10.5 leaves 0.5.
    const std::pair<double, double> rewinds[]
        = { { 7.5, 0.0 }, { 25.0, 15.0 }, { 10.0, 0.0 }, { 10.5, 0.5 } };
    for (auto [from, to] : rewinds)
        EXPECT_DOUBLE_EQ(rewoundPosition(from), to) << from;
    // In the two-row layout the buttons stand 70 pixels apart: 211, 281, 351.
    const TransportLayout two = transportLayoutFor(true);
    EXPECT_EQ(two.play, QPoint(211, 3));
    EXPECT_EQ(two.stop, QPoint(281, 3));
    EXPECT_EQ(two.record, QPoint(351, 3));
    EXPECT_EQ(two.lblPlay, QPoint(194, 44));
    EXPECT_EQ(two.height, 190);
    // In the single row, play and record are 140 pixels apart, which is two steps of 70 as in the
    // other layout.
    const TransportLayout one = transportLayoutFor(false);
    EXPECT_EQ(one.play, QPoint(600, 6));
    EXPECT_EQ(one.record, QPoint(740, 6));
    EXPECT_EQ(one.height, 63);
}

// Hands each state object straight to updateButtons, so the frame can be checked in all five
// states without recording or playing anything.
TEST_F(MainWindowTest, TransportButtonsAndCaptionsFollowTheState)
{
    open();
    TfrSoundRecMain& f = *window->transportFrame();
    struct Case {
        const char* what;
        SoundMgrState* state;
        // One flag serves both buttons of a pair: where playShown is true btnPlay must show and
        // btnPausePlay must be hidden, and the other way round. The same holds for recordShown
        // with btnRecord and btnPauseRec.
        bool playShown, playEnabled, stopEnabled, recordShown, recordEnabled, rewindShown;
        const char* lblPlay;
        const char* lblRec;
    };
    const Case cases[] = {
        { "idle", SoundMgrIdle::instance(), true, true, false, true, true, false, "Play", "Record" },
        { "recording", SoundMgrRecording::instance(), true, false, true, false, false, false, "Play",
            "Pause" },
        { "paused take", SoundMgrPausingRecord::instance(), true, false, true, false, false, true, "Play",
            "Resume" },
        { "playing", SoundMgrPlaying::instance(), false, false, true, true, false, false, "Pause", "Record" },
        { "paused playback", SoundMgrPausingPlay::instance(), false, false, true, true, false, false,
            "Resume", "Record" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.updateButtons(c.state);
        // isHidden reports the widget's own hidden flag, so the result does not depend on whether
        // the window around it is on screen.
        EXPECT_EQ(!f.btnPlay->isHidden(), c.playShown);
        EXPECT_EQ(f.btnPausePlay->isHidden(), c.playShown);
        EXPECT_EQ(f.btnPlay->isEnabled(), c.playEnabled);
        EXPECT_EQ(f.btnStop->isEnabled(), c.stopEnabled);
        EXPECT_EQ(!f.btnRecord->isHidden(), c.recordShown);
        EXPECT_EQ(f.btnPauseRec->isHidden(), c.recordShown);
        EXPECT_EQ(f.btnRecord->isEnabled(), c.recordEnabled);
        EXPECT_EQ(!f.btnRewind->isHidden(), c.rewindShown);
        EXPECT_EQ(f.lblPlay->text(), QString::fromLatin1(c.lblPlay));
        EXPECT_EQ(f.lblRec->text(), QString::fromLatin1(c.lblRec));
        saveGrab(f, QStringLiteral("Transport_%1").arg(QString::fromLatin1(c.what).replace(' ', '_')));
    }
    // The loop ends with the buttons of a paused playback, which the manager is not in; this
    // brings them back in line with its real state.
    f.updateButtons(manager().State());
}

// Tests the two neighbouring widths around the switch: 801 still gives one row, 800 already gives
// two.
TEST_F(MainWindowTest, TheFrameSwitchesItsLayoutAtEightHundredPixels)
{
    open();
    TfrSoundRecMain& f = *window->transportFrame();
    window->resize(801, 400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.TwoRowMode());
    EXPECT_EQ(f.height(), 63);
    EXPECT_EQ(f.btnPlay->pos(), QPoint(600, 6));
    EXPECT_EQ(f.y() + f.height(), window->strip()->y()) << "the frame sits on the strip";
    saveGrab(*window, QStringLiteral("MainWindow_one_row"));
    window->resize(800, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.TwoRowMode());
    EXPECT_EQ(f.height(), 190);
    EXPECT_EQ(f.btnPlay->pos(), QPoint(211, 3));
    // The bar's top stays 60 pixels above the frame's bottom edge, so with a height of 190 it lies
    // at 130.
    EXPECT_EQ(f.progressBar()->y(), 190 - 60) << "the seek bar keeps its distance to the bottom";
}

TEST_F(MainWindowTest, TitleTexts)
{
    open();
    TfrSoundRecMain& f = *window->transportFrame();
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("(untitled)")) << "a WAV without tags";
    EXPECT_FALSE(f.lblPosition->isHidden());
    // A null sound is valid input here and differs from a sound without a title: the text changes,
    // and the position and the pencil disappear.
    f.showTitle(nullptr, 0);
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("(nothing selected)"));
    EXPECT_TRUE(f.lblPosition->isHidden());
    EXPECT_TRUE(f.imgEdit->isHidden());
    saveGrab(f, QStringLiteral("Transport_nothing_selected"));
    window->getPlayList()->next();
    EXPECT_FALSE(f.lblPosition->isHidden()) << "the next shown sound brings the position back";
    // A show state of 3 must be refused with an exception whose text carries the value. FAIL is
    // reached only if the call returns normally.
    try {
        f.showTitle(window->getSound(), 3);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid show state: 3(273576)"));
    }
}

// A long title ends in an ellipsis before the time, at every width of the window, and its tooltip
// holds all of it; so does a long speaker.
TEST_F(MainWindowTest, ALongTitleEndsBeforeTheTime)
{
    open();
    TfrSoundRecMain& f = *window->transportFrame();
    // 18 characters eight times make 144, and trimming the last blank leaves 143. The tooltip is
    // later compared with exactly this text.
    const QString longTitle = QStringLiteral("A very long title ").repeated(8).trimmed();
    const ISoundTrackPtr sound = window->getSound();
    ASSERT_TRUE(sound);
    sound->setTitle(longTitle);
    sound->setAuthor(QStringLiteral("Speaker ").repeated(12).trimmed());
    // 640 lies in the two-row range, 870 and 1280 in the one-row range, so both layouts have to
    // shorten the title.
    for (const int width : { 640, 870, 1280 }) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        QCoreApplication::processEvents();
        f.showTitle(sound, 0);
        const QFontMetrics time = f.lblPosition->fontMetrics();
        // Works out where the time text begins, taking it as aligned to the label's right edge.
        // QRect::right() is one pixel short of that edge, hence the + 1: a label at 500 with a
        // width of 100 gives 599 + 1 = 600, and a text 70 wide then starts at 530. The wider of
        // the current text and the zero time counts, so a short text cannot make the limit too
        // generous.
        const int timeLeft = f.lblPosition->geometry().right() + 1
            - std::max(time.horizontalAdvance(f.lblPosition->text()),
                time.horizontalAdvance(QStringLiteral("00:00/00:00")));
        EXPECT_LE(f.lblTitle->geometry().right(), timeLeft) << "the title runs over the time";
        EXPECT_LE(f.imgEdit->geometry().right(), timeLeft) << "the pencil lies over the time";
        EXPECT_LE(f.lblSpeaker->geometry().right(), f.width());
        EXPECT_TRUE(f.lblTitle->text().endsWith(QChar(0x2026))) << f.lblTitle->text().toStdString();
        EXPECT_EQ(f.lblTitle->toolTip(), longTitle);
        saveGrab(f, QStringLiteral("Transport_long_title_%1").arg(width));
    }
}

TEST_F(MainWindowTest, SeekingMovesTheManagerOnlyWhereTheStateAllowsIt)
{
    open();
    window->getPlayList()->last(); // c.wav, 30 s
    TfrSoundRecMain& f = *window->transportFrame();
    ASSERT_EQ(manager().State(), SoundMgrIdle::instance());
    // Drops the calls made while opening and selecting, so that the search below sees only what
    // the seek causes.
    fake()->clearCalls();
    f.seekTo(12.0);
    // Idle allows seeking: the sound plays from there.
    bool movedTo12 = false;
    // 12 seconds are 120000000 in units of 100 nanoseconds. Every argument of every call is
    // searched, so the test does not depend on which call carries the position.
    for (const auto& call : fake()->calls())
        for (const std::string& arg : call.args)
            movedTo12 = movedTo12 || arg == "120000000";
    EXPECT_TRUE(movedTo12);
    // The seek started playback, and the take below has to begin from idle.
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    ASSERT_NO_FATAL_FAILURE(recordThroughWindow(true));
    ASSERT_FALSE(manager().State()->getEnabled() & sbSeek);
    // Puts the take at 4 seconds, away from the target of 1.0, so that a seek that did go through
    // would show as a changed position.
    fake()->setPositionMs(4000);
    const double before = manager().getPosition();
    fake()->clearCalls();
    f.seekTo(1.0);
    EXPECT_DOUBLE_EQ(manager().getPosition(), before);
    EXPECT_TRUE(fake()->callsOf("continueRecordingAt").empty());
    EXPECT_TRUE(fake()->callsOf("setPlaybackPosition").empty());
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
}

TEST_F(MainWindowTest, EnterInTheTitleWritesTheFileWhileIdleAndOnlyWarnsWhilePlaying)
{
    open();
    MessageCounter counter;
    window->installEventFilter(&counter);
    TfrSoundRecMain& f = *window->transportFrame();
    // The name before the edit, kept to prove further down that saving the title renamed the file.
    const QString path = window->getSound()->getClassification()->FullName();

    QTest::mouseClick(f.lblTitle, Qt::LeftButton);
    ASSERT_FALSE(f.edTitle->isHidden());
    f.edTitle->setText(QStringLiteral("Greetings"));
    EXPECT_TRUE(f.saveTitle->isVisible()) << "the save button shows after a change";
    saveGrab(f, QStringLiteral("Transport_editing_title"));
    QTest::keyClick(f.edTitle, Qt::Key_Return);
    // The refresh message comes through the event loop; the label and the stored file are checked
    // only once it has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return counter.refreshes == 1; }));
    EXPECT_TRUE(f.edTitle->isHidden()) << "back to show mode";
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("Greetings"));
    saveGrab(f, QStringLiteral("Transport_titled"));
    // A fresh read of the stored file gives the title back (it may have been renamed after it).
    const QString stored = window->getSound()->getClassification()->FullName();
    // Builds a second track object from the file, because the window's own sound would return the
    // title from memory even if nothing had been written.
    ISoundTrackPtr fresh = SoundTrackFactory::byName(QStringLiteral("DirectorySoundTrackFactory"))
                               ->newSoundTrack(TGlob {}, FileInfo::create(stored), nullptr);
    fresh->getImplementation()->loadHeaderInfo();
    EXPECT_EQ(fresh->getTitle(), QStringLiteral("Greetings")) << stored.toStdString();
    // The file was renamed after its new title, and the window's caption names it so.
    EXPECT_NE(stored, path);
    const QString caption = QStringLiteral("Zav Voice Recorder - ") + QFileInfo(stored).fileName();
    EXPECT_TRUE(processEventsUntil([&] { return window->windowTitle() == caption; }, 2000))
        << window->windowTitle().toStdString();

    // While playing: the text stays in memory, the file is not touched, a warning shows.
    const QByteArray bytes = contentOf(QFileInfo(stored).fileName().prepend("voice/"));
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    // Empties the list so that the one report expected below can only come from this edit.
    reports.clear();
    QTest::mouseClick(f.lblTitle, Qt::LeftButton);
    f.edTitle->setText(QStringLiteral("Other"));
    QTest::keyClick(f.edTitle, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text,
        QStringLiteral("Audio file is in use. Please stop playback or recording and try again"));
    EXPECT_EQ(reports[0].level, 1);
    EXPECT_EQ(manager().Sound()->getTitle(), QStringLiteral("Other"));
    EXPECT_EQ(contentOf(QFileInfo(stored).fileName().prepend("voice/")), bytes);
    // Still the one message from the first save: a title that only reached memory must not
    // announce a refresh.
    EXPECT_EQ(counter.refreshes, 1);
    window->executeAction(ACTION_STOP, false);
    waitForState(SoundMgrIdle::instance());
}

TEST_F(MainWindowTest, TheRecordingDisplayShowsOnlyDuringATake)
{
    open();
    RecordingStateDisplay& d = *window->recordingDisplay();
    EXPECT_TRUE(d.LedRed()->isHidden());
    EXPECT_TRUE(d.stateText()->isHidden());
    // Playback comes first, to show that the display reacts to a take and not to just any activity
    // of the manager.
    window->getPlayList()->last();
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    EXPECT_TRUE(d.stateText()->isHidden()) << "playing";
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    ASSERT_NO_FATAL_FAILURE(recordThroughWindow(true));
    EXPECT_FALSE(d.LedRed()->isHidden());
    EXPECT_TRUE(d.LedGray()->isHidden());
    EXPECT_FALSE(d.meter()->isHidden());
    EXPECT_FALSE(d.stateText()->isHidden());
    // Feeds a level in by hand just before the screenshot; no expectation depends on it.
    window->onVolumeLevel(nullptr, 20000);
    saveGrab(*window, QStringLiteral("MainWindow_recording_display"));
    window->executeAction(ACTION_PAUSE, false);
    ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    // Pausing swaps the two lights: red stands for a running take, gray for a paused one.
    EXPECT_TRUE(d.LedRed()->isHidden());
    EXPECT_FALSE(d.LedGray()->isHidden());
    saveGrab(*window, QStringLiteral("MainWindow_paused_take"));
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(d.LedGray()->isHidden());
    EXPECT_TRUE(d.stateText()->isHidden());
}

// A take of a sound of its own, as the options' recording test makes one, ends with that sound
// deleted and the previous one current again, with no take between: the header follows the
// manager's current sound, not only its takes.
TEST_F(MainWindowTest, TheHeaderFollowsTheCurrentSoundAfterATestTake)
{
    open();
    TfrSoundRecMain& f = *window->transportFrame();
    MessageCounter counter;
    window->installEventFilter(&counter);
    // Gives the first sound a title of its own. Without it, that sound and the test take would
    // both read "(untitled)", and the checks below could not tell them apart.
    QTest::mouseClick(f.lblTitle, Qt::LeftButton);
    f.edTitle->setText(QStringLiteral("Greetings"));
    QTest::keyClick(f.edTitle, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return counter.refreshes == 1; }));
    ASSERT_EQ(f.lblTitle->text(), QStringLiteral("Greetings"));

    // Holds on to the sound so that it can be made current again after the test take has been
    // deleted.
    const ISoundTrackPtr previous = manager().Sound();
    ASSERT_TRUE(previous);
    const IFileInfoPtr file = SystemInfo::getWorkingDir(QStringLiteral("Tellora/Wav"))
                                  ->uniqueFileName(QStringLiteral("rectest"), QStringLiteral(".wma"));
    const ISoundTrackPtr test = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                                    ->newSoundTrackForRecording(TGlob {}, file, nullptr);
    // Goes to the manager directly instead of through a window action, so the header can learn of
    // the new sound only from the manager.
    manager().doRecord(test, false);
    // Either state shows that the take has been set up, so the wait accepts a running take as well
    // as a paused one.
    ASSERT_TRUE(processEventsUntil([] {
        return manager().State() == SoundMgrRecording::instance()
            || manager().State() == SoundMgrPausingRecord::instance();
    }));
    manager().stop();
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("(untitled)")) << "the test take itself";

    manager().deleteSound();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("(nothing selected)")) << "no current sound";
    EXPECT_TRUE(f.lblPosition->isHidden());

    manager().setSound(previous);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("Greetings")) << "the previous sound again";
    EXPECT_TRUE(f.edTitle->isHidden());
    EXPECT_FALSE(f.lblPosition->isHidden());
    saveGrab(*window, QStringLiteral("MainWindow_after_test_take"));

    // Playback that ends by itself keeps a title being edited open.
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    QTest::mouseClick(f.lblTitle, Qt::LeftButton);
    ASSERT_FALSE(f.edTitle->isHidden());
    // Ends playback from the fake's side, without the stop action. The return to idle must not
    // redraw the header in a way that closes the open edit field.
    fake()->raisePlaybackCompleted(false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_FALSE(f.edTitle->isHidden());
}
