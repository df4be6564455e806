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
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty()) << "run through test.sh, which starts the private server";
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    auto dialogs = RecordingUserDialogs::install();
    std::vector<QString> reports;
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { reports.push_back(msg); });

    const fs::path scratch = testing_support::TestEnvironment::makeScratchDir("x11");
    const fs::path microphone = scratch / "microphone.wav";
    testing_support::writePcmWav(
        microphone, 44100, 1, testing_support::sineSamples(440.0, 44100, 8.0, 9000.0));
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
    const QString voice = QString::fromStdString((scratch / "voice").string());
    QDir().mkpath(voice);

    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
    SoundMgr& manager = SoundMgr::getInstance();
    ASSERT_TRUE(manager.getRecordingOptions()) << (reports.empty() ? "" : reports[0].toStdString());
    manager.getRecordingOptions()->setRecMode(rmWma);
    manager.getRecordingOptions()->setInstantRecording(true);
    {
        TfoMainSquare window({});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TfrSoundRecMain& transport = *window.transportFrame();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Zav Voice Recorder"));
        QTest::mouseClick(window.filesHeader(), Qt::LeftButton);
        ASSERT_TRUE(window.filesFrame() && window.filesFrame()->isVisible());
        QTreeWidget& files = *window.filesFrame()->list();
        EXPECT_EQ(files.topLevelItemCount(), 0);

        QTest::mouseClick(transport.btnRecord, Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 20000))
            << (reports.empty() ? "" : reports[0].toStdString());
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
        ASSERT_TRUE(transport.btnPlay->isEnabled());
        QTest::mouseClick(transport.btnPlay, Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrPlaying::instance(); }, 20000));
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000))
            << "the playback reaches its end by itself";
        EXPECT_TRUE(reports.empty()) << reports[0].toStdString();
    }
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    ErrorHandler::instance().setErrorListener(nullptr);
    UserDialogs::setInstance(nullptr);
}
