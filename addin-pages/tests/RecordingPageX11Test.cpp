/*
 * Takes one recording from the Record click to recognised text: synthesised phrases feed the
 * session, a title is typed while the take runs, and the stored file is then probed and
 * transcribed. Each step needs the one before it. The grammar and the page factories are set up
 * before the window exists, the recording state is reached before the page is inspected, and idle
 * is reached before the file is read. The window lives in an inner block, so it is destroyed
 * before the session, the factory registry and the skin provider are torn down.
 */
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/TranscribeEdit.h"
#include "addin-pages/TranscriptionPanel.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "platform/speech/SpeechModel.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecordingSession.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

// The recording page on a real X screen over the real recorder component, whose file-backed
// microphone plays espeak-ng's voice; the recogniser hears the take on the Speech to text tab.
using namespace tellora;
using testing_support::processEventsUntil;

TEST(RecordingPageX11, ATakeWithATitleTypedMeanwhileIsStoredAndHeard)
{
    const auto scratch = testing_support::TestEnvironment::makeScratchDir("recording-page");
    const auto spoken = testing_support::makeSpokenRecording(
        scratch / "microphone.wav", { "go forward two meters", "stop left two seconds" }, 1.5, 44100);
    testing_support::RealRecordingSession session;
    // A fatal assertion inside start() returns from start() alone; this macro ends the test here
    // too.
    ASSERT_NO_FATAL_FAILURE(session.start(spoken.file));
    platform::speech::RecognizerConfig config;
    config.grammarFile = testing_support::writeGrammar(scratch / "commands.gram");
    platform::speech::SpeechModel::setConfiguration(config);
    // Empties the process-wide registry first, so factories registered by an earlier test cannot
    // mix with the ones added next.
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    SoundMgr& manager = SoundMgr::getInstance();
    {
        TFoSoundDialog2 window;
        window.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
        window.move(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // Record on the head opens the tray on the recording page; the lamp lights red.
        QTest::mouseClick(window.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 20000))
            << session.firstReport();
        auto* page = qobject_cast<RecordingPage*>(window.getTrayManager().getActivePage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(window.isTrayOpen());
        auto* lamp = window.findChild<QWidget*>("imgLedRed");
        ASSERT_TRUE(lamp && lamp->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The X server shows the lit lamp once the window's repaint reaches it.
        QImage screen;
        QColor lit;
        // The result is ignored on purpose: after a time-out, screen and lit still hold the last
        // grab, and the two checks below fail with that colour in their message.
        processEventsUntil([&] {
            screen = window.screen()->grabWindow(0).toImage();
            // The lamp's position is relative to its parent, so the window's screen position is
            // added: a window at (100, 100) and a lamp centred at (30, 20) give pixel (130, 120).
            lit = screen.pixelColor(window.geometry().topLeft() + lamp->geometry().center());
            return lit.red() > 150 && lit.green() < 100;
        });
        EXPECT_GT(lit.red(), 150) << lit.name().toStdString();
        EXPECT_LT(lit.green(), 100) << lit.name().toStdString();
        testing_support::saveScreenshot(
            screen.copy(window.geometry()), QStringLiteral("RecordingPageX11_recording"));

        auto* title = window.findChild<QLineEdit*>("edTitle");
        ASSERT_NE(title, nullptr);
        title->selectAll();
        QTest::keyClicks(title, "Robot commands");
        EXPECT_EQ(window.findChild<QLabel*>("lblTitle")->text(), "Robot commands");
        // Stopping before the position has covered the whole spoken file would cut off the second
        // phrase, which the transcript is checked for at the end.
        ASSERT_TRUE(processEventsUntil([&] { return manager.getPosition() >= spoken.duration; }, 30000));
        QTest::mouseClick(window.findChild<QWidget*>("btnStop"), Qt::LeftButton);
        // Stopping completes while events are processed, so the page's final text and the stored
        // file are looked at only once the manager is idle.
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
        EXPECT_EQ(window.findChild<QLabel*>("lblPage")->text(), "Finished");
        testing_support::saveGrab(window, QStringLiteral("RecordingPageX11_finished"));

        // FFmpeg's prober reads the title from the stored take.
        const ISoundTrackPtr take = window.getSound();
        ASSERT_TRUE(take);
        const auto probe = testing_support::ffprobe(take->getClassification()->FullName().toStdString());
        // A missing prober leaves probe empty, so the message tests it again before reading its
        // error output.
        ASSERT_TRUE(probe && probe->exitCode == 0) << (probe ? probe->errors : "no ffprobe");
        EXPECT_EQ(probe->formatValue("TAG:title"), "Robot commands");

        // The Speech to text tab hears the take into its editor.
        window.findChild<OzBiColorTabControl*>("tabs")->setTabIndex(1);
        auto* panel = window.findChild<TranscriptionPanel*>("panTranscribe");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return !panel->isTranscribing(); }, 60000));
        const QString heard = panel->editor()->toPlainText();
        // Only the opening words of each phrase are required, so a misheard "two meters" does not
        // fail the test.
        EXPECT_TRUE(heard.contains("go forward")) << heard.toStdString();
        EXPECT_TRUE(heard.contains("stop left")) << heard.toStdString();
        testing_support::saveGrab(window, QStringLiteral("RecordingPageX11_heard"));
        EXPECT_TRUE(session.reports.empty()) << session.firstReport();
    }
    session.finish();
    AbstractPageFactory::clearRegistry();
    ZavSkinProvider::freeInstance();
}
