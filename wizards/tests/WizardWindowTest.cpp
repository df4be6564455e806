// The wizard window offscreen: its look, the button-state table, progress messages, failures
// of steps, forwarded actions, and what closing frees.

#include "wizards/tests/WizardFixture.h"

#include "common/ErrorHandler.h"
#include "common/RecorderMessages.h"
#include "sounds/IZavForm.h"
#include "testing/Screenshots.h"
#include "wizards/StepControls.h"
#include "wizards/TfoWizard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tellora;

namespace {

// Receives the actions a wizard forwards to its owner.
class OwnerForm : public QWidget {
public:
    // The message number is not one of Qt's own event types, so the type is compared as an int
    // before the event is cast. The action is noted and the event still goes on to QWidget.
    bool event(QEvent* e) override
    {
        if (static_cast<int>(e->type()) == WM_EXECUTE_ACTION)
            actions.push_back(static_cast<WindowMessageEvent*>(e)->WParam());
        return QWidget::event(e);
    }
    std::vector<std::intptr_t> actions;
};

// A test may close its wizard and call open() again. The window pointer turns null when the window
// is freed, but manager and step are plain pointers and may be used only while window is set.
class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner gets a fixed place and is shown before the wizard opens, since the wizard is
        // centred on its frame.
        owner.setGeometry(100, 50, 700, 500);
        owner.show();
        open();
    }
    // The window must exist first because the manager is built on it. Ownership of the manager
    // then passes to the window.
    void open()
    {
        window = new TfoWizard(&owner);
        auto mgr = std::make_unique<WizardManager>(window.data(), wpExport);
        // Taken before the move below, after which mgr is empty.
        manager = mgr.get();
        window->setManager(std::move(mgr));
        window->show();
        manager->startWith(QStringLiteral("TStepSelectAnyAction"));
        step = static_cast<TestStep*>(manager->Step());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Does nothing when the test has already closed the wizard, as the pointer is null then.
        delete window.data();
        // A listener set by a test may write into a local of that test, so it must not stay
        // installed after the test body ends.
        ErrorHandler::instance().setErrorListener({});
    }
    QPushButton* ok() { return window->findChild<QPushButton*>(QStringLiteral("btnOk")); }
    QPushButton* cancel() { return window->findChild<QPushButton*>(QStringLiteral("btnCancel")); }

    // The row is in place before SetUp() asks for the step, and as the first member it is
    // destroyed last, after the owner.
    TestStepRows rows { { QStringLiteral("TStepSelectAnyAction") } };
    OwnerForm owner;
    QPointer<TfoWizard> window;
    WizardManager* manager = nullptr;
    TestStep* step = nullptr;
};

} // namespace

TEST_F(WizardWindowTest, ShowsHeaderStepAndFooterCentredOnItsOwner)
{
    window->setHeader(QStringLiteral("Send your message"));
    QCoreApplication::processEvents();
    const QImage shot = testing_support::saveGrab(*window, QStringLiteral("Wizard_window"));
    EXPECT_EQ(window->size(), QSize(585, 549));
    EXPECT_EQ(window->frameGeometry().center(), owner.frameGeometry().center());
    EXPECT_FALSE(window->isModal());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    // The window is 549 high: the header takes rows 0 to 64, the footer starts at 549 - 74 = 475,
    // and the step has the 410 rows between. The samples at y 64 and y 475 sit on the panels'
    // edges.
    const struct {
        const char* what;
        QPoint at;
        QColor colour;
    } samples[] = {
        { "header", QPoint(5, 5), QColor(0, 51, 152) },
        { "header, bottom row", QPoint(580, 64), QColor(0, 51, 152) },
        { "step area", QPoint(5, 70), QColor(Qt::white) },
        { "footer", QPoint(5, 549 - 74), QColor(238, 243, 250) },
        { "footer, corner", QPoint(100, 545), QColor(238, 243, 250) },
    };
    for (const auto& s : samples)
        EXPECT_EQ(shot.pixelColor(s.at), s.colour) << s.what;
    // Relies on the header's label being the first label found in the window.
    auto* header = window->findChildren<QLabel*>().front();
    EXPECT_EQ(header->text(), QStringLiteral("Send your message"));
    EXPECT_EQ(header->mapTo(window, QPoint(0, 0)), QPoint(24, 23));
    EXPECT_EQ(header->font().pixelSize(), 19);
    // Positions are mapped to the window because a button's own position is relative to its
    // parent. The top edge is 24 below the footer's start: 475 + 24 = 499.
    EXPECT_EQ(ok()->mapTo(window, QPoint(0, 0)), QPoint(136, 549 - 74 + 24));
    EXPECT_EQ(cancel()->mapTo(window, QPoint(0, 0)), QPoint(368, 549 - 74 + 24));
    EXPECT_EQ(ok()->size(), QSize(75, 25));
    EXPECT_EQ(step->geometry(), QRect(0, 65, 585, 549 - 65 - 74));

    // Resized, the panels keep their heights and the step fills the space between them.
    window->resize(700, 600);
    QCoreApplication::processEvents();
    // The step gains all the extra height: 600 - 65 - 74 = 461 rows, over the full width of 700.
    EXPECT_EQ(step->geometry(), QRect(0, 65, 700, 600 - 65 - 74));
}

