#include <gtest/gtest.h>

#include "shell/tests/MainWindowFixture.h"

#include "common/AppProps.h"
#include "shell/InstanceHandOver.h"
#include "sounds/IDirectoryPlayList.h"
#include "testing/EventLoopWait.h"

#include <QElapsedTimer>
#include <QProcess>

using namespace tellora;

namespace {

// The test process is the first instance with the real main window; the real program is the
// later start.
class HandOverWindowTest : public MainWindowTest {
protected:
    // Runs `Tellora argument` and lets our event loop answer it; true when it ended in time (a
    // generous time: how fast it ends is bench_startup's to measure).
    static bool laterStart(const QString& argument, int milliseconds = 15000)
    {
        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        later.start(QStringLiteral(TELLORA_PROGRAM), { argument });
        const bool ended = testing_support::processEventsUntil(
            [&] { return later.state() == QProcess::NotRunning; }, milliseconds);
        if (!ended) {
            later.kill();
            later.waitForFinished(2000);
        }
        return ended && later.exitCode() == 0;
    }
    QString selectedName() const
    {
        const ISoundTrackPtr sound = window->getSound();
        return sound && sound->getClassification() ? sound->getClassification()->Name() : QString();
    }
};

} // namespace

TEST_F(HandOverWindowTest, AHandedOverFileIsSelectedWhenIdleAndBeepedAtOtherwise)
{
    auto guard = InstanceHandOver::checkAlreadyRunningEx(QStringLiteral("TfoMainSquare"), {});
    ASSERT_TRUE(guard);
    open();
    InstanceHandOver::connectWindow(*guard, window.get());
    const QString other = dir + "/other";
    QDir().mkpath(other);
    writeWav("x.wma", 2.0, other);
    writeWav("y.wma", 2.0, other);
    ASSERT_EQ(selectedName(), "a.wav");

    dialogs->beeps = 0;
    ASSERT_TRUE(laterStart(other + "/x.wma"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return selectedName() == "x.wma"; }, 5000))
        << selectedName().toStdString();
    auto* playList = dynamic_cast<IDirectoryPlayList*>(window->getPlayList().get());
    ASSERT_TRUE(playList);
    EXPECT_EQ(playList->Directory()->FullName(), other);
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_FALSE(AppProps::hasProperty(AppProps::subKey("Paths"), "FileToLaunch")) << "taken once";
    saveGrab(*window, QStringLiteral("HandOverWindowTest_selected"));

    // While recording the file is not opened: a beep, and the value is gone all the same.
    recordThroughWindow();
    ASSERT_TRUE(laterStart(other + "/y.wma"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return dialogs->beeps == 1; }, 5000));
    EXPECT_EQ(window->getPlayList().get(), static_cast<IPlaylist*>(playList));
    EXPECT_FALSE(AppProps::hasProperty(AppProps::subKey("Paths"), "FileToLaunch"));
    manager().stop();
}
