// The suite's windows on a laptop's desktop: a virtual X screen of 1366 x 768 with openbox, which
// frames the windows and keeps a panel at the screen's bottom free (testing/WindowManager.h). The
// windows are this process's own over the fake recorder component, and SwfPeek as a program of
// its own; they are driven as a user drives them, through the window manager (xdotool's clicks
// and keys), and measured as the window manager placed them (xwininfo, xprop). What counts: each
// window's frame, with its title bar and close box, lies inside the work area; the keys of the
// round head work after a click on it; the main window's menu fits it after maximised and
// restored.
#include "addin-pages/tests/SoundDialogFixture.h"

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/web/BrowserControl.h"
#include "shell/FotoImageView.h"
#include "shell/TfoImagePreview.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrTopMenu.h"
#include "shell/TopMenuTables.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"
#include "wizards/TFoZavBrowser.h"
#include "wizards/TfoWizard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <functional>
#include <string>

namespace {

using testing_support::processEventsUntil;
using testing_support::WindowManager;

bool runProgramOk(const std::vector<std::string>& args)
{
    return testing_support::runProgram(args).exitCode == 0;
}

std::string idOf(const QWidget& window)
{
    return std::to_string(window.winId());
}

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class DesktopTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(),
            QRect(0, 0, WindowManager::kScreenWidth, WindowManager::kScreenHeight))
            << "a laptop's screen (xvfb-run -s \"-screen 0 1366x768x24\")";
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
        workArea = QRect(
            0, 0, WindowManager::kScreenWidth, WindowManager::kScreenHeight - WindowManager::kPanelHeight);
        ASSERT_EQ(WindowManager::workArea(), workArea);
        useModule(AppProps::kMainModule);
        ZavSkinProvider::freeInstance();
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        // The pages do not matter here: no browser engine, and whatever it cannot show is told.
        platform::web::BrowserControl::setEngineModule(QString::fromStdString(
            (testing_support::TestEnvironment::makeScratchDir("no-engine") / "missing.so").string()));
        ErrorHandler::instance().setErrorListener([this](const QString& text, int) { reports << text; });
        TFoZavBrowser::setConnectivityCheck([] { return false; });
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        owner.reset();
        mainWindow.reset();
        TFoZavBrowser::setConnectivityCheck(nullptr);
        ErrorHandler::instance().setErrorListener(nullptr);
        platform::web::BrowserControl::setEngineModule(QString());
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        ZavSkinProvider::freeInstance();
        windowManager.stop();
    }

public:
    // For the ways of opening windows below.
    using SoundDialogWindowTest::voice;

    // Waits until the window manager framed the window and the frame lies inside the work area,
    // and a window of this process knows where it stands; false (the frame as it stands in
    // frame) when it does not come to lie there.
    bool frameComesInside(const std::string& window, QRect& frame)
    {
        const QWidget* own = QWidget::find(static_cast<WId>(std::stoull(window)));
        return processEventsUntil(
            [&] {
                frame = WindowManager::frameOf(window);
                return frame.isValid() && workArea.contains(frame) && (!own || own->frameGeometry() == frame);
            },
            5000);
    }
    // The screen as the user sees it, once this process's windows have drawn themselves at the
    // size they have now.
    static void saveScreen(const QString& name)
    {
        QCoreApplication::sendPostedEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->repaint();
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
    }
    // The round head at a place of the screen, active, as the user left it.
    TFoSoundDialog2& openHead(const QPoint& where)
    {
        TFoSoundDialog2& head = open();
        head.move(where);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&head, 5000));
        EXPECT_TRUE(WindowManager::activate(idOf(head)));
        EXPECT_TRUE(processEventsUntil([&] { return head.isActiveWindow(); }, 5000));
        return head;
    }
    // A click on a window of this process, once the window has had it: the keys pressed after it
    // come after the click, as a user's do.
    static bool clickOn(QWidget& window, const QPoint& where)
    {
        struct Release : QObject {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* event) override
            {
                seen = seen || event->type() == QEvent::MouseButtonRelease;
                return false;
            }
        } release;
        window.installEventFilter(&release);
        const bool clicked
            = WindowManager::click(where) && processEventsUntil([&] { return release.seen; }, 5000);
        window.removeEventFilter(&release);
        return clicked;
    }
    // A framed window of the program, as the main window or a document's window stands there.
    QWidget& openOwner(const QRect& place)
    {
        owner = std::make_unique<QWidget>();
        owner->setWindowTitle(QStringLiteral("Owner"));
        owner->setGeometry(place);
        owner->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 5000));
        EXPECT_TRUE(processEventsUntil([&] { return WindowManager::frameOf(idOf(*owner)).isValid(); }, 5000));
        return *owner;
    }

    WindowManager windowManager;
    QRect workArea;
    QStringList reports;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TfoMainSquare> mainWindow;
    QProcess program;
};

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
    saveScreen(QStringLiteral("Desktop-%1").arg(QLatin1String(opening.name)));
    EXPECT_TRUE(inside) << "frame " << describe(frame) << ", work area " << describe(workArea);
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
    { "SwfPeekStartedWithoutASize",
        [](DesktopTest& t) {
            // A movie of no size given ("0 0") opens 800 x 800 large.
            const QString movie = t.voice + "/missing.swf";
            t.program.start(
                QStringLiteral(TELLORA_SWFPEEK), { movie, QStringLiteral("0"), QStringLiteral("0") });
            std::vector<std::string> windows;
            if (t.program.waitForStarted(10000))
                processEventsUntil(
                    [&] {
                        windows = WindowManager::windowsOf(t.program.processId());
                        return !windows.empty();
                    },
                    10000);
            return windows.empty() ? std::string() : windows.front();
        } },
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlacementOnDesktop, ::testing::ValuesIn(kOpenings),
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
