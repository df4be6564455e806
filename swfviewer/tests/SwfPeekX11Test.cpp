#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "platform/swf/tests/SwfTestMovies.h"
#include "testing/Screenshots.h"

// The real program on a real (virtual) X display: started with a movie and a size, it shows the
// movie's first slide in its window. The test sees the screen as a user would.
TEST(SwfPeekX11Test, ProgramShowsTheMovieOnTheDisplay)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    const auto bytes = swf_test::MakerMovie::bytes();
    const QString movie = QDir::temp().filePath("x11 movie.swf");
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    file.close();

    QProcess peek;
    peek.setProgram(TELLORA_SWFPEEK);
    // The private sound server when the suite started one, never the desktop's.
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/native");
        peek.setProcessEnvironment(env);
    }
    peek.setArguments({ movie, "320", "240", "utf8" });
    peek.start();
    ASSERT_TRUE(peek.waitForStarted(10000));

    // Wait until a good part of the screen shows the red slide.
    QImage screen;
    auto redPixels = [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int red = 0;
        for (int y = 0; y < screen.height(); y += 4)
            for (int x = 0; x < screen.width(); x += 4) {
                const QColor c = screen.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red * 16;
    };
    const bool shown = QTest::qWaitFor([&] { return redPixels() > 320 * 240 / 2; }, 15000);
    testing_support::saveScreenshot(screen, QStringLiteral("SwfPeek-x11"));
    peek.kill();
    peek.waitForFinished(5000);
    EXPECT_TRUE(shown) << "the red slide did not appear; stderr: "
                       << peek.readAllStandardError().toStdString();
}
