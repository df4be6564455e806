/*
 * Drives the viewer's window and checks the sound strip below the photo as the selection and the
 * sound manager's state change. The recorder is a fake: a test sets its position or raises its
 * events, then reads back the calls it received. Playing and recording change state through the
 * manager, so the tests wait for the expected state before they look at the widgets. The strip
 * shows the manager's current sound, in a mode for display (0) or one for editing (1).
 */
#include "viewer/tests/FotoShowFixture.h"

#include "shell/RecordingStateDisplay.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/SoundMgrState.h"
#include "viewer/TfrSoundTrackMiniPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// How many pixels of a thumbnail's cell show the speaker mark's blue.
int speakerPixelsIn(QWidget& viewport, const QRect& cell)
{
    // Grabs the viewport once and counts the pixels whose red, green and blue each lie less than
    // 25 from 47, 98 and 203: (60, 110, 190) counts, (47, 98, 228) does not, its blue being
    // exactly 25 away. QRect's bottom() and right() are the last row and column inside the cell,
    // hence the <= in both loops. The cell must be in viewport coordinates and lie within the
    // grabbed image.
    const QImage shot = viewport.grab().toImage();
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            n += std::abs(c.red() - 47) < 25 && std::abs(c.green() - 98) < 25
                && std::abs(c.blue() - 203) < 25;
        }
    return n;
}

} // namespace

// Steps through three photos: a without a comment, then b and c with one each. The first Next
// reaches a comment without title, which gets a placeholder and its length of 2 s as 00:02.
TEST_F(FotoShowTest, TheStripShowsTitleAndSpeakerOfTheSelectedComment)
{
    writeComment(photos + "/b.wav", 2.0);
    writeComment(photos + "/c.wav", 2.0);
    open({ photos + "/a.jpg" });
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    EXPECT_TRUE(strip.isHidden()) << "a photo without comment shows no strip";
    EXPECT_FALSE(window->btnDeleteSound->isEnabled());

    window->executeAction(ACTION_NEXT, false);
    ASSERT_FALSE(strip.isHidden());
    EXPECT_EQ(strip.lblTitle->text(), QStringLiteral("(untitled)"));
    EXPECT_EQ(strip.lblPosition->text(), QStringLiteral("00:00/00:02"));
    EXPECT_FALSE(window->imgZavIcon->isHidden());

    window->executeAction(ACTION_NEXT, false);
    const ISoundTrackPtr c = manager().Sound();
    ASSERT_TRUE(c);
    c->setTitle(QStringLiteral("Trip"));
    c->setAuthor(QStringLiteral("Ann"));
    // The texts were changed on the track itself, so the strip is asked to show it again before
    // the label is compared.
    strip.showSound(c, 0);
    EXPECT_EQ(strip.lblTitle->text().toStdString(), "Trip - Ann");
    EXPECT_FALSE(strip.btnEdit->isHidden());
    // The edit mode takes both texts; a wrong mode is refused.
    strip.showSound(c, 1);
    EXPECT_EQ(strip.edTitle->text().toStdString(), "Trip");
    EXPECT_EQ(strip.edSpeaker->text().toStdString(), "Ann");
    EXPECT_FALSE(strip.btnUpdateHeader->isHidden());
    // The two modes used above are 0 and 1; 3 is neither, and the call must throw rather than
    // leave the strip in an undefined look.
    EXPECT_THROW(strip.showSound(c, 3), Exception);
    saveGrab(*window->panBottom, QStringLiteral("FotoShow_strip_editing"));
}

