#include "addin-pages/tests/SoundDialogFixture.h"

#include "sounds/RecordingOptions.h"

#include <QScreen>
#include <algorithm>

// The window as the add-in shows it, in the word processor's settings.

TEST_F(SoundDialogWindowTest, InTheAddInWithoutPlaylistShowsTheVoiceFolder)
{
    useModule("mso-word");
    setNoHints(true);
    TFoSoundDialog2& w = open();
    const QImage grab = saveGrab(w, "SoundDialogWindowTest-voice-folder");

    EXPECT_EQ(folderOf(w.getPlayList()), QDir(voice).canonicalPath());
    EXPECT_EQ(w.windowTitle(), "Tellora");
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), sound_dialog_shape::kHeadSize);
    EXPECT_EQ(w.mask(), sound_dialog_shape::closedRegion());
    // The selected sound is the manager's current sound, and its title is on the head.
    ASSERT_TRUE(w.getSound());
    EXPECT_EQ(SoundMgr::getInstance().Sound(), w.getSound());
    EXPECT_FALSE(shownTitle().isEmpty());
    // In the add-in the head shows no hints.
    EXPECT_TRUE(w.findChild<QWidget*>("btnPlay")->toolTip().isEmpty());
    // The window hosts sounds now and is the live instance until it goes.
    EXPECT_EQ(getCurrentZavForm().get(), static_cast<IZavForm*>(&w));
    EXPECT_EQ(TFoSoundDialog2::getLiveInstance(), &w);
    // The head is drawn inside its outline: the middle is not the window's empty background.
    EXPECT_NE(grab.pixelColor(181, 181), grab.pixelColor(2, 2));

    window.reset();
    EXPECT_FALSE(TFoSoundDialog2::exists());
    EXPECT_EQ(getCurrentZavForm(), nullptr);
}

TEST_F(SoundDialogWindowTest, SideBarBoundsAndTheOpenOutlineFollowTheSize)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    // The side bar's four fields are read as left, top, width and height.
    w.resize(920, 640);
    const QRect bounds = w.getSideBarBounds();
    EXPECT_EQ(bounds.left(), 80);
    EXPECT_EQ(bounds.top(), 414);
    EXPECT_EQ(bounds.right(), 272);
    EXPECT_EQ(bounds.bottom(), 640 - 50 - 414);
    // The open tray's outline follows the size.
    EXPECT_EQ(w.mask(), sound_dialog_shape::openRegion(920, 640));
    saveGrab(w, "SoundDialogWindowTest-tray-size");
}

TEST_F(SoundDialogWindowTest, LengthLabelShowsPositionAndLengthOrOnlyTheTimeOfATake)
{
    useModule("mso-word");
    const QString empty = dir + "/empty";
    QDir().mkpath(empty);
    auto lengthText = [this] { return window->findChild<QLabel*>("lblLength")->text(); };

    // A sound that is not playing: where it stands and how long it is.
    open();
    EXPECT_EQ(lengthText(), "00:00/00:02");

    // No sound: nothing elapsed.
    window.reset();
    open(std::make_shared<DirectoryPlayList>(DirectoryInfo::create(empty)));
    ASSERT_FALSE(window->getSound());
    EXPECT_EQ(lengthText(), "00:00");

    // A take has no length yet.
    SoundMgr& mgr = SoundMgr::getInstance();
    window->getPlayList()->doRecord(false);
    ASSERT_TRUE(testing_support::processEventsUntil([&mgr] {
        return mgr.State() == SoundMgrRecording::instance()
            || mgr.State() == SoundMgrPausingRecord::instance();
    }));
    // A take that waits paused has its length so far: it is resumed to run.
    if (mgr.State() == SoundMgrPausingRecord::instance())
        mgr.pause();
    ASSERT_TRUE(
        testing_support::processEventsUntil([&mgr] { return mgr.State() == SoundMgrRecording::instance(); }));
    window->updatePosition();
    saveGrab(*window, "SoundDialogWindowTest-recording");
    EXPECT_FALSE(lengthText().contains('/')) << lengthText().toStdString();
    EXPECT_TRUE(lengthText().startsWith("00:")) << lengthText().toStdString();
    SoundMgr::getInstance().stop();
    EXPECT_TRUE(testing_support::processEventsUntil(
        [] { return SoundMgr::getInstance().State() == SoundMgrIdle::instance(); }));
}

