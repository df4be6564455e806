#pragma once

// The suite's windows on a laptop's desktop: a virtual X screen of 1366 x 768 with openbox, which
// frames the windows and keeps a panel at the screen's bottom free (testing/WindowManager.h). The
// windows are this process's own over the fake recorder component, and programs of their own;
// they are driven as a user drives them, through the window manager (xdotool's clicks and keys),
// and measured as the window manager placed them (xwininfo, xprop).
#include "addin-pages/tests/SoundDialogFixture.h"

#include "common/ErrorHandler.h"
#include "platform/web/BrowserControl.h"
#include "shell/TfoMainSquare.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"
#include "wizards/TFoZavBrowser.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <string>

using testing_support::processEventsUntil;
using testing_support::WindowManager;

inline bool runProgramOk(const std::vector<std::string>& args)
{
    return testing_support::runProgram(args).exitCode == 0;
}

inline std::string idOf(const QWidget& window)
{
    return std::to_string(window.winId());
}

inline std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class DesktopTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        const QSize screen = screenSize();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(0, 0), screen))
            << "a laptop's screen (xvfb-run -s \"-screen 0 1366x768x24\"), or the one "
               "TELLORA_DESKTOP_SCREEN names";
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
        workArea = QRect(0, 0, screen.width(), screen.height() - WindowManager::kPanelHeight);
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

    // The screen the tests run on: a laptop's, or a smaller one that TELLORA_DESKTOP_SCREEN names
    // as WIDTHxHEIGHT (a netbook's 1024x600, a small laptop's 800x600).
    static QSize screenSize()
    {
        const QStringList named = qEnvironmentVariable("TELLORA_DESKTOP_SCREEN").split(QLatin1Char('x'));
        if (named.size() == 2)
            return QSize(named[0].toInt(), named[1].toInt());
        return QSize(WindowManager::kScreenWidth, WindowManager::kScreenHeight);
    }
    // The controls of a window of this process that the user cannot reach: shown, but not wholly
    // inside the work area, or cut by the window's edge (a control in a scrolling area counts
    // where its area can scroll to it). Named with where they stand.
    std::vector<std::string> controlsOutOfReach(const std::string& window) const
    {
        std::vector<std::string> outside;
        QWidget* top = QWidget::find(static_cast<WId>(std::stoull(window)));
        if (!top)
            return outside;
        const QRect inWindow = top->rect();
        for (QWidget* control : top->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->isWindow() || control->focusPolicy() == Qt::NoFocus)
                continue;
            bool scrolled = false;
            for (QWidget* up = control->parentWidget(); up && up != top; up = up->parentWidget())
                scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(up);
            if (scrolled)
                continue;
            const QRect place(control->mapTo(top, QPoint(0, 0)), control->size());
            const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
            if (!inWindow.contains(place) || !workArea.contains(onScreen))
                outside.push_back(control->metaObject()->className() + std::string(" ")
                    + control->objectName().toStdString() + " at " + describe(onScreen));
        }
        return outside;
    }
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
        // The limits only stop a hang: with every core busy, the window manager takes seconds.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&head, 30000));
        EXPECT_TRUE(WindowManager::activate(idOf(head)));
        EXPECT_TRUE(processEventsUntil([&] { return head.isActiveWindow(); }, 30000));
        return head;
    }
    // A click on a window of this process or a control of one, once it has had the release (seen
    // before any filter of the program's own can take it): the keys pressed after it come after
    // the click, as a user's do.
    static bool clickOn(QWidget& window, const QPoint& where)
    {
        struct Release : QObject {
            QWidget* target = nullptr;
            bool seen = false;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* widget = qobject_cast<QWidget*>(watched);
                seen = seen
                    || (event->type() == QEvent::MouseButtonRelease && widget
                        && (widget == target || target->isAncestorOf(widget)));
                return false;
            }
        } release;
        release.target = &window;
        qApp->installEventFilter(&release);
        const bool clicked
            = WindowManager::click(where) && processEventsUntil([&] { return release.seen; }, 5000);
        qApp->removeEventFilter(&release);
        return clicked;
    }
    // A click on the middle of a control of this process's windows, once the control has had it.
    static bool clickOnControl(QWidget& control)
    {
        return clickOn(control, control.mapToGlobal(control.rect().center()));
    }
    // The main window as the program opens it, framed by the window manager and active.
    TfoMainSquare& openMainWindow()
    {
        mainWindow = std::make_unique<TfoMainSquare>(QStringList());
        mainWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get(), 5000));
        EXPECT_TRUE(processEventsUntil(
            [&] { return WindowManager::frameOf(idOf(*mainWindow)) == mainWindow->frameGeometry(); }, 5000));
        EXPECT_TRUE(WindowManager::activate(idOf(*mainWindow)));
        EXPECT_TRUE(processEventsUntil([&] { return mainWindow->isActiveWindow(); }, 5000));
        return *mainWindow;
    }
    // A framed window of the program, as the main window or a document's window stands there.
    QWidget& openOwner(const QRect& place)
    {
        owner = std::make_unique<QWidget>();
        owner->setWindowTitle(QStringLiteral("Owner"));
        owner->setGeometry(place);
        owner->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 30000));
        EXPECT_TRUE(
            processEventsUntil([&] { return WindowManager::frameOf(idOf(*owner)).isValid(); }, 30000));
        return *owner;
    }

    WindowManager windowManager;
    QRect workArea;
    QStringList reports;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TfoMainSquare> mainWindow;
    QProcess program;
};