// At every window width the title line and its "…" end before the time: a title too long for
// the room ends in an ellipsis, its tooltip holding all of it.
TEST_F(FotoShowTest, TheStripsTitleAndItsButtonEndBeforeTheTimeAtEveryWidth)
{
    writeComment(photos + "/b.wav", 2.0);
    open({ photos + "/b.png" });
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_FALSE(strip.isHidden());
    const ISoundTrackPtr sound = manager().Sound();
    ASSERT_TRUE(sound);
    const QString whole = QStringLiteral("Shopping list for the weekend - Annemarie");
    sound->setTitle(QStringLiteral("Shopping list for the weekend"));
    sound->setAuthor(QStringLiteral("Annemarie"));
    for (const int width : { 800, 1024, 1600 }) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        strip.showSound(sound, 0);
        // The geometry is read after the pending events have run, so that the layout for the new
        // width has been applied.
        QCoreApplication::processEvents();
        const QRect title = strip.lblTitle->geometry();
        const QRect button = strip.btnEdit->geometry();
        // The time label may be wider than its text, which is taken to stand at its right end. The
        // text's left edge is therefore the label's right edge less the text's width: a label at x
        // 700, 100 wide, with 70 pixels of text gives 730.
        const int timeLeft = strip.lblPosition->x() + strip.lblPosition->width()
            - strip.lblPosition->fontMetrics().horizontalAdvance(strip.lblPosition->text());
        EXPECT_LT(title.right(), button.left());
        EXPECT_LT(button.right(), timeLeft) << "\"…\" is drawn over the time";
        EXPECT_LE(strip.lblTitle->fontMetrics().horizontalAdvance(strip.lblTitle->text()), title.width());
        // Where there is room the whole title may stand, so the ellipsis and the tooltip are
        // checked just when the label differs from it.
        if (strip.lblTitle->text() != whole) {
            EXPECT_TRUE(strip.lblTitle->text().endsWith(QChar(0x2026)))
                << strip.lblTitle->text().toStdString();
            EXPECT_EQ(strip.lblTitle->toolTip(), whole);
        }
        saveGrab(*window->panBottom, QStringLiteral("FotoShow_strip_at_%1").arg(width));
    }
    // Resized with the title shown, the line is laid out again.
    window->resize(800, 600);
    // Here showSound is not called after the resize, unlike in the loop: the resize alone has to
    // bring the layout up to date.
    QCoreApplication::processEvents();
    EXPECT_LT(strip.btnEdit->geometry().right(),
        strip.lblPosition->x() + strip.lblPosition->width()
            - strip.lblPosition->fontMetrics().horizontalAdvance(strip.lblPosition->text()));
}

// With instant recording off, Record leads to a paused take, the state in which the rewind button
// shows. Pause then starts the take and the button goes; it stays away after Stop.
TEST_F(FotoShowTest, RewindGoesTenSecondsBackAndShowsOnlyWhileATakeIsPaused)
{
    open({ photos + "/a.jpg" });
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_TRUE(manager().getRecordingOptions());
    manager().getRecordingOptions()->setInstantRecording(false);
    window->executeAction(ACTION_RECORD, false);
    ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
    EXPECT_FALSE(strip.btnRewind->isHidden());
    // The component's player takes the position in units of 100 ns.
    auto rewindFrom = [&](auto placeAt) {
        placeAt();
        fake()->clearCalls();
        QTest::mouseClick(strip.btnRewind, Qt::LeftButton);
        const auto set = fake()->callsOf("setPlaybackPosition");
        return set.empty() ? std::string("<none>") : set.back().args.at(0);
    };
    // From 42 s, ten seconds back is 32 s, and 32 times 10,000,000 units is 320000000.
    EXPECT_EQ(rewindFrom([&] { fake()->setPositionMs(42000); }), "320000000");
    EXPECT_EQ(strip.lblPosition->text().left(5).toStdString(), "00:32");
    // From 7.5 s, ten seconds back would be -2.5 s; the position stops at 0.
    EXPECT_EQ(rewindFrom([&] { manager().setPosition(7.5); }), "0");
    window->executeAction(ACTION_PAUSE, false);
    ASSERT_TRUE(waitForState(SoundMgrRecording::instance()));
    EXPECT_TRUE(strip.btnRewind->isHidden());
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(strip.btnRewind->isHidden());
}

