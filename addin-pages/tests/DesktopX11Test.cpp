// Where the window manager puts the suite's windows on a laptop's desktop (DesktopFixture.h): each
// window's frame, with its title bar and close box, lies inside the work area; the keys of the
// round head work after a click on it; the main window's menu fits it after maximised and
// restored.
#include "addin-pages/tests/DesktopFixture.h"

#include "addin-pages/TFoSkinBrowser.h"
#include "addin-pages/TrayManager.h"
#include "common/FileInfo.h"
#include "shell/FotoImageView.h"
#include "shell/TfoImagePreview.h"
#include "shell/TfrTopMenu.h"
#include "shell/TopMenuTables.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "wizards/TfoWizard.h"

#include <QWindow>

#include <functional>

namespace {

struct Opening {
    const char* name;
    // Opens the window as the user does and answers its X window id (empty when it did not open).
    std::function<std::string(DesktopTest&)> open;
};

void PrintTo(const Opening& o, std::ostream* out)
{
    *out << o.name;
}

class WindowPlacementOnDesktop : public DesktopTest, public ::testing::WithParamInterface<Opening> { };

TEST_P(WindowPlacementOnDesktop, TheFrameWithItsCloseBoxLiesInsideTheWorkArea)
{
    const Opening& opening = GetParam();
    const std::string window = opening.open(*this);
    ASSERT_FALSE(window.empty()) << opening.name << " did not open";
    QRect frame;
    const bool inside = frameComesInside(window, frame);
    saveScreen(QStringLiteral("Desktop-%1-%2x%3")
                   .arg(QLatin1String(opening.name))
                   .arg(workArea.width())
                   .arg(workArea.height()));
    EXPECT_TRUE(inside) << "frame " << describe(frame) << ", work area " << describe(workArea);
    // Every control of it within reach (a window of this process; another program's by its frame).
    for (const std::string& control : controlsOutOfReach(window))
        ADD_FAILURE() << "out of reach: " << control << ", work area " << describe(workArea);
    // The close box in the title bar's right end closes it, as it does any window.
    ASSERT_TRUE(WindowManager::requestClose(window));
    EXPECT_TRUE(processEventsUntil([&] { return !WindowManager::frameOf(window).isValid(); }, 5000))
        << "still shown after the close request";
}

// The help that F1 opens beside the round head (the head's first Record opens the same window).
std::string helpBesideTheHead(DesktopTest& t, const QPoint& headAt)
{
    TFoSoundDialog2& head = t.openHead(headAt);
    EXPECT_TRUE(WindowManager::pressKeys({ "key", "F1" }));
    TFoZavBrowser* help = nullptr;
    if (!processEventsUntil(
            [&] {
                help = TFoZavBrowser::getLiveInstance(&head);
                return help && help->isVisible();
            },
            5000))
        return {};
    return idOf(*help);
}

// Another program of the suite started as the user starts it: its first window.
std::string programWindow(DesktopTest& t, const QString& program, const QStringList& arguments)
{
    t.program.start(program, arguments);
    std::vector<std::string> windows;
    if (t.program.waitForStarted(10000))
        processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(t.program.processId());
                return !windows.empty();
            },
            10000);
    return windows.empty() ? std::string() : windows.front();
}

// The head near the bottom with its tray open on the page of factory.
std::string trayPage(DesktopTest& t, const char* factory)
{
    TFoSoundDialog2& head = t.openHead(QPoint(240, 400));
    if (!head.getTrayManager().showTray(QLatin1String(factory)))
        return std::string();
    processEventsUntil([&] { return head.isTrayOpen(); }, 5000);
    return head.isTrayOpen() ? idOf(head) : std::string();
}

