#include "addin-pages/tests/SoundDialogFixture.h"
#include "addin-pages/tests/TrayPageFakes.h"

#include "addin-pages/TrayManager.h"

#include "shell/controls/TOzSpeedButton.h"
#include "testing/EventLoopWait.h"
#include <QPointer>
#include <QPushButton>

using namespace tray_fakes;

namespace {

// The recorder window with the fake pages in its tray.
class SoundDialogTrayTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        AbstractPageFactory::clearRegistry();
        registerFakeFactories();
        gJournal = &journal;
        useModule("mso-word");
    }
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gJournal = nullptr;
        AbstractPageFactory::clearRegistry();
    }
    QWidget* control(const char* name) { return window->findChild<QWidget*>(name); }

    Journal journal;
};

} // namespace

// The tab opens the page the window wants most; the page's own "Done" closes the tray from its
// click, and the page goes once the click is over.
TEST_F(SoundDialogTrayTest, TheTabOpensTheBestPageAndItsOwnDoneClosesTheTray)
{
    TFoSoundDialog2& w = open();
    w.move(0, 0);
    QTest::mouseClick(control("imgTrayButton"), Qt::LeftButton);
    ASSERT_TRUE(w.isTrayOpen());
    EXPECT_EQ(w.size(), sound_dialog_shape::kTrayMinimumSize);
    auto* page = qobject_cast<MenuPage*>(w.getTrayManager().getActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->done->parentWidget(), &w);
    EXPECT_TRUE(page->done->isVisible());
    saveGrab(w, "SoundDialogTrayTest-menu-page");

    // The tab again shows the same page.
    QTest::mouseClick(control("imgTrayButtonUp"), Qt::LeftButton);
    EXPECT_FALSE(w.isTrayOpen());
    QTest::mouseClick(control("imgTrayButton"), Qt::LeftButton);
    page = qobject_cast<MenuPage*>(w.getTrayManager().getActivePage());
    ASSERT_NE(page, nullptr);

    QPointer<QPushButton> done = page->done;
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(w.isTrayOpen());
    EXPECT_EQ(w.getTrayManager().getActivePage(), nullptr);
    EXPECT_TRUE(control("imgTrayButton")->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(done);
}

// A take that starts with no tray opens the recording page; after the take the first change of
// selection removes it and closes the tray.
TEST_F(SoundDialogTrayTest, ATakeOpensTheRecordingPageUntilTheSelectionMovesOn)
{
    TFoSoundDialog2& w = open();
    std::vector<QString> helps;
    w.getTrayManager().setHelpShower([&](QWidget*, const QString& page) { helps.push_back(page); });

    w.onSoundStateChanged(SoundMgrInitializingRecord::instance());
    EXPECT_TRUE(w.isTrayOpen());
    ASSERT_NE(w.getTrayManager().getActivePage(), nullptr);
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "RecordingPage");
    QCoreApplication::processEvents();
    EXPECT_TRUE(helps.empty()) << "the help waits until the take has started";
    w.onSoundStateChanged(SoundMgrPausingRecord::instance());
    QCoreApplication::processEvents();
    EXPECT_EQ(helps, std::vector<QString> { "record.html" });

    w.onSoundStateChanged(SoundMgrIdle::instance());
    EXPECT_TRUE(w.isTrayOpen());
    w.getPlayList()->setSelectedIndex(1);
    EXPECT_EQ(w.getTrayManager().getActivePage(), nullptr);
    EXPECT_FALSE(w.isTrayOpen());
}

// While the tray's page is modal a transport click beeps and the buttons show the state again.
TEST_F(SoundDialogTrayTest, AModalPageTurnsTransportClicksIntoBeeps)
{
    TFoSoundDialog2& w = open();
    SoundMgr::getInstance().stop();
    ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    ASSERT_NE(w.getTrayManager().showTray("ModalPageFactory"), nullptr);
    auto* play = w.findChild<TOzSpeedButton*>("btnPlay");
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_FALSE(play->Down());
    QCoreApplication::processEvents();
    EXPECT_TRUE(SoundMgr::isIdleNow());
}
