#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/AudioSetUpPanel.h"
#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/MenuPage.h"
#include "addin-pages/OptionsPage.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/ZavSpeedMenu.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "shell/StartupResources.h"
#include "shell/ZavSkin.h"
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
#include <QListWidget>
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
        const QPoint origin = window.geometry().topLeft();
        const QImage own = window.grab().toImage();
        const QPoint middle(181, 60);
        // The X server shows the head once the window's repaint reaches it.
        QImage screen;
        processEventsUntil([&] {
            screen = window.screen()->grabWindow(0).toImage();
            return screen.pixelColor(origin + middle) == own.pixelColor(middle);
        });
        testing_support::saveScreenshot(screen.copy(QRect(origin, window.size()).adjusted(-20, -20, 20, 20)),
            QStringLiteral("SoundDialogX11_screen"));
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

namespace {

// What the screen shows of widget (a window or a menu), with a margin.
QImage screenAround(QWidget& widget, int margin)
{
    QCoreApplication::processEvents();
    QTest::qWait(200);
    const QImage screen = widget.screen()->grabWindow(0).toImage();
    return screen.copy(widget.frameGeometry().adjusted(-margin, -margin, margin, margin));
}

// Shows window on the screen and opens its quick menu with a right click on the head, through
// the window system, which turns the right button into the context menu request; null when the
// menu does not show.
ZavSpeedMenu* quickMenuOnScreen(TFoSoundDialog2& window)
{
    window.move(60, 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(180, 60));
    auto* quick = window.findChild<ZavSpeedMenu*>();
    if (!quick || !processEventsUntil([quick] { return quick->isVisible(); }, 5000))
        return nullptr;
    return quick;
}

} // namespace

// As a user finds the voice messages: the quick menu from a right click, the menu page from
// Alt+M, its "Voice messages", and a double click that plays a message.
TEST(SoundDialogX11, QuickMenuMenuPageAndVoiceMessages)
{
    testing_support::RealRecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    testing_support::writePcmWav((session.voice + "/Hello.wav").toStdString(), 22050, 1,
        testing_support::sineSamples(440.0, 22050, 1.5, 9000.0));
    testing_support::writePcmWav((session.voice + "/Later.wav").toStdString(), 22050, 1,
        testing_support::sineSamples(660.0, 22050, 1.0, 9000.0));
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    SoundMgr& manager = SoundMgr::getInstance();
    std::vector<QString>& reports = session.reports;
    {
        TFoSoundDialog2 window;

        // The quick menu opens where the head was clicked; the screen shows its items.
        auto* quick = quickMenuOnScreen(window);
        ASSERT_TRUE(quick);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(quick));
        const QImage menuOwn = quick->grab().toImage();
        const QRect firstRow = quick->actionGeometry(quick->actions().at(0));
        // The X server shows the menu's rows once its repaint reaches it.
        QImage menuShown;
        processEventsUntil([&] {
            menuShown = screenAround(*quick, 0);
            return menuShown.pixelColor(firstRow.left() + 2, firstRow.center().y())
                == menuOwn.pixelColor(firstRow.left() + 2, firstRow.center().y());
        });
        testing_support::saveScreenshot(
            screenAround(window, 20).copy(), QStringLiteral("SoundDialogX11_quick_menu"));
        EXPECT_EQ(menuShown.pixelColor(firstRow.left() + 2, firstRow.center().y()),
            menuOwn.pixelColor(firstRow.left() + 2, firstRow.center().y()));
        QTest::keyClick(quick, Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([quick] { return !quick->isVisible(); }, 5000));

        // Alt+M: the tray opens on the menu page.
        QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
        ASSERT_TRUE(processEventsUntil([&] { return window.isTrayOpen(); }, 5000));
        ASSERT_NE(qobject_cast<MenuPage*>(window.getTrayManager().getActivePage()), nullptr);
        testing_support::saveScreenshot(screenAround(window, 20), QStringLiteral("SoundDialogX11_menu_page"));

        // "Voice messages": the folder's messages in the tray.
        QTest::mouseClick(window.findChild<QWidget*>("menuEntry2"), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil(
            [&] { return qobject_cast<DirectoryFileListPage*>(window.getTrayManager().getActivePage()); },
            5000));
        auto* list = window.findChild<QListWidget*>("listFiles");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "Hello.wav");
        testing_support::saveScreenshot(
            screenAround(window, 20), QStringLiteral("SoundDialogX11_voice_messages"));

        // A double click plays the message to its end.
        const QPoint row = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrPlaying::instance(); }, 20000))
            << session.firstReport();
        EXPECT_EQ(window.getSound()->getClassification()->Name(), "Hello.wav");
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
        EXPECT_TRUE(reports.empty()) << session.firstReport();
    }
    AbstractPageFactory::clearRegistry();
    session.finish();
    ZavSkinProvider::freeInstance();
}

