/*
 * Drives TfoAudioSnip from the screen grab through whitening and dragging to the chosen picture.
 * The fixture installs a picture source and recorded dialogs as process-wide instances, and
 * capture() brings a snip to the point where it covers the screen. The tests then send it mouse
 * and key events and wait in the event loop for what follows later. The last test uses the
 * desktop's own grab and runs only on an X server.
 */
#include <gtest/gtest.h>

#include "common/tests/FileFixtures.h"
#include "shell/ScreenGrabber.h"
#include "shell/TfoAudioSnip.h"
#include "testing/EventLoopWait.h"
#include "testing/PictureSourceFakes.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace tellora;
using testing_support::PictureGrabber;
using testing_support::processEventsUntil;

namespace {

// A desktop of colour gradients, so that every rectangle of it looks different.
QImage gradientDesktop(int w, int h)
{
    // Red grows with x, green with y, and blue stays 40, so the pixel at 0, 0 is (0, 0, 40). The
    // tests work out their expected colours from this.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 40));
    return image;
}

// The event goes straight to the widget and is handled before the call returns, so its effect can
// be checked on the next line. A move names no button of its own, and buttons is the state after
// the event, hence Qt::NoButton for a release.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Goes by way of the midpoint, so the widget has to follow a selection that changes during the
// drag.
void drag(QWidget* w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// snip is a QPointer because a snip can delete itself: the pointer then turns null, and the tests
// take that as the sign that it has closed.
class AudioSnipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        grabber = std::make_shared<PictureGrabber>(gradientDesktop(400, 300));
        ScreenGrabber::setInstance(grabber);
        owner.resize(300, 200);
        owner.show();
    }
    // The snip goes first, while owner and the installed instances still exist. When it has
    // already closed itself the pointer is null and delete does nothing. The instances are static,
    // so without the reset the next test would meet those of this one.
    void TearDown() override
    {
        delete snip.data();
        ScreenGrabber::setInstance(nullptr);
        UserDialogs::setInstance(nullptr);
    }
    // Starts a snip and waits until it covers the screen.
    void capture()
    {
        snip = new TfoAudioSnip(&owner);
        snip->setOnImageSelected([this](QObject* sender) {
            ++selections;
            EXPECT_EQ(sender, snip.data());
        });
        // A test may capture several times while the count of grabs runs on, so it is compared
        // with its value before this capture and not with 0.
        const int grabsBefore = grabber->grabs;
        snip->captureScreen();
        EXPECT_FALSE(owner.isVisible()) << "the main window leaves the screen before the picture is taken";
        EXPECT_EQ(grabber->grabs, grabsBefore) << "the picture waits for the main window to go";
        // The snip may delete itself while events are processed, so the pointer is tested before
        // isVisible(). A failed assertion returns from capture() only; the calling test goes on.
        ASSERT_TRUE(processEventsUntil([&] { return snip && snip->isVisible(); }));
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::shared_ptr<PictureGrabber> grabber;
    QWidget owner;
    QPointer<TfoAudioSnip> snip;
    int selections = 0;
};

} // namespace

TEST(AudioSnip, WhiteningLiftsEveryChannelIntoTheTopThirdOfItsRange)
{
    struct Case {
        QRgb in, out;
    };
    // 0.7 of 255 is 178.5, and 0.3 of the old value is added. So 100 gives 208.5 and becomes 208,
    // 10 gives 181.5 and becomes 181, and 254 gives 254.7 and stays 254: fractions are dropped,
    // not rounded.
    const Case cases[] = {
        { qRgb(0, 0, 0), qRgb(178, 178, 178) }, { qRgb(255, 255, 255), qRgb(255, 255, 255) },
        { qRgb(100, 10, 254), qRgb(208, 181, 254) }, // floor(178.5 + 0.3 c)
    };
    for (const Case& c : cases) {
        // Two pixels wide with the second one read, so that lightening only the first would fail.
        // The mask leaves the top byte out of the comparison, as it holds no colour.
        QImage image(2, 1, QImage::Format_RGB32);
        image.fill(c.in);
        TfoAudioSnip::lightenBitmap(image, 0.7);
        EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, c.out & 0xFFFFFF) << std::hex << c.in;
    }
}

