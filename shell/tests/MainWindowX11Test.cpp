/*
 * Drives one take through the main window by mouse clicks alone: open the Files panel, record,
 * stop, select the new row and play it to its end. Each click is followed by a wait on the state
 * of the shared SoundMgr, with the event loop running meanwhile. What the clicks produced is then
 * checked in three places: the file on disk through ffprobe, the window title and the Files list.
 * The session has to start before the window is built and finishes after the window is gone.
 */
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrSoundRecMain.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RealRecordingSession.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

// The main window on a real X screen over the real recorder component: the microphone is the
// file-backed capture device, the speaker the private PulseAudio server of the test run.
using namespace tellora;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

TEST(MainWindowX11, RecordStopAndPlayThroughTheButtons)
{
    testing_support::RealRecordingSession session;
    // A fatal failure inside start() returns only from start(), so this macro is what ends the
    // test here as well.
    ASSERT_NO_FATAL_FAILURE(session.start());
    SoundMgr& manager = SoundMgr::getInstance();
    const QString& voice = session.voice;
    std::vector<QString>& reports = session.reports;
    {
        // The inner block destroys the window before session.finish() runs.
        TfoMainSquare window({});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TfrSoundRecMain& transport = *window.transportFrame();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Zav Voice Recorder"));
        QTest::mouseClick(window.filesHeader(), Qt::LeftButton);
        ASSERT_TRUE(window.filesFrame() && window.filesFrame()->isVisible());
        QTreeWidget& files = *window.filesFrame()->list();
        // Starting from an empty list, the single row found after Stop can only have come from
        // this take.
        EXPECT_EQ(files.topLevelItemCount(), 0);

        QTest::mouseClick(transport.btnRecord, Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 20000))
            << (reports.empty() ? "" : reports[0].toStdString());
        // Stopping at 2.0 seconds or later leaves half a second of slack for the 1.5 second
        // minimum asked of the file's duration below.
        ASSERT_TRUE(processEventsUntil([&] { return manager.getPosition() >= 2.0; }, 20000));
        testing_support::saveGrab(window, QStringLiteral("MainWindowX11_recording"));
        QTest::mouseClick(transport.btnStop, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));

        const QString take = voice + QStringLiteral("/message.wma");
        ASSERT_TRUE(QFile::exists(take)) << QDir(voice).entryList().join(' ').toStdString();
        const auto probe = testing_support::ffprobe(take.toStdString());
        ASSERT_TRUE(probe && probe->stream("audio"));
        EXPECT_GE(std::stod(probe->formatValue("duration")), 1.5);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Zav Voice Recorder - message.wma"));
        // The Files panel lists the take, selected.
        ASSERT_EQ(files.topLevelItemCount(), 1);
        QTreeWidgetItem* row = files.topLevelItem(0);
        EXPECT_EQ(row->text(0), QStringLiteral("message.wma"));
        EXPECT_TRUE(row->isSelected());
        testing_support::saveGrab(window, QStringLiteral("MainWindowX11_after_take"));

        // Chosen in the list and played to its end into the private server's null sink.
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(row).center());
        EXPECT_EQ(window.getSound()->getClassification()->Name(), QStringLiteral("message.wma"));
        // A disabled button ignores clicks, so without this check the failure would show only as a
        // 20 second timeout.
        ASSERT_TRUE(transport.btnPlay->isEnabled());
        QTest::mouseClick(transport.btnPlay, Qt::LeftButton);
        // The manager is idle before the click too, so Playing must be seen first; otherwise the
        // wait for Idle below would succeed at once.
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrPlaying::instance(); }, 20000));
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000))
            << "the playback reaches its end by itself";
        // The streamed message is evaluated only when the check fails, so reports[0] is read only
        // when a report exists.
        EXPECT_TRUE(reports.empty()) << reports[0].toStdString();
    }
    session.finish();
}
