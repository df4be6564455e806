#include "viewer/tests/FotoShowFixture.h"

#include "shell/ZavMenuItem.h"
#include "shell/ZavPopupMenu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

// The photo viewer's popup menu on a real X screen: what the screen shows, not only what the
// widgets draw for themselves.
using namespace tellora;

TEST_F(FotoShowTest, TheSpeakerMarkOpensThePopupMenuOverTheWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the virtual X screen";
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
    ASSERT_TRUE(window->imgZavIcon->isVisible()) << "b.png has a comment";
    auto* menu = qobject_cast<ZavPopupMenu*>(window->popupMenu);
    ASSERT_TRUE(menu);

    QTest::mouseClick(window->imgZavIcon, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return menu->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 10000));
    QAction* play = nullptr;
    for (ZavMenuItem* item : menu->findChildren<ZavMenuItem*>())
        if (item->Tag() == ACTION_PLAY)
            play = item;
    ASSERT_TRUE(play && play->isEnabled());
    // The selected item is filled with the menu's text colour, the others with its face colour.
    // The X server shows the repainted menu a little later, and a pointer resting on the menu may
    // take the selection back; a busy server may also place the menu again after it was first
    // shown. Each attempt reads where the menu is now and opens it again if it has closed (at
    // most ten seconds).
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot;
    QRect playRow;
    QRect top;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!menu->isVisible()) {
            QTest::mouseClick(window->imgZavIcon, Qt::LeftButton, {}, QPoint(20, 20));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 10000));
        }
        menu->setActiveAction(play);
        QTest::qWait(200);
        shot = screen->grabWindow(0).toImage();
        playRow = menu->actionGeometry(play).translated(menu->geometry().topLeft());
        top = menu->actionGeometry(menu->actions().first()).translated(menu->geometry().topLeft());
        if (shot.pixelColor(playRow.left() + 3, playRow.top() + 3) == menu->foregroundColor()
            && shot.pixelColor(top.left() + 3, top.top() + 3) == menu->backgroundColor())
            break;
    }
    testing_support::saveScreenshot(shot, QStringLiteral("FotoShowMenu_x11"));
    EXPECT_EQ(shot.pixelColor(playRow.left() + 3, playRow.top() + 3), menu->foregroundColor())
        << "menu shown: " << menu->isVisible() << " at " << menu->geometry().x() << ","
        << menu->geometry().y();
    EXPECT_EQ(shot.pixelColor(top.left() + 3, top.top() + 3), menu->backgroundColor());
    // And it lies over the window, whose own colour shows beside it.
    EXPECT_TRUE(window->frameGeometry().intersects(menu->geometry()));
    menu->hide();
    EXPECT_TRUE(reports.empty());
}
