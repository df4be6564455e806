#include "shell/tests/MainWindowFixture.h"

#include "common/SharedCodeVariant.h"
#include "shell/PanelLayout.h"
#include "shell/ShellLook.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrTranscribe.h"
#include "testing/RecordingUserDialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

// The panels of the main window as they open and close, on the screen sets that ctest gives
// through the offscreen platform's configuration: one 1280 x 1024 screen, one 800 x 600 screen,
// or two 1280 x 1024 screens side by side (the window then stands on the right one).

using namespace tellora;

namespace {

class PanelWindowTest : public MainWindowTest {
protected:
    // The window at the given size, its top at top pixels below its monitor's top.
    TfoMainSquare& openAt(int width, int height, int top)
    {
        open();
        QScreen* target = QGuiApplication::screens().last();
        if (window->windowHandle())
            window->windowHandle()->setScreen(target);
        window->resize(width, height);
        window->move(target->geometry().left() + 20, target->geometry().top() + top);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->screen(), target);
        EXPECT_EQ(window->frameGeometry().top(), target->geometry().top() + top) << "no frame margins";
        return *window;
    }
    QRect monitor() const { return window->screen()->geometry(); }
    static QColor headerColour(QLabel* header) { return header->palette().color(QPalette::Window); }
    bool filesOpen() const { return window->filesFrame() && window->filesFrame()->isVisible(); }
    bool transcribeOpen() const
    {
        return window->transcribeFrame() && window->transcribeFrame()->isVisible();
    }
    void expectHeaders(bool files, bool transcribe)
    {
        EXPECT_EQ(headerColour(window->filesHeader()), files ? ShellLook::kDarkBlue : ShellLook::kBlue);
        EXPECT_EQ(
            headerColour(window->transcribeHeader()), transcribe ? ShellLook::kDarkBlue : ShellLook::kBlue);
    }
    QString screenName() const { return window->screen()->name(); }
};

} // namespace

TEST_F(PanelWindowTest, NarrowerThan800OnePanelAtATimeAndEachHeaderShowsItsState)
{
    TfoMainSquare& w = openAt(732, 366, 10);
    const QImage closed = w.filesHeader()->grab().toImage();
    QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
    ASSERT_TRUE(filesOpen());
    expectHeaders(true, false);
    EXPECT_NE(w.filesHeader()->grab().toImage(), closed) << "the header's arrow and colour change";
    const QRect files = w.filesFrame()->geometry();
    EXPECT_EQ(files.top(), w.strip()->geometry().bottom() + 1) << "right below the strip";
    EXPECT_EQ(files.width(), w.width());
    EXPECT_EQ(files.bottom(), w.height() - 1);

    QTest::mouseClick(w.transcribeHeader(), Qt::LeftButton);
    EXPECT_TRUE(transcribeOpen());
    EXPECT_FALSE(filesOpen()) << "too narrow for two";
    expectHeaders(false, true);
    EXPECT_EQ(w.transcribeFrame()->geometry(), files) << "it takes the place of the Files panel";
    saveGrab(w, QStringLiteral("Panels_narrow_transcribe_") + screenName());

    // The panel's own header closes it and the window gives its height back.
    QTest::mouseClick(w.transcribeHeader(), Qt::LeftButton);
    EXPECT_FALSE(transcribeOpen());
    expectHeaders(false, false);
    EXPECT_EQ(w.height(), 366);
    EXPECT_EQ(w.strip()->geometry().bottom(), 365) << "the strip back at the bottom edge";
    EXPECT_EQ(closed, w.filesHeader()->grab().toImage());
}

// Inside an office program the window has no file list: the Files header is a blank strip, and
// clicks on it open no panel, show no box and leave the window's size; the Transcribe header
// beside it still opens its panel.
TEST_F(PanelWindowTest, InTheAddInTheBlankFilesStripTakesNoClicks)
{
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    struct MainProgramAgain {
        ~MainProgramAgain() { setSharedCodeVariant(SharedCodeVariant::MainProgram); }
    } mainProgramAgain;
    auto dialogs = RecordingUserDialogs::install();
    TfoMainSquare& w = openAt(732, 366, 10);
    const QImage blank = w.filesHeader()->grab().toImage();
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton, {}, QPoint(4, 4));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().text.toStdString();
    EXPECT_FALSE(filesOpen());
    EXPECT_FALSE(w.filesFrame()) << "no file list is made";
    EXPECT_EQ(w.height(), 366);
    EXPECT_EQ(w.filesHeader()->grab().toImage(), blank);

    QTest::mouseClick(w.transcribeHeader(), Qt::LeftButton);
    EXPECT_TRUE(transcribeOpen());
    saveGrab(w, QStringLiteral("Panels_addin_files_strip_clicked_") + screenName());
}