// Follows one take on the second photo from Record to Stop: the lamp, the meter and the buttons
// while it runs, the texts typed into it, and the speaker mark on its thumbnail afterwards.
TEST_F(FotoShowTest, RecordingShowsTheLampAndTheMeterAndTypedTextsApplyAtOnce)
{
    open({ photos + "/b.png" });
    EXPECT_FALSE(window->thumbs->grab().isNull());
    recordThroughWindow();
    RecordingStateDisplay& display = *window->fRecStateDisplay;
    EXPECT_FALSE(display.LedRed()->isHidden());
    EXPECT_TRUE(display.LedGray()->isHidden());
    EXPECT_EQ(display.stateText()->text(), QStringLiteral("Recording"));
    EXPECT_FALSE(display.stateText()->isHidden());
    EXPECT_FALSE(display.meter()->isHidden());
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_FALSE(strip.isHidden());
    ASSERT_FALSE(strip.edTitle->isHidden()) << "a new take opens the edit mode";
    EXPECT_TRUE(strip.btnUpdateHeader->isHidden()) << "nothing to confirm during a take";
    EXPECT_TRUE(window->btnRecord->isHidden());
    EXPECT_FALSE(window->btnPauseRec->isHidden());
    EXPECT_TRUE(window->btnStop->isEnabled());
    EXPECT_FALSE(window->buttonsEnabled());

    const ISoundTrackPtr take = manager().Sound();
    ASSERT_TRUE(take);
    strip.edTitle->clear();
    QTest::keyClicks(strip.edTitle, QStringLiteral("Trip"));
    // No Return is pressed: the track already holds the title while the take runs.
    EXPECT_EQ(take->getTitle(), QStringLiteral("Trip"));
    // Typed, not clicked: the speaker applies as it is typed.
    strip.edSpeaker->clear();
    QTest::keyClicks(strip.edSpeaker, QStringLiteral("Ann"));
    EXPECT_EQ(take->getAuthor(), QStringLiteral("Ann"));
    // The speaker typed also becomes the default author in the settings.
    EXPECT_EQ(AppProps::getDefaultAuthor(), QStringLiteral("Ann"));
    fake()->raiseVolumeChanged(20000);
    // The volume event has to be delivered by the fake first; the window's event loop then has to
    // run until the meter shows it.
    ASSERT_TRUE(fake()->waitForEvents(std::chrono::seconds(5)));
    EXPECT_TRUE(processEventsUntil([&] { return display.meter()->Level() > 0; }));
    saveGrab(*window, QStringLiteral("FotoShow_recording"));
    // The photo of the take stays selected: a click on another thumbnail is taken back.
    const QRect first = window->thumbs->visualItemRect(window->thumbs->item(0));
    QTest::mouseClick(window->thumbs->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(window->fotoPlayList()->getSelectedIndex(), 1);
    EXPECT_EQ(window->thumbs->currentIndex(), 1);
    EXPECT_EQ(manager().Sound(), take);

    // The fake records nothing by itself, so it is given a take of 2 s and a position of 2000 ms
    // before Stop ends the take.
    fake()->setTakeSeconds(2.0);
    fake()->setPositionMs(2000);
    QTest::mouseClick(window->btnStop, Qt::LeftButton);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(display.LedRed()->isHidden());
    EXPECT_TRUE(window->fotoPlayList()->imageHasSoundTrack(1));
    EXPECT_FALSE(window->imgZavIcon->isHidden());
    EXPECT_EQ(strip.lblTitle->text().toStdString(), "Trip - Ann");
    settle();
    // The cell is looked up anew at each use, so it fits the list as laid out at that moment.
    const auto cell = [&](int i) { return window->thumbs->visualItemRect(window->thumbs->item(i)); };
    EXPECT_GT(speakerPixelsIn(*window->thumbs->viewport(), cell(1)), 200)
        << "the thumbnail of the photo with its new comment carries the speaker mark";
    // The first photo has no comment. Its count of 0 shows that the photo's own colours are not
    // mistaken for the mark.
    EXPECT_EQ(speakerPixelsIn(*window->thumbs->viewport(), cell(0)), 0);
    saveGrab(*window, QStringLiteral("FotoShow_after_take"));
    // Idle, a click on a thumbnail selects its photo.
    QTest::mouseClick(window->thumbs->viewport(), Qt::LeftButton, {}, cell(2).center());
    EXPECT_EQ(window->fotoPlayList()->getSelectedIndex(), 2);
    // The index counts from 0 and the label from 1, so index 2 of three photos reads 3/3.
    EXPECT_EQ(window->lblImageCount->text().toStdString(), "3/3");
}

// Return during playback must not touch the file: the title stays on the track in memory, one of
// the two tag writers being called would fail the test, and the user is told at level 1 why
// nothing was saved.
TEST_F(FotoShowTest, OkWhilePlayingKeepsTheTextsInMemoryAndWarns)
{
    writeComment(photos + "/b.wav", 20.0);
    open({ photos + "/b.png" });
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    EXPECT_FALSE(window->btnPausePlay->isHidden());
    EXPECT_TRUE(strip.Timer1->isActive());
    strip.showSound(manager().Sound(), 1);
    strip.edTitle->setText(QStringLiteral("Beach"));
    QTest::keyClick(strip.edSpeaker, Qt::Key_Return);
    // An ASSERT, since back() in the next checks needs at least one report.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().text,
        QStringLiteral("Audio file is in use. Please stop playback or recording and try again"));
    EXPECT_EQ(reports.back().level, 1);
    EXPECT_EQ(manager().Sound()->getTitle(), QStringLiteral("Beach"));
    EXPECT_TRUE(fake()->callsOf("writeWavTags").empty() && fake()->callsOf("writeMp3Tags").empty());
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    // The strip's timer runs during playback and has to stop with it.
    EXPECT_FALSE(strip.Timer1->isActive());
}