// However far the window is shrunk, its footer keeps both buttons inside it.
TEST_F(WizardWindowTest, ShrinkingTheWindowKeepsItsButtons)
{
    // A state that shows both buttons, as the loop expects both to be visible.
    window->setButtonState(wbsContinueCancel);
    // Header and footer need 65 + 74 = 139 rows together, so the heights 50, 100 and 120 are too
    // low for both, while the last size is only narrow. The test holds whether the window refuses
    // a size or rearranges its panels.
    for (const QSize& size : { QSize(50, 50), QSize(300, 120), QSize(585, 100), QSize(200, 549) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QCoreApplication::processEvents();
        for (QPushButton* button : { ok(), cancel() }) {
            const QRect shown(button->mapTo(window.data(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(window->rect().contains(shown)) << button->objectName().toStdString();
            EXPECT_TRUE(button->isVisible());
        }
    }
    window->resize(50, 50);
    testing_support::saveGrab(*window, QStringLiteral("Wizard_window_least"));
}

TEST_F(WizardWindowTest, ButtonStatesFollowTheTable)
{
    const struct {
        TWizardButtonState state;
        const char* okCaption; // empty: hidden
        const char* cancelCaption;
    } table[] = {
        { wbsContinueCancel, "Continue", "Cancel" },
        { wbsCancel, "", "Cancel" },
        { wbsContinue, "Continue", "" },
        { wbsDone, "", "Done" },
        { wbsOkCancel, "OK", "Cancel" },
        { wbsBack, "", "Back" },
        { wbsNone, "", "" },
    };
    // The rows run on one window, so a state must also undo the one before it: wbsContinue follows
    // wbsCancel and has to show OK again and hide Cancel.
    for (const auto& row : table) {
        window->setButtonState(row.state);
        EXPECT_EQ(ok()->isVisible(), *row.okCaption != 0) << row.state;
        EXPECT_EQ(cancel()->isVisible(), *row.cancelCaption != 0) << row.state;
        if (*row.okCaption) {
            EXPECT_EQ(ok()->text(), QLatin1String(row.okCaption));
        }
        if (*row.cancelCaption) {
            EXPECT_EQ(cancel()->text(), QLatin1String(row.cancelCaption));
        }
    }

    window->setButtonState(wbsOkCancel);
    // The bad value must be refused before either button changes, which the two checks after it
    // confirm.
    EXPECT_EQ(raisedBy([&] { window->setButtonState(static_cast<TWizardButtonState>(9)); }),
        QStringLiteral("Unknown button state: 9"));
    EXPECT_TRUE(ok()->isVisible()) << "the buttons stay as they were";
    EXPECT_EQ(ok()->text(), QStringLiteral("OK"));

    // An empty OK caption hides OK; Cancel keeps its visibility, shown or hidden.
    window->setButtonCaptions(QString(), QStringLiteral("Stop"));
    EXPECT_FALSE(ok()->isVisible());
    EXPECT_TRUE(cancel()->isVisible());
    EXPECT_EQ(cancel()->text(), QStringLiteral("Stop"));
    // This state hides Cancel, so the caption "Stop" given next must not bring the button back.
    window->setButtonState(wbsContinue);
    window->setButtonCaptions(QStringLiteral("Send"), QStringLiteral("Stop"));
    EXPECT_TRUE(ok()->isVisible());
    EXPECT_EQ(ok()->text(), QStringLiteral("Send"));
    EXPECT_FALSE(cancel()->isVisible());
}

// Two routes are tested: worker messages are posted to the window's message target and reach the
// listener, while step messages are posted to the window and reach the current step.
TEST_F(WizardWindowTest, ProgressReachesItsListenerAndTheActiveStepUntilTheWindowCloses)
{
    // Worker progress without a listener: nothing happens, nothing reaches the step.
    postWindowMessage(window->getMessageTarget(), WM_WORKER_PROGRESS, 1, 10);
    flushEvents();
    EXPECT_TRUE(step->progress.empty());

    std::vector<std::intptr_t> heard;
    // The listener keeps the second value of the message, 20 below; the step's list holds the
    // first value of its own message, 7.
    window->setUploadProgressListener([&](WindowMessageEvent& msg) { heard.push_back(msg.LParam()); });
    postWindowMessage(window->getMessageTarget(), WM_WORKER_PROGRESS, 1, 20);
    postWindowMessage(window.data(), WM_STEP_PROGRESS, 7, 0);
    flushEvents();
    EXPECT_EQ(heard, std::vector<std::intptr_t>({ 20 }));
    EXPECT_EQ(step->progress, std::vector<std::intptr_t>({ 7 }));

    // Closing: posted before the close is processed, dropped all the same.
    window->finish();
    postWindowMessage(window->getMessageTarget(), WM_WORKER_PROGRESS, 1, 30);
    postWindowMessage(window.data(), WM_STEP_PROGRESS, 8, 0);
    // Delivers the posted messages while the listener's list can still show a late arrival. The
    // step's list is not read again, because the step goes with the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, std::vector<std::intptr_t>({ 20 }));
    flushEvents();
    EXPECT_FALSE(window) << "a closed wizard is freed";
}

TEST_F(WizardWindowTest, AFailingStepIsReportedAndTheWizardStaysAsItWas)
{
    std::vector<QString> reports;
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { reports.push_back(msg); });
    // Makes the step raise from its OK handler; the error has to end in the error listener and not
    // escape from the click.
    step->failOnOk = true;
    QTest::mouseClick(ok(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("the step failed")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(manager->Step(), step);
    step->failOnOk = false;
    QTest::mouseClick(ok(), Qt::LeftButton);
    // Two clicks but one counted press: the failed one did not count, and the same step still
    // works afterwards.
    EXPECT_EQ(step->okPresses, 1);
}

TEST_F(WizardWindowTest, ForwardedActionsGoToTheOwnerAndCancelClosesAndFreesEverything)
{
    window->forwardAction(ACTION_EMAIL);
    flushEvents();
    EXPECT_EQ(owner.actions, std::vector<std::intptr_t>({ ACTION_EMAIL }));

    // A worker whose end handler is tied to the step ends after the wizard is gone.
    std::unique_ptr<QThread> worker(QThread::create([] {}));
    bool endHandled = false;
    // The step is the connection's context object, so Qt drops the connection when the step is
    // destroyed. Without it the handler would still run after the wizard is gone.
    QObject::connect(worker.get(), &QThread::finished, step, [&] { endHandled = true; });
    // The plain step pointer cannot tell that its object is gone; this one turns null.
    QPointer<TWizardStep> stepAlive = step;
    QTest::mouseClick(cancel(), Qt::LeftButton);
    flushEvents();
    EXPECT_FALSE(window);
    EXPECT_FALSE(stepAlive) << "the steps go with the window";
    worker->start();
    // Waits for the thread to end before the events are flushed, so a finished signal still queued
    // for this thread would be delivered before the check.
    ASSERT_TRUE(worker->wait(5000));
    flushEvents();
    EXPECT_FALSE(endHandled);
    EXPECT_TRUE(owner.isVisible()) << "the owner stays";
}

// Return (and the keypad's Enter) presses the button that has the focus, the wizard's own or a
// step's; anywhere else on the page it presses Continue or OK while that shows, and nothing when
// the page has none. A multi-line field keeps Return for a new line.
TEST_F(WizardWindowTest, ReturnPressesTheFocusedButtonOrThePagesDefault)
{
    // The values index the focused[] array below, so both must keep the same order.
    enum Focus { kOk, kCancel, kStepButton, kLineEdit, kTextEdit };
    const struct {
        const char* what;
        TWizardButtonState state;
        Focus focus;
        Qt::Key key;
        int okPresses;
        int stepButtonPresses;
        bool closed;
        const char* typed;
    } rows[] = {
        { "Return on Continue", wbsContinueCancel, kOk, Qt::Key_Return, 1, 0, false, "" },
        { "Enter on OK", wbsOkCancel, kOk, Qt::Key_Enter, 1, 0, false, "" },
        { "Return on Cancel", wbsContinueCancel, kCancel, Qt::Key_Return, 0, 0, true, "" },
        { "Return on Done", wbsDone, kCancel, Qt::Key_Return, 0, 0, true, "" },
        { "Return on a step's button", wbsContinueCancel, kStepButton, Qt::Key_Return, 0, 1, false, "" },
        { "Return on a step's button without Continue", wbsDone, kStepButton, Qt::Key_Return, 0, 1, false,
            "" },
        { "Return in a line", wbsContinueCancel, kLineEdit, Qt::Key_Return, 1, 0, false, "" },
        { "Enter in a line", wbsOkCancel, kLineEdit, Qt::Key_Enter, 1, 0, false, "" },
        { "Return in a line of a page without Continue", wbsDone, kLineEdit, Qt::Key_Return, 0, 0, false,
            "" },
        { "Return in a text of many lines", wbsContinueCancel, kTextEdit, Qt::Key_Return, 0, 0, false, "\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A row ends with its wizard closed or deleted, so the next one opens a new wizard, with a
        // new step whose counters start at zero.
        if (!window)
            open();
        window->setButtonState(row.state);
        QPushButton* stepButton = makeStepButton(step, "btnStep", QRect(24, 24, 120, 25));
        stepButton->setText(QStringLiteral("Step button"));
        int stepButtonPresses = 0;
        // The handler refers to a counter local to this row, which is fine because the button is
        // freed with the wizard before the row ends.
        QObject::connect(stepButton, &QPushButton::clicked, [&] { ++stepButtonPresses; });
        auto* line = new QLineEdit(step);
        line->setGeometry(24, 64, 200, 21);
        auto* text = new QPlainTextEdit(step);
        text->setGeometry(24, 100, 200, 80);
        // Children added to a parent that is already visible stay hidden until they are shown, and
        // a hidden control cannot take the focus.
        for (QWidget* control : std::initializer_list<QWidget*> { stepButton, line, text })
            control->show();
        // Qt reports a focus widget only for the active window, so the window must be active
        // before the focus is set and checked.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
        QWidget* const focused[] = { ok(), cancel(), stepButton, line, text };
        QWidget* target = focused[row.focus];
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        if (row.focus == kStepButton)
            testing_support::saveGrab(*window, QStringLiteral("Wizard_step_button_focused"));

        QTest::keyClick(target, row.key);
        flushEvents();
        // The counters belong to a step that is freed with the window, so they are read only for
        // rows that leave it open.
        EXPECT_EQ(!window, row.closed);
        if (window) {
            EXPECT_EQ(step->okPresses, row.okPresses);
            // For a focused step button the row expects 0 OK presses and 1 here: one key must not
            // press the page's default as well.
            EXPECT_EQ(stepButtonPresses, row.stepButtonPresses);
            EXPECT_EQ(text->toPlainText(), QLatin1String(row.typed));
            delete window.data();
        }
    }
}
