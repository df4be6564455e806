#include "common/FileInfo.h"
#include "common/LosslessJpegRotation.h"
#include "common/tests/JpegFixtures.h"
#include "photos/ShowArchive.h"
#include "platform/files/InProgressFile.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/SlowPictureFile.h"
#include "testing/StallingShare.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"
#include "testing/ZipBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

namespace {

// Runs step in a child process ended by the file-size limit as it writes, as a kill ends a program
// in the middle of a file; false when the child ended by itself.
bool killedWhileWriting(rlim_t limit, const std::function<void()>& step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit size { limit, limit };
        ::setrlimit(RLIMIT_FSIZE, &size);
        try {
            step();
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList leftoversIn(const QString& folder)
{
    QStringList names;
    for (const auto& file : platform::files::abandonedIn(QFile::encodeName(folder).toStdString()))
        names << QFile::decodeName(file.filename().c_str());
    return names;
}

} // namespace

// A program killed while it turned a photo, and another killed while it saved a show, left their
// working files in the folder: the viewer started on a photo there removes both, as the suite's
// mark proves them its own, and keeps the user's files of the same shapes, which carry no mark;
// the photo and the show are as the killed programs found them.
TEST(ZavViewRecX11Test, TheViewerSweepsTheWorkingFilesOfKilledTurnsAndSavesInItsFolder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    const QString folder = QDir::temp().filePath(QStringLiteral("x11 leftovers"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString photo = folder + "/a.jpg";
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(640, 480)));
    }
    QByteArray noise(300000, Qt::Uninitialized);
    QRandomGenerator generator(5);
    for (char& c : noise)
        c = char(generator.bounded(256));
    const QString show = folder + "/show.zav";
    testing_support::ZipBuilder()
        .add("Tellora.xml", "<zav-archive><slideshow><image filename=\"a.jpg\"/></slideshow></zav-archive>")
        .add("a.jpg", bytesOf(photo))
        .add("extra.bin", noise)
        .write(show);
    const QByteArray photoBefore = bytesOf(photo);
    const QByteArray showBefore = bytesOf(show);
    const QStringList users { ".a.jpg.copy-1f2e", ".show.zav.Ab3xZ9" };
    for (const QString& name : users) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }

    ASSERT_TRUE(killedWhileWriting(300, [&] { tellora::lossless_jpeg::rotateJpegFile(photo, true); }))
        << "the turn ended by itself";
    ASSERT_TRUE(killedWhileWriting(64 * 1024, [&] {
        const tellora::IFileInfoPtr file = tellora::FileInfo::create(show);
        tellora::ShowArchive::write({}, file, file);
    })) << "the save ended by itself";
    const QStringList hidden
        = QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
    ASSERT_EQ(hidden.size(), 4) << hidden.join(u' ').toStdString();
    ASSERT_EQ(leftoversIn(folder).size(), 2) << "the killed programs' leftovers, known by the mark: "
                                             << leftoversIn(folder).join(u' ').toStdString();

    QProcess viewer;
    ASSERT_NO_FATAL_FAILURE(startViewer(viewer, photo));
    const bool swept = QTest::qWaitFor([&] { return leftoversIn(folder).isEmpty(); }, 20000);
    QImage screen;
    const bool shown = QTest::qWaitFor(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return area(screen, green) > 5000;
        },
        20000);
    testing_support::saveScreenshot(screen, QStringLiteral("ZavViewRec-x11-leftovers-swept"));
    viewer.kill();
    viewer.waitForFinished(5000);

    EXPECT_TRUE(swept) << "left: " << leftoversIn(folder).join(u' ').toStdString();
    EXPECT_TRUE(shown) << "the photo did not appear";
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left.join(u' ').toStdString(), ".a.jpg.copy-1f2e .show.zav.Ab3xZ9 a.jpg show.zav");
    for (const QString& name : users)
        EXPECT_EQ(bytesOf(folder + "/" + name), "the user's own") << name.toStdString();
    EXPECT_EQ(bytesOf(photo), photoBefore);
    EXPECT_EQ(bytesOf(show), showBefore);
    const auto tested = testing_support::runProgram({ "unzip", "-tq", show.toStdString() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
}

#ifdef TELLORA_STALLING_FOLDER
// A folder on a share that stops answering (the test's FUSE file system, stopped as an sshfs
// share's server is): the viewer started on a photo there shows its window, and a close request
// or SIGTERM ends it while the folder still does not answer. Stopped once its photos show, the
// close's question comes up (a new show asks for a name) and SIGTERM ends the program.
TEST(ZavViewRecX11Test, AShareThatStopsAnsweringHoldsNeitherTheWindowNorTheEnd)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    testing_support::WindowManager windowManager;
    ASSERT_NO_FATAL_FAILURE(windowManager.start());
    enum class Road { CloseRequest, Terminate };
    const struct {
        const char* name;
        bool stoppedBeforeStart;
        Road road;
    } cases[] = {
        { "stopped before the start, closed", true, Road::CloseRequest },
        { "stopped before the start, SIGTERM", true, Road::Terminate },
        { "stopped once the photos show, closed", false, Road::CloseRequest },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = photoFolder(qPrintable(QStringLiteral("x11 share source %1").arg(++n)),
            { { "a.jpg", QColor(Qt::red) }, { "b.jpg", QColor(Qt::red) }, { "c.jpg", QColor(Qt::red) } },
            "notes.wav");
        testing_support::StallingShare share(QStringLiteral(TELLORA_STALLING_FOLDER), source,
            QDir::temp().filePath(QStringLiteral("x11 share %1").arg(n)));
        ASSERT_NO_FATAL_FAILURE(share.start());
        if (c.stoppedBeforeStart)
            share.stop();
        QProcess viewer;
        ASSERT_NO_FATAL_FAILURE(startViewer(viewer, share.mountPoint() + "/b.jpg"));
        std::vector<std::string> windows;
        const bool windowShown = testing_support::processEventsUntil(
            [&] {
                windows = testing_support::WindowManager::windowsOf(viewer.processId());
                return !windows.empty();
            },
            30000);
        EXPECT_TRUE(windowShown) << "no window while the folder does not answer";
        if (!c.stoppedBeforeStart && windowShown) {
            QImage screen;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                    return area(screen, [](QColor p) {
                        return p.red() > 200 && p.green() < 60 && p.blue() < 60;
                    }) > 200 * 150;
                },
                20000))
                << "the photo did not show";
            share.stop();
        }
        if (windowShown && c.road == Road::CloseRequest) {
            ASSERT_TRUE(testing_support::WindowManager::requestClose(windows.front()));
            // The program ends, or asks its question first; either while the folder is stopped.
            bool asked = false;
            EXPECT_TRUE(testing_support::processEventsUntil(
                [&] {
                    asked = !testing_support::WindowManager::modalWindowsOf(viewer.processId()).empty();
                    return asked || viewer.state() == QProcess::NotRunning;
                },
                30000))
                << "the close request holds the window";
            testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                QStringLiteral("ZavViewRec-x11-stalled-share-%1").arg(n));
            EXPECT_EQ(asked, !c.stoppedBeforeStart) << "a new show of photos asks for a name as it closes";
        }
        if (viewer.state() != QProcess::NotRunning)
            ::kill(pid_t(viewer.processId()), SIGTERM);
        const bool ended = viewer.state() == QProcess::NotRunning || viewer.waitForFinished(30000);
        EXPECT_TRUE(ended) << "the program waits for the folder";
        if (!ended) {
            viewer.kill();
            viewer.waitForFinished(10000);
        }
        share.resume();
    }
}
#endif
