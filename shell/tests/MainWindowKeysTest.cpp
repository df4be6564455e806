#include "shell/tests/MainWindowFixture.h"

#include "shell/TfoMainSquare.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "shell/tests/TabStops.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "testing/EventLoopWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <iostream>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

QString nameOf(const QWidget* control)
{
    return control
        ? control->objectName() + QLatin1Char(' ') + QLatin1String(control->metaObject()->className())
        : QStringLiteral("nothing");
}

class MainWindowKeysTest : public MainWindowTest {
public:
    // The window on a.wav, active, as the user has it after starting the program.
    void openActive()
    {
        open({ voice + "/a.wav" });
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    }
    // Presses Tab until the control has the focus; false when Tab never reaches it.
    static bool tabTo(QWidget* control)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i) {
            QWidget* const focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : control->window(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == control;
    }
    TfrSoundRecMain& transport() const { return *window->transportFrame(); }
};

} // namespace

// Every control Tab reaches shows that it has the focus, so that Space never presses a button the
// user cannot see is chosen: the tiles, the transport's buttons and whatever else Tab stops at.
TEST_F(MainWindowKeysTest, EveryTabStopShowsThatItHasTheFocus)
{
    openActive();
    for (const bool filesOpen : { false, true }) {
        SCOPED_TRACE(filesOpen ? "Files open" : "Files closed");
        if (filesOpen) {
            QTest::mouseClick(window->filesHeader(), Qt::LeftButton);
            ASSERT_TRUE(window->filesFrame() && !window->filesFrame()->isHidden());
        }
        const std::vector<QWidget*> stops = testing_support::tabStops(*window);
        ASSERT_GE(stops.size(), 3u);
        for (QWidget* stop : stops)
            std::cout << "Tab stop: " << nameOf(stop).toStdString() << '\n';
        for (QToolButton* button : { transport().btnPlay, transport().btnRecord })
            EXPECT_NE(std::find(stops.begin(), stops.end(), button), stops.end())
                << nameOf(button).toStdString() << " is no Tab stop";
        for (std::size_t i = 0; i < stops.size(); ++i) {
            QWidget& stop = *stops[i];
            QWidget& other = *stops[(i + 1) % stops.size()];
            EXPECT_TRUE(testing_support::showsFocusMark(stop, other)) << nameOf(&stop).toStdString();
        }
        if (filesOpen) {
            window->filesFrame()->list()->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            saveGrab(*window, QStringLiteral("MainWindow_keyboard_on_the_file_list"));
        }
    }
    transport().btnPlay->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    saveGrab(*window, QStringLiteral("MainWindow_keyboard_on_Play"));
}

// A take started from the keyboard on Record: Record's place keeps the focus (its Pause stands
// there during the take), and a Stop, clicked, by Alt+S (also typed in the take's Title or
// Speaker box) or by Space on the Stop button, leaves it on the transport, at Record, not on the
// first tile.
TEST_F(MainWindowKeysTest, TheFocusStaysOnTheTransportThroughATakeAndItsStop)
{
    struct Case {
        const char* what;
        std::function<void(MainWindowKeysTest&)> stop;
    };
    const Case cases[] = {
        { "Stop clicked",
            [](MainWindowKeysTest& t) { QTest::mouseClick(t.transport().btnStop, Qt::LeftButton); } },
        { "Alt+S",
            [](MainWindowKeysTest&) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
            } },
        { "Space on Stop",
            [](MainWindowKeysTest& t) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                ASSERT_EQ(QApplication::focusWidget(), t.transport().btnStop);
                QTest::keyClick(t.transport().btnStop, Qt::Key_Space);
            } },
        { "Alt+S in Title",
            [](MainWindowKeysTest& t) {
                t.transport().edTitle->setFocus(Qt::MouseFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), t.transport().edTitle);
                QTest::keyClick(t.transport().edTitle, Qt::Key_S, Qt::AltModifier);
            } },
        { "Alt+S in Speaker",
            [](MainWindowKeysTest& t) {
                t.transport().edSpeaker->setFocus(Qt::MouseFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), t.transport().edSpeaker);
                QTest::keyClick(t.transport().edSpeaker, Qt::Key_S, Qt::AltModifier);
            } },
    };
    openActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        ASSERT_TRUE(tabTo(transport().btnRecord));
        QTest::keyClick(transport().btnRecord, Qt::Key_Space);
        ASSERT_TRUE(processEventsUntil([] { return manager().State() && manager().State()->isInTake(); }));
        ASSERT_TRUE(processEventsUntil([&] { return transport().btnPauseRec->isEnabled(); }));
        EXPECT_EQ(QApplication::focusWidget(), transport().btnPauseRec)
            << nameOf(QApplication::focusWidget()).toStdString();
        c.stop(*this);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        ASSERT_TRUE(processEventsUntil([&] { return transport().btnRecord->isEnabled(); }));
        EXPECT_EQ(QApplication::focusWidget(), transport().btnRecord)
            << nameOf(QApplication::focusWidget()).toStdString();
    }
    saveGrab(*window, QStringLiteral("MainWindow_keyboard_on_Record_after_Stop"));
}

