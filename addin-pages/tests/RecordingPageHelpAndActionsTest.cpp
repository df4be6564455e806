#include "addin-pages/tests/RecordingPageFixture.h"

#include "addin-pages/SkinPanel.h"
#include "sounds/RecordingOptions.h"
#include "wizards/ZavBrowserRules.h"

#include <QScreen>

using testing_support::processEventsUntil;

// Starting the help's browser takes seconds: the help waits until the take has started, so
// that the take is not held up and the help does not come up while the user reaches for a button.
TEST_F(RecordingPageTest, TheRecordingHelpOpensOnceTheTakeHasStarted)
{
    TFoSoundDialog2& w = openWindow();
    std::vector<SoundMgrState*> statesAtHelp;
    w.getTrayManager().setHelpShower([&](QWidget* owner, const QString& page) {
        EXPECT_EQ(owner, &w);
        EXPECT_EQ(page, "record.html");
        statesAtHelp.push_back(mgr().State());
    });
    AppProps::setRecordingOptions(0); // the take waits paused
    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !statesAtHelp.empty(); }));
    EXPECT_EQ(statesAtHelp.front(), SoundMgrPausingRecord::instance());
    runTake();
    stopTake();
    QCoreApplication::processEvents();
    EXPECT_EQ(statesAtHelp.size(), 1u);
}

// The help opens beside the window, but on a screen with no room beside it the help window's
// frame must still leave the head's transport free: the user's next press is Stop.
TEST_F(RecordingPageTest, TheRecordingHelpLeavesTheTransportFree)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QPoint window;
    } cases[] = {
        { "at the screen's left edge", screen.topLeft() },
        { "in the middle", screen.center() - QPoint(sound_dialog_shape::kHeadSize.width() / 2, 250) },
        { "at the screen's right edge",
            QPoint(screen.right() - sound_dialog_shape::kHeadSize.width(), screen.top() + 40) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFoSoundDialog2& w = openWindow();
        w.move(c.window);
        // A stand-in of the help's size, placed where the help window places itself.
        std::unique_ptr<QWidget> help;
        w.getTrayManager().setHelpShower(
            TrayManager::helpBesideHead([&](QWidget* owner, const QString&) -> QWidget* {
                help = std::make_unique<QWidget>(owner, Qt::Window);
                std::vector<BrowserMonitor> monitors;
                for (const QScreen* each : QGuiApplication::screens())
                    monitors.push_back({ each->geometry(), each->availableGeometry() });
                help->setGeometry(
                    placeForMode(owner->frameGeometry(), QRect(), zbUnknown, zbLocalHelp, monitors));
                help->show();
                return help.get();
            }));
        prepareTake();
        ASSERT_TRUE(processEventsUntil([&] { return help != nullptr; }));
        QRect transport;
        for (const char* name :
            { "btnPlay", "btnRecord", "btnStop", "btnPrevious", "btnNext", "btnDelete" }) {
            auto* button = w.findChild<QWidget*>(name);
            transport |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
        EXPECT_FALSE(help->frameGeometry().intersects(transport))
            << "help " << help->frameGeometry().x() << "," << help->frameGeometry().y() << " "
            << help->frameGeometry().width() << "x" << help->frameGeometry().height() << ", transport "
            << transport.x() << "," << transport.y();
        // Narrowed, not pushed off the screen's side.
        EXPECT_GE(help->frameGeometry().left(), screen.left());
        EXPECT_LE(help->frameGeometry().right(), screen.right());
        EXPECT_GE(help->width(), 100);
        stopTake();
        help.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecordingPageTest, ActionsGoToTheWindowLaterOrAreDroppedOrRefused)
{
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    stopTake();
    ASSERT_EQ(w.getPlayList()->getSelectedIndex(), 2) << "the take is selected";

    w.getTrayManager().executeAction(87); // the previous sound, once the posted message arrives
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 2);
    QCoreApplication::processEvents();
    EXPECT_NE(w.getPlayList()->getSelectedIndex(), 2);
}

TEST_F(RecordingPageTest, SoundAndSkinPanelActionsWithoutTheirPanelsAndUnknownActions)
{
    openWindow();
    prepareTake();
    for (int action : { 902, 903, 904, 990, 991 })
        EXPECT_NO_THROW(page()->executeAction(action, false)) << action;
    for (int action : { 900, 901, 905, 993 }) {
        try {
            page()->executeAction(action, false);
            ADD_FAILURE() << action << " was taken";
        } catch (const std::exception& ex) {
            EXPECT_EQ(
                QString::fromUtf8(ex.what()), "Invalid recording page action:" + QString::number(action));
        }
    }
    stopTake();
}