const Opening kOpenings[] = {
    { "HelpBesideTheRoundHead", [](DesktopTest& t) { return helpBesideTheHead(t, QPoint(240, 100)); } },
    { "RoundHeadsTrayOpenedNearTheBottom",
        [](DesktopTest& t) {
            // The tray grows down from the head: it has to move up to stay above the panel.
            TFoSoundDialog2& head = t.openHead(QPoint(240, 400));
            WindowManager::pressKeys({ "keydown", "alt", "key", "m", "keyup", "alt" });
            processEventsUntil([&] { return head.isTrayOpen(); }, 5000);
            return head.isTrayOpen() ? idOf(head) : std::string();
        } },
    // The tray's other pages in the same fitted tray.
    { "OptionsInTheTrayNearTheBottom", [](DesktopTest& t) { return trayPage(t, "OptionsPageFactory"); } },
    { "FoldersInTheTrayNearTheBottom",
        [](DesktopTest& t) { return trayPage(t, "DirectoryListPageFactory"); } },
    { "RecordingInTheTrayNearTheBottom", [](DesktopTest& t) { return trayPage(t, "RecordingPageFactory"); } },
    { "SkinsInTheTrayNearTheBottom", [](DesktopTest& t) { return trayPage(t, "SkinPageFactory"); } },
    { "GreetingCardsOverTheMainWindow",
        [](DesktopTest& t) {
            QWidget& main = t.openOwner(QRect(0, 0, 870, 625));
            TFoZavBrowser* cards
                = TFoZavBrowser::showExternalPage(&main, QStringLiteral("about:blank"), zbGreetingCard);
            return cards ? idOf(*cards) : std::string();
        } },
    { "ImagePreview",
        [](DesktopTest& t) {
            QWidget& main = t.openOwner(QRect(100, 60, 870, 625));
            const QString picture = t.voice + "/photo.jpg";
            QImage photo(1600, 1200, QImage::Format_RGB32);
            photo.fill(Qt::darkCyan);
            photo.save(picture);
            auto* preview = new TfoImagePreview(&main, FileInfo::create(picture));
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
            // The grab shows the photo.
            processEventsUntil([&] { return preview->imageView()->hasPicture(); }, 5000);
            return idOf(*preview);
        } },
    { "WizardOverAWindowNearTheBottom",
        [](DesktopTest& t) {
            QWidget& near = t.openOwner(QRect(900, 600, 300, 100));
            auto* wizard = new TfoWizard(&near);
            wizard->show();
            return idOf(*wizard);
        } },
    { "SkinBrowserFromTheRoundHead",
        [](DesktopTest& t) {
            // The quick menu's "More skins..." opens the skin catalogue in a browser of 1008 x 726.
            TFoSoundDialog2& head = t.openHead(QPoint(240, 100));
            head.executeAction(41, false);
            TFoSkinBrowser* browser = head.findChild<TFoSkinBrowser*>();
            return browser ? idOf(*browser) : std::string();
        } },
    { "TelloraMainWindow", [](DesktopTest& t) { return idOf(t.openMainWindow()); } },
    { "ViewerStartedOnAPhoto",
        [](DesktopTest& t) {
            const QString photo = t.voice + "/photo.jpg";
            QImage picture(1600, 1200, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(photo);
            return programWindow(t, QStringLiteral(TELLORA_ZAVVIEWREC), { photo });
        } },
    { "SwfPeekStartedWithoutASize",
        [](DesktopTest& t) {
            // A movie of no size given ("0 0") opens 800 x 800 large.
            const QString movie = t.voice + "/missing.swf";
            return programWindow(
                t, QStringLiteral(TELLORA_SWFPEEK), { movie, QStringLiteral("0"), QStringLiteral("0") });
        } },
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlacementOnDesktop, ::testing::ValuesIn(kOpenings),
    [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

// Escape closes the window it is pressed in, as its Close does: the help, the image preview and
// the skin and sound browser.
class EscapeOnDesktop : public DesktopTest, public ::testing::WithParamInterface<Opening> { };

TEST_P(EscapeOnDesktop, EscapeClosesTheWindow)
{
    const std::string window = GetParam().open(*this);
    ASSERT_FALSE(window.empty()) << GetParam().name << " did not open";
    QRect frame;
    ASSERT_TRUE(frameComesInside(window, frame));
    ASSERT_TRUE(WindowManager::activate(window));
    const QWidget* own = QWidget::find(static_cast<WId>(std::stoull(window)));
    ASSERT_TRUE(own);
    ASSERT_TRUE(processEventsUntil([&] { return own->isActiveWindow(); }, 5000));
    saveScreen(QStringLiteral("Desktop-Escape-%1").arg(QLatin1String(GetParam().name)));
    ASSERT_TRUE(WindowManager::pressKeys({ "key", "Escape" }));
    EXPECT_TRUE(processEventsUntil([&] { return !WindowManager::frameOf(window).isValid(); }, 5000))
        << "still shown after Escape";
}

std::vector<Opening> closedByEscape()
{
    std::vector<Opening> openings;
    for (const Opening& opening : kOpenings) {
        for (const char* name : { "HelpBesideTheRoundHead", "ImagePreview", "SkinBrowserFromTheRoundHead" })
            if (std::string(opening.name) == name)
                openings.push_back(opening);
    }
    return openings;
}

INSTANTIATE_TEST_SUITE_P(Windows, EscapeOnDesktop, ::testing::ValuesIn(closedByEscape()),
    [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

// The head has no title bar: a click on an empty part of it leaves it the active window, and its
// keys work at once; Tab reaches its buttons, and Space presses the one that has the focus.
TEST_F(DesktopTest, TheRoundHeadsKeysWorkAfterAClickOnIt)
{
    TFoSoundDialog2& head = openHead(QPoint(240, 100));
    // Left of the transport, inside the head's outline and on none of its controls.
    const QPoint empty = head.geometry().topLeft() + QPoint(40, 80);
    ASSERT_EQ(head.childAt(QPoint(40, 80)), nullptr);
    ASSERT_TRUE(clickOn(head, empty));
    ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "m", "keyup", "alt" }));
    EXPECT_TRUE(processEventsUntil([&] { return head.isTrayOpen(); }, 5000)) << "Alt+M opens the menu page";
    saveScreen(QStringLiteral("Desktop-HeadKeysAfterAClick"));

    ASSERT_TRUE(clickOn(head, head.geometry().topLeft() + QPoint(40, 80)));
    QWidget* focused = nullptr;
    for (int tab = 0; tab < 30 && focused != head.findChild<QWidget*>("btnHelp"); ++tab) {
        ASSERT_TRUE(WindowManager::pressKeys({ "key", "Tab" }));
        processEventsUntil([&] { return QApplication::focusWidget() != focused; }, 1000);
        focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && focused->window() == &head) << "Tab left the head";
    }
    ASSERT_EQ(focused, head.findChild<QWidget*>("btnHelp")) << "Tab reaches the head's buttons";
    saveScreen(QStringLiteral("Desktop-HeadHelpButtonFocused"));
    ASSERT_TRUE(WindowManager::pressKeys({ "key", "space" }));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            TFoZavBrowser* help = TFoZavBrowser::getLiveInstance(&head);
            return help && help->isVisible();
        },
        5000))
        << "Space on the help button opens the help";
}

