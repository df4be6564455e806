#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/SlowPictureFile.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <utility>
#include <vector>

namespace {

// A folder of one-colour photos, each 600 x 400, and a three-second spoken comment (a tone) for
// the photo named by `commented`.
QString photoFolder(
    const char* name, const std::vector<std::pair<const char*, QColor>>& photos, const char* commented)
{
    const QString folder = QDir::temp().filePath(QString::fromLatin1(name));
    QDir().mkpath(folder);
    for (const auto& [file, colour] : photos) {
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(colour);
        EXPECT_TRUE(photo.save(folder + "/" + file));
    }
    testing_support::writePcmWav((folder + "/" + commented).toStdString(), 22050, 1,
        testing_support::sineSamples(440.0, 22050, 3.0, 9000.0));
    return folder;
}

// The viewer started on `photo`, on the private sound server when the suite started one, never
// the desktop's.
void startViewer(QProcess& viewer, const QString& photo)
{
    viewer.setProgram(TELLORA_ZAVVIEWREC);
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/native");
        viewer.setProcessEnvironment(env);
    }
    viewer.setArguments({ photo });
    viewer.start();
    ASSERT_TRUE(viewer.waitForStarted(10000));
}

// How much of the screen (in pixels, every second one looked at) is of the wanted colour.
template <class Wanted> int area(const QImage& screen, Wanted wanted)
{
    int n = 0;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            n += wanted(screen.pixelColor(x, y));
    return n * 4;
}

bool green(QColor c)
{
    return c.green() > 200 && c.red() < 60 && c.blue() < 60;
}

} // namespace

// The real program on a real (virtual) X display, started with one picture of a folder of three,
// the middle one with a spoken comment: the window shows that photo large, the three thumbnails
// and the comment's strip. The test sees the screen as a user would.
TEST(ZavViewRecX11Test, ProgramShowsThePicturesFolderWithTheComment)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    const QString folder = photoFolder("x11 photos",
        { { "a.png", QColor(Qt::red) }, { "b.png", QColor(Qt::green) }, { "c.png", QColor(Qt::blue) } },
        "b.wav");
    QProcess viewer;
    ASSERT_NO_FATAL_FAILURE(startViewer(viewer, folder + "/b.png"));

    // Wait until the large green photo and the red and blue thumbnails are on the screen.
    QImage screen;
    auto shown = [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const int red
            = area(screen, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
        const int blue
            = area(screen, [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; });
        return area(screen, green) > 200 * 150 && red > 40 * 30 && blue > 40 * 30;
    };
    const bool ok = QTest::qWaitFor(shown, 20000);
    testing_support::saveScreenshot(screen, QStringLiteral("ZavViewRec-x11"));
    viewer.kill();
    viewer.waitForFinished(5000);
    EXPECT_TRUE(ok) << "the photos did not appear; stderr: " << viewer.readAllStandardError().toStdString();
}

// The first start of the viewer for this user, before any program of the suite registered the
// recorder, on a photo with a spoken comment (as a show received by mail is opened): the photo
// comes up with its comment read, and no box comes before it or over it. The comment is an MP3,
// whose header the window reads through the recorder while it is built.
TEST(ZavViewRecX11Test, AFirstStartOnAPhotoWithACommentShowsNoBox)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    testing_support::TestEnvironment::clearHives();
    const QString folder = photoFolder("x11 first start", { { "a.png", QColor(Qt::green) } }, "a.wav");
    const auto encoded = testing_support::runProgram({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
        (folder + "/a.wav").toStdString(), (folder + "/a.mp3").toStdString() });
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    ASSERT_TRUE(QFile::remove(folder + "/a.wav"));
    QProcess viewer;
    ASSERT_NO_FATAL_FAILURE(startViewer(viewer, folder + "/a.png"));

    QImage screen;
    const bool shown = QTest::qWaitFor(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return area(screen, green) > 200 * 150;
        },
        20000);
    // The program's titled windows on the screen: the viewer's own, and a box if one came.
    const auto windows = testing_support::runProgram(
        { "xdotool", "search", "--onlyvisible", "--pid", std::to_string(viewer.processId()), "--name", "." });
    testing_support::saveScreenshot(screen, QStringLiteral("ZavViewRec-x11-first-start"));
    viewer.kill();
    viewer.waitForFinished(5000);
    EXPECT_TRUE(shown) << "the photo did not appear; stderr: " << viewer.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromStdString(windows.out).split('\n', Qt::SkipEmptyParts).size(), 1)
        << windows.out << windows.err;
}

// The viewer ended from outside while it reads a photo file from a slow disk (a file of a network
// share or a USB stick that comes as slowly as the test feeds it): through the window manager's
// close request, as the close box sends it, and by SIGTERM, as a log-out does. The program ends
// without waiting for the rest of the file, and without a crash.
TEST(ZavViewRecX11Test, AViewerReadingAPhotoFromASlowDiskEndsWhenAskedWithoutWaitingForTheFile)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    testing_support::WindowManager windowManager;
    ASSERT_NO_FATAL_FAILURE(windowManager.start());
    const QString folder = QDir::temp().filePath(QStringLiteral("x11 slow photo"));
    QDir().mkpath(folder);
    enum class Road { CloseRequest, Terminate };
    const struct {
        const char* name;
        Road road;
    } cases[] = {
        { "close request", Road::CloseRequest },
        { "SIGTERM", Road::Terminate },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 24 MiB come at once, then the disk keeps the reader waiting.
        testing_support::SlowPictureFile slow(folder + "/slow.jpg", qint64(24) << 20);
        QProcess viewer;
        ASSERT_NO_FATAL_FAILURE(startViewer(viewer, slow.path()));
        std::vector<std::string> windows;
        // The window is up and the photo's read under way, waiting for the disk.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] {
                windows = testing_support::WindowManager::windowsOf(viewer.processId());
                return !windows.empty() && slow.written() >= (qint64(24) << 20);
            },
            60000))
            << slow.written() << " bytes read; stderr: " << viewer.readAllStandardError().toStdString();
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
            QStringLiteral("ZavViewRec-x11-slow-photo-")
                + (c.road == Road::CloseRequest ? "close" : "sigterm"));
        if (c.road == Road::CloseRequest)
            ASSERT_TRUE(testing_support::WindowManager::requestClose(windows.front()));
        else
            ::kill(pid_t(viewer.processId()), SIGTERM);
        // The disk gives what is asked for from now on, as a slow one does, only sooner.
        slow.allow(testing_support::SlowPictureFile::kMost);
        const bool ended = viewer.waitForFinished(60000);
        const qint64 readThen = slow.written();
        if (!ended) {
            viewer.kill();
            viewer.waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << "still running after the request, " << readThen << " bytes read";
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().toStdString();
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return slow.ended(); }, 60000));
        EXPECT_TRUE(slow.readerClosed()) << "the whole file was read: " << slow.written() << " bytes";
    }
}
