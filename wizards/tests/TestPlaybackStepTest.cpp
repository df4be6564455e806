// The playback test over the real sound manager and the fake recorder component, offscreen: the
// welcome recording of the interface language through the clip player, and Back stopping it.

#include "wizards/tests/WizardFixture.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "platform/com/ComPtr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"
#include "wizards/TfoWizard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tellora;

// Each language gets a new wizard, whose Play click must reach the fake recorder as one
// clipInitPlayback call naming the right file. The playback is then left through btnCancel while
// it is still running.
TEST(TestPlaybackStep, PlaysTheWelcomeRecordingOfTheLanguageAndBackStopsIt)
{
    QStringList errors;
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { errors << msg; });
    testing_support::TestEnvironment::clearHives();
    ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
    auto dialogs = RecordingUserDialogs::install();
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake;
    // The interface is asked of the sound manager's own recorder, so the calls read below are
    // those the wizard causes through that manager. A failed query shows as an empty pointer in
    // the next check.
    SoundMgr::getInstance().getRecorder()->DefaultInterface()->QueryInterface(
        testing_support::IFakeVoiceRecorder::iid, fake.putVoid());
    ASSERT_TRUE(fake);

    // The slash and the dot enclose the whole base name and leave folder and extension open:
    // "/Welcome." is found in "sounds/Welcome.mp3" but not in "sounds/Willkommen.mp3".
    const struct {
        const char* language;
        const char* sound;
    } rows[] = { { "en_US", "/Welcome." }, { "de_DE", "/Willkommen." } };
    for (const auto& row : rows) {
        setLanguage(QLatin1String(row.language));
        QPointer<TfoWizard> window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSelectOptions"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnTestPlayback")), Qt::LeftButton);
        ASSERT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepTestPlayback"));
        auto* play = window->findChild<QPushButton*>(QStringLiteral("btnPlay"));
        // The label and the speaker button start hidden; the same two are checked again after the
        // click, which proves that playback brings them up.
        EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("lblInfo"))->isVisible());
        EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("btnSpeaker"))->isVisible());

        // Drops what the fake logged earlier, including the previous language's playback, so that
        // exactly one call can be demanded below.
        fake->clearCalls();
        QTest::mouseClick(play, Qt::LeftButton);
        const auto started = fake->callsOf("clipInitPlayback");
        // ASSERT, because started[0] on the next line needs an element to exist.
        ASSERT_EQ(started.size(), 1u) << row.language;
        EXPECT_NE(started[0].args.at(0).find(row.sound), std::string::npos) << started[0].args.at(0);
        EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lblInfo"))->isVisible());
        EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("btnSpeaker"))->isVisible());
        // The expected caption is English text, so it is compared only in the English row.
        if (QLatin1String(row.language) == QLatin1String("en_US")) {
            EXPECT_EQ(play->text(), QStringLiteral("Stop playback"));
            testing_support::saveGrab(*window, QStringLiteral("TestPlayback_playing"));
        }
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        EXPECT_FALSE(SoundMgr::getInstance().EasyPlaybackBusy()) << "Back stops the playback";
        // No finish handler may remain set after Back, as the window is deleted next and a late
        // notice must not reach it.
        EXPECT_FALSE(SoundMgr::getInstance().OnEasyPlaybackFinished());
        delete window.data();
    }
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    setLanguage(QStringLiteral("en_US"));
    UserDialogs::setInstance(nullptr);
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    // The listener refers to the local errors list and must not outlive it.
    ErrorHandler::instance().setErrorListener(nullptr);
}