// The help closes with Escape: its page has no button for it.
TEST_F(DesktopTest, EscapeClosesTheHelp)
{
    const std::string help = helpBesideTheHead(*this, QPoint(240, 100));
    ASSERT_FALSE(help.empty());
    ASSERT_TRUE(WindowManager::activate(help));
    ASSERT_TRUE(WindowManager::pressKeys({ "key", "Escape" }));
    EXPECT_TRUE(processEventsUntil([&] { return !WindowManager::frameOf(help).isValid(); }, 5000));
}

// Maximised and restored through the window manager, the main window shows the menu that fits it.
TEST_F(DesktopTest, TheMainWindowsMenuFitsAfterMaximisedAndRestored)
{
    mainWindow = std::make_unique<TfoMainSquare>(QStringList());
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get(), 5000));
    TfrTopMenu& menu = *mainWindow->topMenu();
    const int narrowWidth = mainWindow->width();
    ASSERT_LT(narrowWidth, topMenuRightEdge(tvZavMainWide));
    ASSERT_TRUE(WindowManager::activate(idOf(*mainWindow)));
    ASSERT_TRUE(
        runProgramOk({ "wmctrl", "-i", "-r", idOf(*mainWindow), "-b", "add,maximized_vert,maximized_horz" }));
    ASSERT_TRUE(processEventsUntil([&] { return mainWindow->width() > 1300; }, 5000));
    EXPECT_EQ(menu.Style(), tvZavMainWide);
    ASSERT_TRUE(runProgramOk(
        { "wmctrl", "-i", "-r", idOf(*mainWindow), "-b", "remove,maximized_vert,maximized_horz" }));
    ASSERT_TRUE(processEventsUntil([&] { return mainWindow->width() == narrowWidth; }, 5000));
    EXPECT_EQ(menu.Style(), tvZavMain);
    for (const QWidget* tile : menu.findChildren<QWidget*>()) {
        if (tile->isVisible()) {
            EXPECT_LE(tile->geometry().right() + 1, mainWindow->width()) << tile->objectName().toStdString();
        }
    }
    saveScreen(QStringLiteral("Desktop-MainWindowRestored"));
}

} // namespace

