#include "viewer/tests/FotoShowFixture.h"

#include "shell/controls/TOzSpeedButton.h"
#include "testing/EventLoopWait.h"
#include "testing/WindowManager.h"
#include "viewer/FotoShowLayout.h"
#include "viewer/FotoShowThumbs.h"
#include "viewer/TfrSoundTrackMiniPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThreadPool>

// The photo viewer's window as the program opens it, maximised, on an 800 x 600 screen under a
// window manager that keeps a panel free at the bottom (ctest runs this program in xvfb-run with
// such a screen).
using namespace tellora;
using testing_support::WindowManager;

namespace {

class FotoShowSmallScreenTest : public FotoShowTest {
protected:
    // The window opened maximised on the arguments, once the window manager framed and placed it.
    void openMaximised(const QStringList& arguments)
    {
        window = std::make_unique<TfoFotoShow2>(arguments);
        window->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
        const std::string id = std::to_string(window->winId());
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return window->isMaximized() && !WindowManager::frameOf(id).isEmpty(); }, 20000));
        settle();
        frame = WindowManager::frameOf(id);
    }
    // Where a control of the window lies on the screen.
    static QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    QRect frame;
};

} // namespace

TEST_F(FotoShowSmallScreenTest, TheWindowFitsTheWorkAreaAndTheTeasersHelpLeavesTheSpeakerClear)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the virtual X screen";
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(800, 600));
    WindowManager windowManager;
    ASSERT_NO_FATAL_FAILURE(windowManager.start());
    const QRect workArea = WindowManager::workArea();
    ASSERT_EQ(workArea, QRect(0, 0, 800, 600 - WindowManager::kPanelHeight));

    // The empty show: the teaser with its help text.
    ASSERT_NO_FATAL_FAILURE(openMaximised({}));
    testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
        QStringLiteral("FotoShow_800x600_screen_teaser"));
    EXPECT_TRUE(workArea.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on a work area of " << workArea.height();
    EXPECT_TRUE(workArea.contains(onScreen(window->btnLast))) << "the bottom bar shows whole";
    ASSERT_TRUE(window->teaserShowing());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(QApplication::focusWidget())) << "a tile is framed";
    QLabel& help = *window->lblHelp;
    EXPECT_TRUE(window->fotoView->rect().contains(help.geometry()));
    const QRect speaker = teaserSpeakerRect(window->fotoView->pictureRect());
    const auto speakerPixels = [&] {
        const QImage shot = window->fotoView->grab().toImage();
        int n = 0;
        for (int y = speaker.top(); y <= speaker.bottom(); ++y)
            for (int x = speaker.left(); x <= speaker.right(); ++x)
                n += near(shot.pixelColor(x, y), QColor(47, 98, 203));
        return n;
    };
    help.hide();
    const int alone = speakerPixels();
    help.show();
    EXPECT_GT(alone, speaker.width() * speaker.height() / 3) << "the speaker shows";
    EXPECT_EQ(speakerPixels(), alone) << "the help text covers the speaker";
    window.reset();

    // A show of three photos, the second with its comment: the strip and the bar show whole.
    writeComment(photos + "/b.wav", 1.0);
    ASSERT_NO_FATAL_FAILURE(openMaximised({ photos + "/b.png" }));
    testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
        QStringLiteral("FotoShow_800x600_screen_photos"));
    EXPECT_TRUE(workArea.contains(frame));
    EXPECT_EQ(window->thumbs->count(), 3);
    EXPECT_TRUE(workArea.contains(onScreen(window->thumbs)));
    const QWidget* bar[] = { window->btnFirst, window->btnRecord, window->btnRotateRight,
        window->lblImageCount, window->btnLast };
    for (const QWidget* control : bar)
        EXPECT_TRUE(workArea.contains(onScreen(control))) << control->objectName().toStdString();
    EXPECT_FALSE(window->frSoundMini->isHidden());
    EXPECT_TRUE(workArea.contains(onScreen(window->frSoundMini)));
    EXPECT_GT(window->frSoundMini->width(), 100) << "the comment's strip has room";
    // No tile is framed: Space steps.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("3/3"));
}

// Started as the program starts on a camera photo (its first photo read ahead while the window is
// built, the window shown maximised, which the window manager does after showing it): the photo
// is read from its file once, at the size it is drawn at, not at a size the window had on its way
// to the screen (shown blurred and read again, or scaled again at every paint).
TEST_F(FotoShowSmallScreenTest, TheFirstPhotoIsReadOnceAndFirstShownAtTheSizeItIsDrawnAt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the virtual X screen";
    WindowManager windowManager;
    ASSERT_NO_FATAL_FAILURE(windowManager.start());
    const QString folder = dir + "/camera";
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << folder + QStringLiteral("/p%1.jpg").arg(i);
        QImage photo(2400, 1800, QImage::Format_RGB32);
        photo.fill(QColor(40 * i, 120, 200));
        ASSERT_TRUE(photo.save(files.back(), "JPG", 90));
    }
    const ReadsOfEachFile counted;
    TfoFotoShow2::readFirstPhotoAhead({ files[0] });
    window = std::make_unique<TfoFotoShow2>(QStringList { files[0] });
    QSize firstShown;
    QObject::connect(
        window->fotoView, &FotoImageView::pictureLoaded, window.get(),
        [&] { firstShown = window->fotoView->picture().size(); }, Qt::SingleShotConnection);
    window->showMaximized();
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return firstShown.isValid(); }));
    settle();
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return !window->thumbs->thumbnailsPending() && !window->thumbs->thumbnailAt(0).isNull(); }));
    fotoDecodePool().waitForDone(10000);
    saveGrab(*window, QStringLiteral("FotoShowFirstPhoto_x11"));

    const QSize drawnAt = window->fotoView->pictureRect().size() * window->fotoView->devicePixelRatioF();
    EXPECT_EQ(window->fotoView->picture().size(), drawnAt) << "read at the size it is drawn at";
    EXPECT_EQ(firstShown, drawnAt) << "the first picture shown is the one that stays";
    EXPECT_EQ(counted.reads().at(files[0]), 1);
}