// Return and Enter press the focused tile, as Space does.
TEST_F(MainWindowKeysTest, ReturnAndEnterPressTheFocusedTile)
{
    openActive();
    QToolButton* edit = window->findChild<QToolButton*>(QStringLiteral("button%1").arg(ACTION_EDIT_SOUND));
    ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
    for (const auto& [key, modifiers] :
        { std::pair { Qt::Key_Return, Qt::NoModifier }, std::pair { Qt::Key_Enter, Qt::KeypadModifier } }) {
        SCOPED_TRACE(key);
        const std::size_t before = wizards->starts.size();
        ASSERT_TRUE(tabTo(edit));
        QTest::keyClick(edit, key, modifiers);
        EXPECT_TRUE(processEventsUntil([&] { return wizards->starts.size() == before + 1; }));
    }
}

// A title typed and not confirmed (neither Return nor the save icon) is not thrown away: it is
// stored as the user leaves the field for Record, or closes the window.
TEST_F(MainWindowKeysTest, ATitleTypedButNotConfirmedIsStoredByRecordAndByTheClose)
{
    enum class Road { Record, Close };
    const struct {
        const char* title;
        Road road;
    } cases[] = { { "Typed before Record", Road::Record }, { "Typed before the close", Road::Close } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        openActive();
        const ISoundTrackPtr typedFor = manager().Sound();
        ASSERT_TRUE(typedFor);
        QTest::mouseClick(transport().lblTitle, Qt::LeftButton);
        ASSERT_FALSE(transport().edTitle->isHidden());
        transport().edTitle->selectAll();
        QTest::keyClicks(transport().edTitle, QString::fromLatin1(c.title));
        if (c.road == Road::Record) {
            QTest::mouseClick(transport().btnRecord, Qt::LeftButton);
            ASSERT_TRUE(
                processEventsUntil([&] { return manager().State() && manager().State()->isInTake(); }));
        } else {
            window->close();
        }
        EXPECT_EQ(typedFor->getTitle(), QString::fromLatin1(c.title));
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string()
                                                         : reports.front().text.toStdString());
        if (c.road == Road::Record) {
            ASSERT_TRUE(processEventsUntil([&] { return transport().btnPauseRec->isEnabled(); }));
            QTest::mouseClick(transport().btnStop, Qt::LeftButton);
            ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        } else {
            EXPECT_TRUE(transport().edTitle->isHidden());
        }
        reports.clear();
        window.reset();
    }
}

// By keys alone: Tab reaches the Files and Transcribe headers, and Space or Return opens their
// panels; Tab reaches the pencil, whose Space opens the title field; after Return stores the
// title, the keys are back on the pencil, where they were, so that a Space that follows opens no
// tile's dialog.
TEST_F(MainWindowKeysTest, EveryPanelAndTheTitleOpenByKeysAndTheKeysComeBackAfterTheTitle)
{
    openActive();
    for (QLabel* header : { window->filesHeader(), window->transcribeHeader() }) {
        SCOPED_TRACE(header->objectName().toStdString());
        const QSize before = window->size();
        ASSERT_TRUE(tabTo(header)) << "Tab never reaches the header";
        QTest::keyClick(header, Qt::Key_Space);
        EXPECT_TRUE(processEventsUntil([&] { return window->size() != before; })) << "the panel did not open";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return window->size() == before; }))
            << "the panel did not close";
    }
    QLabel* pencil = transport().findChild<QLabel*>(QStringLiteral("imgEdit"));
    ASSERT_TRUE(pencil);
    ASSERT_TRUE(tabTo(pencil));
    QTest::keyClick(pencil, Qt::Key_Space);
    ASSERT_FALSE(transport().edTitle->isHidden());
    ASSERT_EQ(QApplication::focusWidget(), transport().edTitle);
    transport().edTitle->selectAll();
    QTest::keyClicks(transport().edTitle, QStringLiteral("By keys"));
    QTest::keyClick(transport().edTitle, Qt::Key_Return);
    EXPECT_EQ(manager().Sound()->getTitle(), QStringLiteral("By keys"));
    EXPECT_EQ(QApplication::focusWidget(), pencil) << nameOf(QApplication::focusWidget()).toStdString();
    // Space there opens the field again, and no tile's dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(transport().edTitle->isHidden());
    EXPECT_TRUE(wizards->starts.empty());
    EXPECT_TRUE(dialogs->opensAsked.empty());
}
