#include "viewer/tests/FotoShowFixture.h"

#include "shell/TfrTopMenu.h"

#include <QGuiApplication>
#include <QScreen>

// The photo viewer's window as the program opens it on an X screen: maximised where a window
// manager does that, at its own size where none does (as on test.sh's screen of 1280 x 1024).
using namespace tellora;

TEST_F(FotoShowTest, TheTopMenuShowsWholeAtTheSizeTheWindowOpensWith)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the virtual X screen";
    window = std::make_unique<TfoFotoShow2>(QStringList { photos + "/b.png" });
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
    settle();
    ASSERT_LE(window->width(), QGuiApplication::primaryScreen()->availableGeometry().width())
        << "the screen is narrower than the window opens";
    saveGrab(*window, QStringLiteral("FotoShowOpened_x11"));
    int tiles = 0;
    for (const QWidget* tile : window->frTop->findChildren<QWidget*>()) {
        if (!tile->isVisible())
            continue;
        ++tiles;
        EXPECT_LE(tile->geometry().right() + 1, window->width())
            << tile->objectName().toStdString() << " " << tile->geometry().x()
            << " reaches past the window's " << window->width() << " pixels";
    }
    EXPECT_GT(tiles, 17 * 3) << "the menu's tiles";
}
