#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/AudioSetUpPanel.h"
#include "addin-pages/OptionsPage.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "shell/StartupResources.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecordingSession.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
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

// The start that asks for the audio set-up, as a new user has it: the tray opens on the options
// page, whose Audio tab tests the microphone with spoken words (loud, quiet and none at all) and
// plays the take on the speakers.
TEST(SoundDialogX11, TheAudioSetUpTestsMicrophoneAndSpeakers)
{
    testing_support::RealRecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    SoundMgr& manager = SoundMgr::getInstance();
    manager.getRecordingOptions()->setInstantRecording(false);
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();

    // Speech at the microphone's rate, made louder and quieter by sox; silence of the same length.
    const std::filesystem::path scratch = testing_support::TestEnvironment::makeScratchDir("speech");
    const auto spoken = testing_support::makeSpokenRecording(
        scratch / "spoken.wav", { "go forward two meters", "turn left" }, 0.3, 44100);
    const auto level = [&](const char* name, std::vector<std::string> effect) {
        const std::filesystem::path file = scratch / name;
        std::vector<std::string> args { "sox", spoken.file.string(), file.string() };
        args.insert(args.end(), effect.begin(), effect.end());
        const auto result = testing_support::runProgram(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return file;
    };
    const struct {
        std::filesystem::path microphone;
        const char* verdict;
    } takes[] = {
        { level("loud.wav", { "gain", "-n", "-1" }), "Success: Microphone is properly set up." },
        { level("quiet.wav", { "gain", "-n", "-22" }), "The volume of your recording could be improved." },
        { level("silent.wav", { "vol", "0" }), "Microphone levels are too low." },
    };

    const std::filesystem::path microphone = std::getenv("TELLORA_CAPTURE_FILE");
    StartupResources::setNeedsAudioSetup(true);
    {
        TFoSoundDialog2 window;
        window.move(100, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(processEventsUntil([&] { return window.isTrayOpen(); }));
        ASSERT_NE(qobject_cast<OptionsPage*>(window.getTrayManager().getActivePage()), nullptr);
        ASSERT_EQ(session.dialogs->shown.size(), 1u);
        EXPECT_EQ(session.dialogs->shown[0].text, "Not implemented");
        testing_support::saveGrab(window, QStringLiteral("SoundDialogX11_audio_setup_start"));

        auto* tabs = window.findChild<OzBiColorTabControl*>("tabs");
        QTest::mouseClick(tabs->tabLabel(1), Qt::LeftButton, {}, QPoint(3, 8));
        auto* memo = window.findChild<QTextEdit*>("memoHelp");
        auto* recording = window.findChild<TOzSpeedButton*>("btnRecording");
        auto* playback = window.findChild<TOzSpeedButton*>("btnPlayback");
        ASSERT_TRUE(memo && recording && playback);
        ASSERT_TRUE(recording->isVisible());
        testing_support::saveGrab(window, QStringLiteral("SoundDialogX11_audio_tab"));

        for (const auto& take : takes) {
            SCOPED_TRACE(take.microphone.filename().string());
            // The component lists its devices once; the file device reads its file at each take.
            std::filesystem::copy_file(
                take.microphone, microphone, std::filesystem::copy_options::overwrite_existing);
            // One click: the take starts once the recorder stands ready.
            recording->click();
            ASSERT_TRUE(
                processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 20000))
                << session.firstReport();
            ASSERT_TRUE(processEventsUntil([&] { return manager.getPosition() >= spoken.duration; }, 20000));
            EXPECT_EQ(recording->Caption(), "Stop recording");
            recording->click();
            ASSERT_TRUE(
                processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
            ASSERT_TRUE(
                processEventsUntil([&] { return memo->toPlainText().startsWith(take.verdict); }, 10000))
                << memo->toPlainText().toStdString();

            ASSERT_TRUE(window.getSound());
            const QString file = window.getSound()->getClassification()->FullName();
            const auto probe = testing_support::ffprobe(file.toStdString());
            ASSERT_TRUE(probe && probe->stream("audio")) << file.toStdString();
            EXPECT_EQ(probe->formatValue("TAG:title"), "Microphone test");
        }
        testing_support::saveGrab(window, QStringLiteral("SoundDialogX11_audio_verdict"));

        // The last take on the speakers of the private server, with the hint for silent ones.
        playback->click();
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrPlaying::instance(); }, 20000));
        EXPECT_TRUE(memo->toPlainText().startsWith("If you don't hear anything"));
        EXPECT_EQ(playback->Caption(), "Stop playback");
        testing_support::saveGrab(window, QStringLiteral("SoundDialogX11_audio_playback"));
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
        EXPECT_EQ(playback->Caption(), "Test playback");
        EXPECT_EQ(memo->toPlainText(), "Click the 'Test recording' button");
        EXPECT_TRUE(session.reports.empty()) << session.firstReport();
    }
    AbstractPageFactory::clearRegistry();
    session.finish();
    ZavSkinProvider::freeInstance();
}