TEST_F(AudioSnipTest, TheWhitenedDesktopCoversTheScreenAndTheMainWindowComesBack)
{
    capture();
    EXPECT_EQ(grabber->grabs, 1);
    EXPECT_TRUE(owner.isVisible());
    EXPECT_EQ(snip->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(snip->getPictureSize(), QPoint(400, 300));
    // Blue is 178.5 + 0.3 * 40 = 190.5, cut to 190; red and green start from 0 and become 178.
    const QColor corner = snip->picture().pixelColor(0, 0); // (0, 0, 40) on the desktop
    EXPECT_EQ(corner, QColor(178, 178, 190));
    testing_support::saveGrab(*snip, QStringLiteral("AudioSnip_whitened"));
}

TEST_F(AudioSnipTest, ADragEitherWaySelectsTheSameRectangleInItsRealColours)
{
    const QImage desktop = gradientDesktop(400, 300);
    const QRect wanted(30, 40, 120, 70);
    for (const bool backwards : { false, true }) {
        SCOPED_TRACE(backwards ? "bottom right to top left" : "top left to bottom right");
        selections = 0;
        capture();
        // QRect's bottomRight() is the last pixel inside, here 149, 109. One more each way gives
        // 150, 110, and the drag from 30, 40 then spans exactly 120 x 70.
        const QPoint a = wanted.topLeft(), b = wanted.bottomRight() + QPoint(1, 1);
        mouse(snip, QEvent::MouseButtonPress, backwards ? b : a, Qt::LeftButton);
        mouse(snip, QEvent::MouseMove, backwards ? a : b, Qt::LeftButton);
        EXPECT_TRUE(snip->isCapturing());
        EXPECT_EQ(snip->currentSelection(), wanted);
        // While the button is held the timer reveals the band in real colours.
        ASSERT_TRUE(
            processEventsUntil([&] { return snip->picture().pixel(60, 60) == desktop.pixel(60, 60); }, 2000));
        // The band ends before 150, 110, so 60, 60 lies inside it and 200, 200 outside.
        EXPECT_NE(snip->picture().pixel(200, 200), desktop.pixel(200, 200)) << "outside stays whitened";
        mouse(snip, QEvent::MouseButtonRelease, backwards ? a : b, Qt::NoButton);
        // The choice is reported some time after the release, and only then is picture() the
        // cut-out part. Until that moment it still has the size of the whole screen.
        ASSERT_TRUE(processEventsUntil([&] { return selections == 1; }, 3000));
        EXPECT_EQ(snip->getPictureSize(), QPoint(120, 70));
        // Comparing two QImages includes their format, so the expected part is converted first.
        EXPECT_EQ(snip->picture(), desktop.copy(wanted).convertToFormat(snip->picture().format()));

        const QString jpeg = scratchDir("snip") + "/snip.jpg";
        ASSERT_TRUE(snip->saveAsJpeg(jpeg, 85));
        EXPECT_EQ(QImageReader(jpeg).size(), QSize(120, 70));
        delete snip.data();
    }
}

TEST_F(AudioSnipTest, EscapeAnEmptyClickOrARefusedGrabCloseTheSnipWithoutAPicture)
{
    enum Ending { kEscape, kClickWithoutDrag, kRefused };
    // kRefused has to stay last: it replaces the installed grabber by one with an empty picture,
    // and capture() would wait in vain for a snip in any turn after it.
    for (const Ending ending : { kEscape, kClickWithoutDrag, kRefused }) {
        SCOPED_TRACE(ending);
        selections = 0;
        dialogs->beeps = 0;
        if (ending == kRefused) {
            ScreenGrabber::setInstance(std::make_shared<PictureGrabber>(QImage()));
            snip = new TfoAudioSnip(&owner);
            snip->setOnImageSelected([this](QObject*) { ++selections; });
            snip->captureScreen();
            ASSERT_TRUE(processEventsUntil([&] { return snip.isNull(); })) << "released at once";
            EXPECT_EQ(dialogs->beeps, 1);
            EXPECT_TRUE(owner.isVisible());
        } else {
            capture();
            if (ending == kEscape) {
                // Escape comes with the button still down and a band already drawn, so a selection
                // under way has to be dropped too.
                mouse(snip, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
                mouse(snip, QEvent::MouseMove, QPoint(90, 90), Qt::LeftButton);
                QTest::keyClick(snip.data(), Qt::Key_Escape);
            } else {
                mouse(snip, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
                mouse(snip, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::NoButton);
            }
            ASSERT_TRUE(processEventsUntil([&] { return snip.isNull(); }, 3000));
            // Only the refused grab beeps; a user who gives up hears nothing.
            EXPECT_EQ(dialogs->beeps, 0);
        }
        EXPECT_EQ(selections, 0);
    }
}

// On a real X server: the desktop's own grab sees the windows on it.
TEST(AudioSnipOnX11, GrabsTheScreenWithTheWindowsOnItButNotTheMainWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server (ctest label x11)";
    }
    auto dialogs = RecordingUserDialogs::install();
    ScreenGrabber::setInstance(nullptr);
    auto coloured = [](QColor colour, QRect where) {
        // Without a frame and without the window manager the window lands exactly on the given
        // rectangle, which the fixed pixel positions below depend on.
        auto* w = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, colour);
        w->setPalette(pal);
        w->setGeometry(where);
        w->show();
        return w;
    };
    // The pixels probed later are the centres of the two windows: 140, 125 for this one and 480,
    // 360 for the main window.
    std::unique_ptr<QWidget> other(coloured(QColor(200, 0, 200), QRect(40, 50, 200, 150)));
    std::unique_ptr<QWidget> mainWindow(coloured(QColor(250, 250, 0), QRect(400, 300, 160, 120)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
    // Exposed is not yet drawn: the X server shows both windows' colours a little later.
    ASSERT_TRUE(processEventsUntil([] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(140, 125) == QColor(200, 0, 200)
            && screen.pixelColor(480, 360) == QColor(250, 250, 0);
    }));

    QPointer<TfoAudioSnip> snip = new TfoAudioSnip(mainWindow.get());
    int selections = 0;
    snip->setOnImageSelected([&](QObject*) { ++selections; });
    snip->captureScreen();
    ASSERT_TRUE(processEventsUntil([&] { return snip && snip->isVisible(); }, 5000)) << "the grab failed";
    const QImage whitened = snip->picture();
    testing_support::saveScreenshot(whitened, QStringLiteral("AudioSnip_x11_desktop"));
    EXPECT_EQ(snip->getPictureSize(),
        QPoint(QGuiApplication::primaryScreen()->geometry().width(),
            QGuiApplication::primaryScreen()->geometry().height()));
    // The main window was away while the picture was taken.
    const QColor underMain = whitened.pixelColor(480, 360);
    // The main window's yellow (250, 250, 0) would whiten to about (253, 253, 178). These bounds
    // recognise that colour and leave open what the desktop shows there instead.
    EXPECT_FALSE(underMain.red() > 240 && underMain.green() > 240 && underMain.blue() < 200);

    // The drag stays within the other window, which covers 40 to 240 across and 50 to 200 down, so
    // the whole 140 x 110 picture must have its unwhitened colour.
    drag(snip, QPoint(60, 70), QPoint(200, 180));
    ASSERT_TRUE(processEventsUntil([&] { return selections == 1; }, 3000));
    const QImage chosen = snip->picture();
    ASSERT_EQ(chosen.size(), QSize(140, 110));
    for (const QPoint p : { QPoint(0, 0), QPoint(70, 55), QPoint(139, 109) }) {
        const QColor c = chosen.pixelColor(p);
        EXPECT_TRUE(c.red() == 200 && c.green() == 0 && c.blue() == 200) << c.name().toStdString();
    }
    delete snip.data();
    ScreenGrabber::setInstance(nullptr);
    UserDialogs::setInstance(nullptr);
}