TEST_F(SoundDialogWindowTest, OpeningTheTrayNearTheScreenEdgeKeepsTheWindowInsideAndClosingCutsItBack)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    const QRect workArea = w.screen()->availableGeometry();
    // The head near the right and bottom edges: the opened tray would stick out.
    w.move(workArea.right() - 300, workArea.bottom() - 300);
    w.onTrayPageAdjust(true, 0, 0);
    EXPECT_TRUE(w.isTrayOpen());
    EXPECT_EQ(w.size(), QSize(920, 700));
    // Right and bottom edges meet the work area's, but never past its left and top edges.
    const QPoint expected(std::max(workArea.x() + workArea.width() - 920, workArea.x()),
        std::max(workArea.y() + workArea.height() - 700, workArea.y()));
    EXPECT_EQ(w.geometry().topLeft(), expected);
    EXPECT_EQ(w.mask(), sound_dialog_shape::openRegion(920, 700));
    EXPECT_EQ(w.minimumSize(), sound_dialog_shape::kTrayMinimumSize);
    saveGrab(w, "SoundDialogWindowTest-tray-open");

    // Opening again while open changes nothing.
    w.onTrayPageAdjust(true, 1000, 800);
    EXPECT_EQ(w.size(), QSize(920, 700));

    // Closing keeps the width, but the window shows only the head.
    w.onTrayPageAdjust(false, 0, 0);
    EXPECT_FALSE(w.isTrayOpen());
    EXPECT_EQ(w.size(), QSize(920, 404));
    EXPECT_EQ(w.mask(), sound_dialog_shape::closedRegion());
    EXPECT_EQ(w.minimumSize(), QSize(0, 0));
}

// Closed during a take, by the user or by the add-in (closeInstance), the window stays until the
// take has ended as Stop ends it and is stored; then it closes by itself.
TEST_F(SoundDialogWindowTest, ClosingDuringATakeEndsTheTakeFirstAndThenCloses)
{
    useModule("mso-word");
    SoundMgr& mgr = SoundMgr::getInstance();
    ASSERT_TRUE(mgr.getRecordingOptions());
    mgr.getRecordingOptions()->setRecMode(rmWma);
    mgr.getRecordingOptions()->setInstantRecording(true);
    for (const bool byTheAddIn : { false, true }) {
        SCOPED_TRACE(byTheAddIn ? "closeInstance" : "close");
        TFoSoundDialog2& w = open();
        fake()->setTakeSeconds(2.0);
        fake()->setPositionMs(2000);
        fake()->clearCalls();
        QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return mgr.State() == SoundMgrRecording::instance(); }));
        const ISoundTrackPtr take = mgr.Sound();
        ASSERT_TRUE(take);

        if (byTheAddIn)
            EXPECT_TRUE(TFoSoundDialog2::closeInstance());
        else
            EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        saveGrab(w,
            byTheAddIn ? "SoundDialogWindowTest-closeInstance-during-take"
                       : "SoundDialogWindowTest-close-during-take");
        bool hiddenBeforeIdle = false;
        ASSERT_TRUE(testing_support::processEventsUntil([&] {
            hiddenBeforeIdle = hiddenBeforeIdle || (!w.isVisible() && !mgr.State()->isIdle());
            return !w.isVisible();
        }));
        EXPECT_FALSE(hiddenBeforeIdle);
        EXPECT_TRUE(mgr.State()->isIdle());
        EXPECT_EQ(fake()->callsOf("stop").size(), 1u);
        EXPECT_TRUE(take->getClassification()->Exists());
        EXPECT_EQ(
            QFileInfo(take->getClassification()->FullName()).absolutePath(), QDir(voice).absolutePath());
        EXPECT_FALSE(TFoSoundDialog2::exists());
        window.reset();
    }
}

TEST_F(SoundDialogWindowTest, ClosingKeepsThePlaceAndCloseInstanceAnswersTrueWithOrWithoutAWindow)
{
    useModule("mso-word");
    EXPECT_TRUE(TFoSoundDialog2::closeInstance());

    TFoSoundDialog2& w = open();
    w.move(250, 120);
    EXPECT_TRUE(TFoSoundDialog2::closeInstance());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(TFoSoundDialog2::exists());
    window.reset();

    // The next window opens where the last one was closed.
    TFoSoundDialog2& next = open();
    EXPECT_EQ(next.geometry().topLeft(), QPoint(250, 120));
}
