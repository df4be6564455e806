/*
 * Drives the recorder window with mouse and key events and compares its controls with the sound
 * manager, the playlist and the files on disk. Each test chooses the module, opens the window
 * through the fixture and finds the controls by object name. Playing, recording and stopping take
 * effect through the event loop, so a test waits for the manager's state before it looks at the
 * buttons. The manager is one shared instance, and the tests that start playback or a take bring
 * it back to idle. Failures the user would be told about are read from the fixture's reports.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/controls/OzCurvedSlider.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/tests/TabStops.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundStore.h"
#include "testing/EventLoopWait.h"
#include "testing/ReadOnlyFolder.h"

#include <QLineEdit>
#include <QTimer>

// The head's transport over the real sound manager: what the buttons show in each state, what
// their clicks do, the blink of a paused take, the volume and the title edit.

namespace {

// ASSERT cannot be used in a function that returns a value, so a missing control is recorded with
// its name and null is still returned. Callers use the pointer at once, so the names must match
// the window's object names.
QWidget* control(QWidget& window, const char* name)
{
    QWidget* found = window.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST_F(SoundDialogWindowTest, TransportFollowsTheStateAndThePlaylist)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    SoundMgr& mgr = SoundMgr::getInstance();
    // The cast is unchecked: btnPlay has to stay a TOzSpeedButton, whose Down() is read further
    // on.
    auto* play = static_cast<TOzSpeedButton*>(control(w, "btnPlay"));
    QWidget* pausePlay = control(w, "btnPausePlay");
    QWidget* next = control(w, "btnNext");
    QWidget* previous = control(w, "btnPrevious");
    QWidget* stop = control(w, "btnStop");
    auto* timer = w.findChild<QTimer*>("Timer1");
    ASSERT_TRUE(timer);

    // The first of two sounds: nothing before it.
    ASSERT_EQ(w.getPlayList()->getSelectedIndex(), 0);
    EXPECT_TRUE(play->isVisible() && play->isEnabled());
    EXPECT_FALSE(pausePlay->isVisible());
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(timer->isActive());
    saveGrab(w, "SoundDialogTransportTest-idle-first");

    // Next steps on; now there is a previous one and no next.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // Play: pause stands in for play, Stop is enabled, the position runs.
    QTest::mouseClick(play, Qt::LeftButton);
    // States are shared objects, so comparing the pointer with instance() is enough to tell which
    // one is current. The wait is asserted because the button checks below mean nothing in another
    // state.
    ASSERT_TRUE(
        testing_support::processEventsUntil([&mgr] { return mgr.State() == SoundMgrPlaying::instance(); }));
    EXPECT_FALSE(play->isVisible());
    EXPECT_TRUE(pausePlay->isVisible());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);
    saveGrab(w, "SoundDialogTransportTest-playing");

    // Record while playing does nothing: the manager is not idle.
    QTest::mouseClick(control(w, "btnRecord"), Qt::LeftButton);
    EXPECT_EQ(mgr.State(), SoundMgrPlaying::instance());

    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(
        testing_support::processEventsUntil([&mgr] { return mgr.State() == SoundMgrIdle::instance(); }));
    EXPECT_TRUE(play->isVisible());
    // Play stays down behind the pause button during playback, so it must come up again when the
    // manager is idle.
    EXPECT_FALSE(play->Down());
    EXPECT_FALSE(timer->isActive());

    // Actions posted to the window run when it handles them.
    w.executeAction(87, true);
    // Read before the event loop runs: an action carried out inside executeAction itself would
    // already have moved the selection from 1 to 0 and would fail here.
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 0);
}

TEST_F(SoundDialogWindowTest, APausedTakeBlinksRecordAndPauseByTimerTicks)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    SoundMgr& mgr = SoundMgr::getInstance();
    QWidget* record = control(w, "btnRecord");
    QWidget* pauseRec = control(w, "btnPauseRec");
    QWidget* ring = control(w, "imgRecordRing");
    auto* timer = w.findChild<QTimer*>("Timer1");

    QTest::mouseClick(record, Qt::LeftButton);
    // The take may already be paused when the wait looks, so both states count as started.
    ASSERT_TRUE(testing_support::processEventsUntil([&mgr] {
        return mgr.State() == SoundMgrRecording::instance()
            || mgr.State() == SoundMgrPausingRecord::instance();
    }));
    // Pause is clicked only while the take runs, because pausing a paused take resumes it.
    if (mgr.State() == SoundMgrRecording::instance()) {
        EXPECT_TRUE(pauseRec->isVisible());
        EXPECT_TRUE(control(w, "fVuMeter")->isVisible());
        QTest::mouseClick(pauseRec, Qt::LeftButton);
    }
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&mgr] { return mgr.State() == SoundMgrPausingRecord::instance(); }));
    ASSERT_TRUE(timer->isActive());
    // Longer than the 50 of a running position: here the timer paces the blink.
    EXPECT_EQ(timer->interval(), 501);

    // Each tick swaps Record for Pause with its ring, and back.
    bool sawRecord = false;
    bool sawPause = false;
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] {
            // This runs on each poll, not once per tick, so the pairing of the three controls is
            // checked at whatever moment the poll happens to look. The wait ends once both halves
            // of the blink have been seen.
            if (record->isVisible()) {
                sawRecord = true;
                EXPECT_FALSE(pauseRec->isVisible());
                EXPECT_FALSE(ring->isVisible());
            } else {
                sawPause = true;
                EXPECT_TRUE(pauseRec->isVisible());
                EXPECT_TRUE(ring->isVisible());
            }
            return sawRecord && sawPause;
        },
        5000));
    saveGrab(w, "SoundDialogTransportTest-paused-take");

    // Stopped through the manager and not by the button, so the head has to follow a change it did
    // not start itself.
    mgr.stop();
    ASSERT_TRUE(
        testing_support::processEventsUntil([&mgr] { return mgr.State() == SoundMgrIdle::instance(); }));
    EXPECT_TRUE(record->isVisible());
    // The stop can fall in either half of the blink, so the ring must be hidden explicitly and not
    // left to the next tick.
    EXPECT_FALSE(ring->isVisible());
}

TEST_F(SoundDialogWindowTest, VolumeSliderSetsTheManagersVolume)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    auto* slider = w.findChild<OzCurvedSlider*>("sliderVolume");
    ASSERT_TRUE(slider);
    // Placed from the manager's volume.
    EXPECT_EQ(slider->Position(), (SoundMgr::getInstance().getVolume() + 6000) / 100);
    // The thumb's place depends on the current volume, so the slider is asked for it and no fixed
    // point is used.
    const QPoint thumb = slider->thumbRect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
    // Built by hand because QTest::mouseMove cannot carry a held button. In a move event the
    // changed button is NoButton, and the held one goes into the buttons argument.
    QMouseEvent drag(QEvent::MouseMove, QPointF(3, 7), slider->mapToGlobal(QPointF(3, 7)), Qt::NoButton,
        Qt::LeftButton, {});
    QCoreApplication::sendEvent(slider, &drag);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(3, 7));
    // The drag ends at the quiet end of the curve: position 0 gives 0 * 100 - 6000 = -6000.
    EXPECT_EQ(SoundMgr::getInstance().getVolume(), -6000);
}

TEST_F(SoundDialogWindowTest, TitleEditWritesOnEnterAndLeavesTheFileOnEscapeOrNoChange)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    auto* title = w.findChild<QLabel*>("lblTitle");
    auto* edit = w.findChild<QLineEdit*>("txEditing");
    ASSERT_TRUE(title && edit);
    const QString file = voice + "/a.wav";
    const QByteArray before = fileBytes(file);
    // Two empty results would compare equal and prove nothing, so the file must have been read.
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* name;
        const char* typed; // nullptr: leave the text as it is
        Qt::Key key;
    };
    // Both cases use the same window, so each must also leave the edit closed and the title
    // clickable for the next.
    for (const Case& c : { Case { "escape", "Not kept", Qt::Key_Escape },
             Case { "unchanged enter", nullptr, Qt::Key_Return } }) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(title, Qt::LeftButton);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_FALSE(title->isVisible());
        if (c.typed) {
            // Selecting all first makes the typed text replace the title and not add to it.
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
        }
        QTest::keyClick(edit, c.key);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(title->isVisible());
        // The whole file is compared, so Enter on an unchanged title must not alter a single byte.
        EXPECT_EQ(fileBytes(file), before);
    }

    // Enter with a new title: the file carries it when read afresh.
    QTest::mouseClick(title, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, "Monday plan");
    saveGrab(w, "SoundDialogTransportTest-title-edit");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Monday plan");
    // A playlist of its own reads the folder's headers afresh.
    DirectoryPlayList fresh(DirectoryInfo::create(voice));
    std::vector<ISoundTrackPtr> items;
    fresh.CopyTo(items, 0);
    QStringList titles;
    for (const ISoundTrackPtr& item : items) {
        // The header is loaded before the title is asked for, so the title comes from the file and
        // not from what the window holds in memory.
        item->getHeaderEditor()->loadHeaderInfo(item, true);
        titles << item->getTitle();
    }
    EXPECT_TRUE(titles.contains("Monday plan")) << titles.join(", ").toStdString();
    // Saving a title must neither add a sound to the folder nor lose one.
    EXPECT_EQ(items.size(), 2u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundDialogWindowTest, ATitleThatCannotBeWrittenIsReportedAndTheWindowGoesOn)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    auto* title = w.findChild<QLabel*>("lblTitle");
    auto* edit = w.findChild<QLineEdit*>("txEditing");
    const QString file = voice + "/a.wav";
    const QByteArray before = fileBytes(file);
    // A shorter wait keeps the two failing writes below quick. If the store is of another kind the
    // cast gives null and its wait stays as it is.
    if (auto store = std::dynamic_pointer_cast<SoundStore>(w.getSound()->getStore()))
        store->setHeldFileWait({ 1, 1 });
    const QString stored = title->text();
    // On POSIX systems a read-only file can still be replaced by a new one of the same name while
    // its folder is writable, so the folder is locked as well.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        testing_support::ReadOnlyFolder readOnly(voice.toStdString());
        // The same text entered twice is tried twice: the head never shows what was not stored.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            QTest::mouseClick(title, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, "Never stored");
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Exactly one report for each try: if the second Enter were taken for an unchanged
            // title, the count would stay at 1.
            ASSERT_EQ(reports.size(), size_t(attempt));
            EXPECT_TRUE(reports.back().text.contains("cannot be written"))
                << reports.back().text.toStdString();
            // Both the label and the track must go back to the stored title. If the refused text
            // stayed, entering it again would look like no change.
            EXPECT_EQ(title->text(), stored);
            EXPECT_NE(w.getSound()->getTitle(), "Never stored");
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(file), before);
    // The window is still there and answers.
    EXPECT_TRUE(TFoSoundDialog2::exists());
    EXPECT_TRUE(title->isVisible());
    QTest::mouseClick(control(w, "btnNext"), Qt::LeftButton);
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
}

TEST_F(SoundDialogWindowTest, TheTrayTabOpensAFramedTrayAndItsCloseButtonCutsItBack)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    // Opening the tray moves a window that would stick out of the screen, so it starts in the
    // corner, where it has the most room.
    w.move(0, 0);
    QWidget* tab = control(w, "imgTrayButton");
    ASSERT_TRUE(tab->isVisible());
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(w.isTrayOpen());
    EXPECT_FALSE(tab->isVisible());
    QWidget* close = control(w, "imgTrayClose");
    EXPECT_TRUE(close->isVisible());
    // The expected place is worked out from the size after opening, so it holds for whatever size
    // the tray gives the window.
    EXPECT_EQ(close->geometry(), sound_dialog_shape::trayClosePlace(w.size()));
    const QImage grab = saveGrab(w, "SoundDialogTransportTest-tray-framed");
    // The tray's inside has the skin's tray colour; its rim is drawn, not left empty.
    const QRect inside = sound_dialog_shape::trayInside(w.size());
    EXPECT_EQ(grab.pixelColor(inside.center()), colorToQColor(w.skin().TrayBackground()));
    // A point 16 pixels in from the right edge at half height, which lies on the rim. Lightness
    // runs from 0 to 255, so below 128 means the dark half.
    const QColor rim = grab.pixelColor(w.width() - 16, w.height() / 2);
    EXPECT_LT(rim.lightness(), 128);

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isTrayOpen());
    EXPECT_TRUE(tab->isVisible());
    EXPECT_FALSE(close->isVisible());
    // Closing can leave the window as wide as the open tray, so the mask is what shows that only
    // the head remains.
    EXPECT_EQ(w.mask(), sound_dialog_shape::closedRegion());
}

TEST_F(SoundDialogWindowTest, ADeleteThatFailsIsReportedAndTheWindowGoesOn)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    QWidget* deleteButton = control(w, "btnDelete");
    // A disabled button would ignore the click, and no delete would be tried at all.
    ASSERT_TRUE(deleteButton->isEnabled());
    {
        // Nothing can leave a read-only folder, not even for the trash.
        testing_support::ReadOnlyFolder readOnly(voice.toStdString());
        QTest::mouseClick(deleteButton, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().level, 2);
    EXPECT_TRUE(QFile::exists(voice + "/a.wav"));
    EXPECT_TRUE(TFoSoundDialog2::exists());
    // The entry must stay in the list because its file is still there. With 2 entries, Next can
    // move from 0 to 1 below.
    EXPECT_EQ(w.getPlayList()->Count(), 2);
    QTest::mouseClick(control(w, "btnNext"), Qt::LeftButton);
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
}

// Every control Tab reaches in the recorder window shows that it has the focus, so that Space
// right after the window opened never presses a button the user cannot see is chosen.
TEST_F(SoundDialogWindowTest, EveryTabStopShowsThatItHasTheFocus)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    QApplication::setActiveWindow(&w);
    // Activation arrives through the event loop, and only an active window can give a control the
    // keyboard focus, so the marks are looked at after this wait.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return w.isActiveWindow(); }));
    const std::vector<QWidget*> stops = testing_support::tabStops(w);
    // Each stop is paired with the next one. With a single stop, (0 + 1) % 1 is 0 and it would be
    // compared with itself.
    ASSERT_GE(stops.size(), 2u);
    EXPECT_NE(std::find(stops.begin(), stops.end(), control(w, "btnPlay")), stops.end())
        << "Play is no Tab stop";
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QWidget& stop = *stops[i];
        // The remainder wraps the last stop round to the first: with 5 stops, index 4 is paired
        // with index 0.
        EXPECT_TRUE(testing_support::showsFocusMark(stop, *stops[(i + 1) % stops.size()]))
            << stop.objectName().toStdString() << ' ' << stop.metaObject()->className();
    }
    // The Tab reason makes this count as keyboard focus, as if the user had tabbed to Play, so the
    // picture shows the mark a keyboard user sees.
    control(w, "btnPlay")->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    saveGrab(w, QStringLiteral("SoundDialog_keyboard_on_Play"));
}