TEST_F(PanelWindowTest, From800OnBothPanelsStandSideBySideAsTheStripsHalves)
{
    for (int width : { 1280, 800 }) {
        SCOPED_TRACE(width);
        TfoMainSquare& w = openAt(width, 366, 10);
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
        QTest::mouseClick(w.transcribeHeader(), Qt::LeftButton);
        ASSERT_TRUE(filesOpen());
        ASSERT_TRUE(transcribeOpen());
        expectHeaders(true, true);
        const QRect files = w.filesFrame()->geometry();
        const QRect transcribe = w.transcribeFrame()->geometry();
        EXPECT_EQ(files.left(), 0);
        EXPECT_EQ(files.width(), w.filesHeader()->width());
        EXPECT_EQ(transcribe.left(), w.transcribeHeader()->x());
        EXPECT_EQ(transcribe.right(), w.width() - 1);
        EXPECT_EQ(files.top(), transcribe.top());
        EXPECT_EQ(files.height(), transcribe.height());
        saveGrab(w, QStringLiteral("Panels_both_open_%1_").arg(width) + screenName());

        // Closing one leaves the other over the full width, and the window keeps its height.
        const int height = w.height();
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
        EXPECT_FALSE(filesOpen());
        EXPECT_TRUE(transcribeOpen());
        EXPECT_EQ(w.height(), height);
        EXPECT_EQ(w.transcribeFrame()->geometry().width(), w.width());
        window.reset();
    }
}

TEST_F(PanelWindowTest, APanelLowerThan50ClosesBothAndTheWindowFitsTheStrip)
{
    TfoMainSquare& w = openAt(1000, 366, 10);
    QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
    QTest::mouseClick(w.transcribeHeader(), Qt::LeftButton);
    const int panelTop = w.filesFrame()->y();
    w.resize(1000, panelTop + 50);
    EXPECT_TRUE(filesOpen()) << "exactly 50 pixels still stand";
    EXPECT_EQ(w.filesFrame()->height(), 50);
    w.resize(1000, panelTop + 49);
    EXPECT_FALSE(filesOpen());
    EXPECT_FALSE(transcribeOpen());
    expectHeaders(false, false);
    EXPECT_EQ(w.height(), w.strip()->geometry().bottom() + 1);
    saveGrab(w, QStringLiteral("Panels_closed_too_low_") + screenName());
}

TEST_F(PanelWindowTest, TheWindowGrowsWithinItsWorkAreaMovingUpWhenNearTheBottom)
{
    struct Case {
        const char* name;
        int below; // pixels between the window's bottom and the monitor's
    };
    const Case cases[] = { { "near the bottom", 100 }, { "some room", 300 }, { "plenty of room", 500 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int top = QGuiApplication::screens().last()->geometry().height() - 366 - c.below;
        if (top < 0)
            continue; // this monitor is too low for the case
        TfoMainSquare& w = openAt(732, 366, top);
        const QRect before = w.frameGeometry();
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
        ASSERT_TRUE(filesOpen());
        // A monitor too low for 250 more: the growth stops at its bottom, and the room above the
        // transport frame gives the panel the rest.
        const int growth = c.below <= 250 ? std::min(250, monitor().height() - 366) : std::min(c.below, 350);
        EXPECT_EQ(w.height(), 366 + growth);
        EXPECT_EQ(w.filesFrame()->height(), c.below <= 250 ? 250 : growth);
        if (c.below <= 250) {
            EXPECT_EQ(w.frameGeometry().top(), std::max(monitor().top(), monitor().bottom() + 1 - 366 - 250));
        } else {
            EXPECT_EQ(w.frameGeometry().top(), before.top()) << "room below: the window stays";
        }
        EXPECT_EQ(w.frameGeometry().left(), before.left());
        EXPECT_TRUE(monitor().contains(w.frameGeometry()));
        // Closed, the panel gives back what the window grew by.
        QTest::mouseClick(w.filesHeader(), Qt::LeftButton);
        EXPECT_EQ(w.height(), 366);
        window.reset();
    }
}