namespace {

// The control of the head that has the keyboard focus, once the head is the active window again
// and has given the focus to one; null when that does not come.
QWidget* focusOnceActive(TFoSoundDialog2& head)
{
    QWidget* focused = nullptr;
    processEventsUntil(
        [&] {
            focused = QApplication::focusWidget();
            return head.isActiveWindow() && focused && focused->window() == &head;
        },
        5000);
    return focused && focused->window() == &head ? focused : nullptr;
}

} // namespace

// On a first start Alt+R records and opens the help beside the head, which leaves the head the
// keys: the focus stays on the transport the take was started with and a Space pauses or resumes
// the take, also when the user had the help open with F1 before (the help is one window, shown
// again). Help the user asks for with F1 takes the keys, also after the take's help; closed, the
// keys come back to the transport, never to the head's close box, and the window and its take stay.
TEST_F(DesktopTest, TheHelpOfAFirstTakeLeavesTheTransportTheKeys)
{
    // The help of a first take shows only where its pages can be reached.
    TFoZavBrowser::setConnectivityCheck([] { return true; });
    TFoSoundDialog2& head = openHead(QPoint(240, 100));
    SoundMgr& mgr = SoundMgr::getInstance();
    TFoZavBrowser* help = nullptr;
    const auto helpShown = [&] {
        help = TFoZavBrowser::getLiveInstance(&head);
        return help && help->isVisible() && help->windowHandle() && help->windowHandle()->isExposed();
    };
    const auto userOpensAndClosesTheHelp = [&] {
        ASSERT_TRUE(WindowManager::pressKeys({ "key", "F1" }));
        ASSERT_TRUE(processEventsUntil([&] { return helpShown() && help->isActiveWindow(); }, 10000))
            << "F1's help takes the keys";
        ASSERT_TRUE(WindowManager::pressKeys({ "key", "Escape" }));
        ASSERT_TRUE(processEventsUntil([&] { return !help->isVisible(); }, 5000));
    };
    const auto onTheTransport = [](const QWidget* focused) {
        // Record, or Pause in its place (the two take turns there while the take pauses).
        return focused
            && (focused->objectName() == QLatin1String("btnRecord")
                || focused->objectName() == QLatin1String("btnPauseRec"));
    };
    const auto spaceGoesToTheTake = [&] {
        SoundMgrState* const before = mgr.State();
        ASSERT_TRUE(WindowManager::pressKeys({ "key", "space" }));
        EXPECT_TRUE(processEventsUntil([&] { return mgr.State() != before; }, 5000));
        EXPECT_TRUE(mgr.State() && mgr.State()->isInTake()) << "Space pauses or resumes the take";
    };

    ASSERT_NO_FATAL_FAILURE(userOpensAndClosesTheHelp());
    ASSERT_TRUE(focusOnceActive(head)) << "the head has the keys again";
    ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "r", "keyup", "alt" }));
    ASSERT_TRUE(processEventsUntil([&] { return mgr.State() && mgr.State()->isInTake(); }, 10000))
        << "Alt+R started no take";
    ASSERT_TRUE(processEventsUntil(helpShown, 10000)) << "the first take opens the help";
    QWidget* focused = focusOnceActive(head);
    saveScreen(QStringLiteral("Desktop-HelpOfAFirstTake"));
    ASSERT_TRUE(focused) << "the head keeps the keys";
    EXPECT_FALSE(help->isActiveWindow());
    EXPECT_TRUE(onTheTransport(focused)) << "the focus is on " << focused->objectName().toStdString();
    spaceGoesToTheTake();

    // F1 while the take's help stands beside the window, and again once it is closed.
    ASSERT_NO_FATAL_FAILURE(userOpensAndClosesTheHelp());
    ASSERT_NO_FATAL_FAILURE(userOpensAndClosesTheHelp());
    focused = focusOnceActive(head);
    saveScreen(QStringLiteral("Desktop-HeadAfterTheHelpOfAFirstTake"));
    ASSERT_TRUE(focused) << "the head has the keys again";
    EXPECT_TRUE(onTheTransport(focused)) << "the focus is on " << focused->objectName().toStdString();
    spaceGoesToTheTake();
    EXPECT_TRUE(head.isVisible()) << "the window stays";
    head.executeAction(ACTION_STOP, false);
    EXPECT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }, 10000));
}
