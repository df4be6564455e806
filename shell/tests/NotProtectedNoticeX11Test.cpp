// The words a take without a record shows at Record, in the main window on a laptop's desktop
// (Xvfb at 1366 x 768 with openbox) over the fake recorder component: they stand in a box beside
// the window that holds nothing up, so the user's next click, on Stop, lands on Stop.
#include "shell/tests/MainWindowFixture.h"

#include "shell/QtUserDialogs.h"
#include "shell/TfrSoundRecMain.h"
#include "sounds/takes/TakeJournal.h"
#include "testing/WindowManager.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testing_support::processEventsUntil;
using testing_support::WindowManager;

class NotProtectedNotice : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
        tellora::UserDialogs::setInstance(std::make_shared<tellora::QtUserDialogs>());
        manager().getRecordingOptions()->setInstantRecording(true);
        // The journal's folder a link to another folder: it is not used, and the take runs
        // unprotected.
        const fs::path journal = tellora::TakeJournal::takesFolder().toStdString();
        fs::remove_all(journal);
        fs::create_directory_symlink(testing_support::TestEnvironment::makeScratchDir("elsewhere"), journal);
    }

    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        MainWindowTest::TearDown();
        windowManager.stop();
    }

    static QRect onScreen(const QWidget& widget)
    {
        return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    }

    WindowManager windowManager;
};

TEST_F(NotProtectedNotice, TheBoxAtRecordLeavesStopFreeAndStopEndsTheTake)
{
    tellora::TfoMainSquare& main = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(WindowManager::activate(std::to_string(main.winId())));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &main; }));
    tellora::TfrSoundRecMain& transport = *main.transportFrame();

    ASSERT_TRUE(WindowManager::click(onScreen(*transport.btnRecord).center()));
    ASSERT_TRUE(
        processEventsUntil([&] { return manager().State() == tellora::SoundMgrRecording::instance(); }));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                box = shown;
        return box != nullptr;
    })) << "no box at Record";
    EXPECT_TRUE(box->text().contains(QLatin1String("not protected"))) << box->text().toStdString();
    EXPECT_FALSE(box->isModal());
    // Where the window manager put it, frame and all.
    QRect frame;
    ASSERT_TRUE(processEventsUntil(
        [&] { return !(frame = WindowManager::frameOf(std::to_string(box->winId()))).isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // Both painted now, as the user sees them.
    main.repaint();
    box->repaint();
    const QRect stop = onScreen(*transport.btnStop);
    testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
        QStringLiteral("NotProtectedNoticeAtRecord"));
    EXPECT_FALSE(frame.intersects(stop))
        << "the box (" << frame.x() << ", " << frame.y() << ", " << frame.width() << " x " << frame.height()
        << ") covers Stop (" << stop.x() << ", " << stop.y() << ")";
    EXPECT_TRUE(WindowManager::workArea().contains(frame));

    // The user's first click on Stop stops the take.
    ASSERT_TRUE(WindowManager::click(stop.center()));
    EXPECT_TRUE(
        processEventsUntil([&] { return manager().State() == tellora::SoundMgrIdle::instance(); }, 30000))
        << "the click on Stop did not reach it";
    EXPECT_TRUE(box->isVisible()) << "the words stay until the user closes them";
}

} // namespace