// As a new user changes the head's look: a right click, "Skins...", "Select local skin...", and
// the tray shows "Change skin" with this computer's skins, the built-in one first.
TEST(SoundDialogX11, TheQuickMenuOpensTheLocalSkins)
{
    testing_support::RealRecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    {
        TFoSoundDialog2 window;
        auto* quick = quickMenuOnScreen(window);
        ASSERT_TRUE(quick);
        // A row of a menu by its text; null when the menu has none.
        const auto row = [](QMenu* menu, const char* text) -> QAction* {
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String(text))
                    return action;
            return nullptr;
        };
        QAction* skins = row(quick, "Skins...");
        ASSERT_TRUE(skins && skins->menu());
        ASSERT_TRUE(skins->isEnabled());
        const QPoint skinsRow = quick->actionGeometry(skins).center();
        QTest::mouseMove(quick, skinsRow);
        QTest::mouseClick(quick, Qt::LeftButton, {}, skinsRow);
        QMenu* skinsMenu = skins->menu();
        ASSERT_TRUE(processEventsUntil([skinsMenu] { return skinsMenu->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(skinsMenu));
        const QImage screen = window.screen()->grabWindow(0).toImage();
        testing_support::saveScreenshot(
            screen.copy(window.frameGeometry().united(skinsMenu->frameGeometry()).adjusted(-20, -20, 20, 20)),
            QStringLiteral("SoundDialogX11_skins_menu"));
        QAction* local = row(skinsMenu, "Select local skin...");
        ASSERT_TRUE(local && local->isEnabled());
        const QPoint localRow = skinsMenu->actionGeometry(local).center();
        QTest::mouseMove(skinsMenu, localRow);
        QTest::mouseClick(skinsMenu, Qt::LeftButton, {}, localRow);

        ASSERT_TRUE(processEventsUntil(
            [&] { return qobject_cast<SkinPage*>(window.getTrayManager().getActivePage()); }, 5000));
        ASSERT_TRUE(processEventsUntil([&] { return window.isTrayOpen(); }, 5000));
        auto* thumbs = window.findChild<QListWidget*>("thumbSkins");
        ASSERT_TRUE(thumbs);
        ASSERT_TRUE(processEventsUntil([thumbs] { return thumbs->isVisible(); }, 5000));
        ASSERT_GE(thumbs->count(), 1) << "the built-in skin at least";
        EXPECT_TRUE(thumbs->item(0)
                        ->data(Qt::UserRole)
                        .toString()
                        .contains(ZavSkin::defaultSkinId().toString(QUuid::WithBraces), Qt::CaseInsensitive))
            << thumbs->item(0)->data(Qt::UserRole).toString().toStdString();
        EXPECT_FALSE(thumbs->item(0)->icon().isNull());
        const QImage shown = screenAround(window, 20);
        testing_support::saveScreenshot(shown, QStringLiteral("SoundDialogX11_local_skins"));
        // The screen shows the page's title where the window draws it.
        auto* title = window.findChild<QLabel*>("lblPage");
        ASSERT_TRUE(title && title->isVisible());
        EXPECT_EQ(title->text(), "Change skin");
        EXPECT_TRUE(session.reports.empty()) << session.firstReport();
    }
    AbstractPageFactory::clearRegistry();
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
