#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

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
    const QString folder = QDir::temp().filePath("x11 photos");
    QDir().mkpath(folder);
    for (auto [name, colour] : { std::pair { "a.png", QColor(Qt::red) },
             std::pair { "b.png", QColor(Qt::green) }, std::pair { "c.png", QColor(Qt::blue) } }) {
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(colour);
        ASSERT_TRUE(photo.save(folder + "/" + name));
    }
    testing_support::writePcmWav(
        (folder + "/b.wav").toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 3.0, 9000.0));

    QProcess viewer;
    viewer.setProgram(TELLORA_ZAVVIEWREC);
    // The private sound server when the suite started one, never the desktop's.
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/native");
        viewer.setProcessEnvironment(env);
    }
    viewer.setArguments({ folder + "/b.png" });
    viewer.start();
    ASSERT_TRUE(viewer.waitForStarted(10000));

    // Wait until the large green photo and the red and blue thumbnails are on the screen.
    QImage screen;
    auto count = [&](auto wanted) {
        int n = 0;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2)
                n += wanted(screen.pixelColor(x, y));
        return n * 4;
    };
    auto shown = [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const int green = count([](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; });
        const int red = count([](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
        const int blue = count([](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; });
        return green > 200 * 150 && red > 40 * 30 && blue > 40 * 30;
    };
    const bool ok = QTest::qWaitFor(shown, 20000);
    testing_support::saveScreenshot(screen, QStringLiteral("ZavViewRec-x11"));
    viewer.kill();
    viewer.waitForFinished(5000);
    EXPECT_TRUE(ok) << "the photos did not appear; stderr: " << viewer.readAllStandardError().toStdString();
}
