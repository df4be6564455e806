/*
 * Opens the add-in's control window on a playlist with one sound and checks what it shows and how
 * it closes. Both tests connect the module first and then get the window from newSoundDialog. The
 * window and the sound manager are reached through static functions, so each test closes the
 * window it opened. Changes of the manager's state are awaited by running the event loop, not by
 * sleeping.
 */
#include "addin/tests/AddInModuleFixture.h"

#include "addin/ControlWindow.h"
#include "common/FileInfo.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrTopMenu.h"
#include "shell/TopMenuTables.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SimplePlayList.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"

#include <QLabel>
#include <QTest>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

class ControlWindowTest : public AddInModuleTest {
protected:
    IPlaylistPtr onePlayList()
    {
        // The file has to exist before the track is made from it.
        testing_support::writePcmWav(
            (dir + "/comment.wav").toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 1.0));
        return std::make_shared<SimplePlayList>(SoundMgr::getInstance().getTrackFactory()->newSoundTrack(
            TGlob {}, FileInfo::create(dir + "/comment.wav"), nullptr));
    }
};

} // namespace

// A one-sound playlist opens the control window with the mail variant of the top menu and no
// file list to open.
TEST_F(ControlWindowTest, NewSoundDialogShowsTheMailTopMenuOverThePlaylist)
{
    connect();
    const IPlaylistPtr playList = onePlayList();
    TfoMainSquare* window = module->newSoundDialog(playList);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(addin::ControlWindow::getLiveInstance(), window);
    EXPECT_EQ(window->topMenu()->Style(), tvMsoOutlook);
    EXPECT_EQ(window->getPlayList(), playList);
    EXPECT_TRUE(window->filesHeader()->text().isEmpty());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xEE, 0xF4, 0xFA));
    // Opening the window must not make it the current form. The cast gives both sides the same
    // base pointer type.
    EXPECT_NE(getCurrentZavForm().get(), static_cast<IZavForm*>(window));
    QTest::qWait(50);
    testing_support::saveGrab(*window, "ControlWindow_tvMsoOutlook");
    addin::ControlWindow::closeInstance();
}

// Closing the window during a take stops it; the window is gone and a second close is harmless.
TEST_F(ControlWindowTest, CloseInstanceWhileRecordingStopsTheTake)
{
    connect();
    // QPointer turns null when the window is destroyed, which is how the end of this test sees the
    // deletion.
    QPointer<TfoMainSquare> window = module->newSoundDialog(onePlayList());
    SoundMgr& manager = SoundMgr::getInstance();
    // Recording starts from a known idle state, whatever opening the window set going.
    manager.stop();
    ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    manager.getRecordingOptions()->setInstantRecording(true);
    manager.doRecord(manager.getTrackFactory()->newSoundTrackForRecording(
                         TGlob {}, FileInfo::create(dir + "/take.wma"), nullptr),
        false);
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));

    EXPECT_TRUE(addin::ControlWindow::closeInstance());
    EXPECT_FALSE(addin::ControlWindow::exists());
    // The take may end and the window may be deleted only in later events, so both are waited for.
    EXPECT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    EXPECT_TRUE(processEventsUntil([&] { return window.isNull(); }));
    // With no window left, closing still reports success.
    EXPECT_TRUE(addin::ControlWindow::closeInstance());
}
