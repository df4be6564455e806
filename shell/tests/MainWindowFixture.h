#pragma once

#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "shell/Startup.h"
#include "shell/TfoMainSquare.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/WizardLauncher.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <memory>

// Window tests save what they show with saveGrab(widget, name).
using testing_support::saveGrab;

// Wizard starts as the main window asks for them.
class RecordingWizardLauncher : public tellora::WizardLauncher {
public:
    void startWizard(const tellora::WizardStart& start) override { starts.push_back(start); }
    bool sendSound(const tellora::ISoundTrackPtr& sound, const QString&) override
    {
        sent.push_back(sound);
        return true;
    }
    std::vector<tellora::WizardStart> starts;
    std::vector<tellora::ISoundTrackPtr> sent;
};

// The main window over the real sound manager and the fake recorder component, on a voice
// folder of generated WAVs: a.wav (2 s), b.wav (1 s) and c.wav (30 s).
class MainWindowTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        tellora::AppProps::createInstance(QString::fromLatin1(tellora::AppProps::kMainModule));
        voice = dir + "/voice";
        QDir().mkpath(voice);
        writeWav("a.wav", 2.0);
        writeWav("b.wav", 1.0);
        writeWav("c.wav", 30.0);
        tellora::AppProps::setMurmexNotesDirectory(tellora::DirectoryInfo::create(voice));
        wizards = std::make_shared<RecordingWizardLauncher>();
        tellora::WizardLauncher::setInstance(wizards);
        tellora::Startup::setSleeper([this](int ms) { sleeps.push_back(ms); });
        // Takes go straight into .wma files: no conversion after the take.
        tellora::AppProps::setPreferredAudioFormat(QStringLiteral("default"), tellora::tafWma);
        ASSERT_TRUE(manager().getRecordingOptions());
        manager().getRecordingOptions()->setRecMode(rmWma);
    }
    void TearDown() override
    {
        window.reset();
        tellora::Startup::setSleeper(nullptr);
        tellora::WizardLauncher::setInstance(nullptr);
        SoundLayerTest::TearDown();
    }
    void writeWav(const QString& name, double seconds, const QString& folder = QString())
    {
        // Laid out as the recorder writes them, with an empty bext chunk for the tags.
        const QString path = (folder.isEmpty() ? voice : folder) + "/" + name;
        testing_support::writeFileBytes(path.toStdString(),
            wav_fixtures::recorderWav(
                8000, 1, wav_fixtures::bytesOf(testing_support::sineSamples(440.0, 8000, seconds))));
    }
    tellora::TfoMainSquare& open(const QStringList& arguments = {})
    {
        window = std::make_unique<tellora::TfoMainSquare>(arguments);
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    static tellora::SoundMgr& manager() { return tellora::SoundMgr::getInstance(); }
    // Opens the window as the active one, holding the focus, for takes that start paused.
    void openActiveForPausedTakes()
    {
        tellora::RecordingOptions* options = manager().getRecordingOptions();
        ASSERT_TRUE(options);
        options->setInstantRecording(false);
        open();
        QApplication::setActiveWindow(window.get());
        window->setFocus();
    }
    // Starts a take through the window and waits until it records or waits paused; with
    // untilRecording a paused take is resumed.
    void recordThroughWindow(bool untilRecording = false)
    {
        window->executeAction(tellora::ACTION_RECORD, false);
        ASSERT_TRUE(testing_support::processEventsUntil([] {
            return manager().State() == tellora::SoundMgrPausingRecord::instance()
                || manager().State() == tellora::SoundMgrRecording::instance();
        }));
        if (untilRecording && manager().State() == tellora::SoundMgrPausingRecord::instance())
            window->executeAction(tellora::ACTION_PAUSE, false);
        if (untilRecording) {
            ASSERT_EQ(manager().State(), tellora::SoundMgrRecording::instance());
        }
    }
    bool waitForState(tellora::SoundMgrState* state)
    {
        return testing_support::processEventsUntil([&] { return manager().State() == state; });
    }

    QString voice;
    std::shared_ptr<RecordingWizardLauncher> wizards;
    std::vector<int> sleeps;
    std::unique_ptr<tellora::TfoMainSquare> window;
};
