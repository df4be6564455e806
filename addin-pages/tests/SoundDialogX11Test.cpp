#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecordingSession.h"
#include "testing/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

// The round head on a real X screen over the real recorder component: the microphone is the
// file-backed capture device, the speaker the private PulseAudio server of the test run.
using namespace tellora;
using testing_support::processEventsUntil;

TEST(SoundDialogX11, RecordStopAndPlayOnTheRoundHead)
{
    testing_support::RealRecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    SoundMgr& manager = SoundMgr::getInstance();
    const QString& voice = session.voice;
    std::vector<QString>& reports = session.reports;
    {
        TFoSoundDialog2 window;
        window.move(200, 150);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* record = window.findChild<QWidget*>("btnRecord");
        auto* stop = window.findChild<QWidget*>("btnStop");
        auto* play = window.findChild<QWidget*>("btnPlay");
        auto* title = window.findChild<QLabel*>("lblTitle");
        ASSERT_TRUE(record && stop && play && title);

        QTest::mouseClick(record, Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 20000))
            << (reports.empty() ? "" : reports[0].toStdString());
        ASSERT_TRUE(processEventsUntil([&] { return manager.getPosition() >= 2.0; }, 20000));
        testing_support::saveGrab(window, QStringLiteral("SoundDialogX11_recording"));
        QTest::mouseClick(stop, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));

        // The take is in the voice folder, a sound ffprobe reads, and the head names it.
        const QStringList takes = QDir(voice).entryList(QDir::Files);
        ASSERT_EQ(takes.size(), 1) << takes.join(' ').toStdString();
        const auto probe = testing_support::ffprobe((voice + "/" + takes[0]).toStdString());
        ASSERT_TRUE(probe && probe->stream("audio"));
        EXPECT_GE(std::stod(probe->formatValue("duration")), 1.5);
        ASSERT_TRUE(window.getSound());
        EXPECT_EQ(window.getSound()->getClassification()->Name(), takes[0]);
        EXPECT_FALSE(title->text().isEmpty());
        EXPECT_EQ(title->text(),
            window.getSound()->getTitle().isEmpty() ? title->text() : window.getSound()->getTitle());

        // What the screen shows: the head inside its outline, the X server's own background
        // outside it.
        QCoreApplication::processEvents();
        QTest::qWait(200);
        const QPoint origin = window.geometry().topLeft();
        const QImage screen = window.screen()->grabWindow(0).toImage();
        testing_support::saveScreenshot(screen.copy(QRect(origin, window.size()).adjusted(-20, -20, 20, 20)),
            QStringLiteral("SoundDialogX11_screen"));
        const QImage own = window.grab().toImage();
        const QPoint middle(181, 60);
        EXPECT_EQ(screen.pixelColor(origin + middle), own.pixelColor(middle));
        for (const QPoint corner : { QPoint(3, 3), QPoint(358, 3), QPoint(3, 400), QPoint(358, 400) }) {
            SCOPED_TRACE(corner.x() * 1000 + corner.y());
            ASSERT_FALSE(sound_dialog_shape::closedRegion().contains(corner));
            EXPECT_NE(screen.pixelColor(origin + corner), own.pixelColor(corner));
        }

        // Played to its end into the private server's null sink.
        ASSERT_TRUE(play->isEnabled());
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrPlaying::instance(); }, 20000));
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000))
            << "the playback reaches its end by itself";
        EXPECT_TRUE(reports.empty()) << reports[0].toStdString();
    }
    session.finish();
    ZavSkinProvider::freeInstance();
}
