// The recording test over the real recorder component, whose microphone is the file-backed
// capture device playing speech the test has espeak-ng say: a quiet, a loud and a silent voice
// each end in their verdict, the meter moves while the voice speaks, and the test take is gone.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "shell/controls/VuMeter.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"
#include "wizards/TfoWizard.h"
#include "wizards/WizardManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace tellora;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

namespace {

class TestRecordingMicrophone : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en_US"));
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
        scratch = testing_support::TestEnvironment::makeScratchDir("voice");
        // One microphone file for every take, its contents changed between them: the component
        // knows its devices by name for the whole process.
        microphone = scratch / "microphone.wav";
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
        // The user records with boost 1.0 and without automatic gain.
        AppProps::setRecordingOptions(0);
        AppProps::setAudioBoost(1.0);
        // The voice the recording test takes at 44100 Hz, as the component captures for WMA.
        spoken = testing_support::makeSpokenRecording(
            scratch / "speech.wav", { "testing my microphone one two three" }, 0.3, 44100)
                     .file;

        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSelectOptions"));
        QTest::mouseClick(child<QPushButton>("btnTestRecord"), Qt::LeftButton);
        ASSERT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepTestRecording"));
    }
    void TearDown() override
    {
        delete window.data();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        UserDialogs::setInstance(nullptr);
        ErrorHandler::instance().setErrorListener(nullptr);
        ::unsetenv("TELLORA_CAPTURE_FILE");
    }
    template <class T = QWidget> T* child(const char* name) { return childOf<T>(window, name); }
    // The spoken phrase with its loudest sample at `peakDb` below full scale; sox makes it.
    void speakAt(int peakDb)
    {
        const auto made = testing_support::runProgram(
            { "sox", spoken.string(), microphone.string(), "norm", std::to_string(-peakDb) });
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    void silence()
    {
        testing_support::writePcmWav(microphone, 44100, 1, std::vector<std::int16_t>(44100 * 4));
    }

    // "Test recording", two seconds of the microphone, "Stop recording"; answers the verdict
    // shown and keeps the highest bar the meter lit and the take's file.
    QString takeTest()
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        auto* rec = child<QPushButton>("btnRec");
        auto* meter = window->findChild<VuMeter*>(QStringLiteral("fVuMeter"));
        EXPECT_TRUE(meter);
        QTest::mouseClick(rec, Qt::LeftButton);
        EXPECT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrRecording::instance(); }, 20000))
            << errors.join('\n').toStdString();
        EXPECT_EQ(rec->text(), QStringLiteral("Stop recording"));
        takeFile = mgr.Sound() ? mgr.Sound()->getClassification()->FullName() : QString();
        meterPeak = 0;
        EXPECT_TRUE(processEventsUntil(
            [&] {
                if (meter)
                    meterPeak = std::max(meterPeak, meter->Level());
                return mgr.State() != SoundMgrRecording::instance() || mgr.getPosition() >= 2.0;
            },
            20000));
        QTest::mouseClick(rec, Qt::LeftButton);
        auto* info = child<QLabel>("lblInfo");
        EXPECT_TRUE(processEventsUntil(
            [&] { return mgr.State() == SoundMgrIdle::instance() && !info->text().isEmpty(); }, 30000))
            << "no verdict";
        EXPECT_EQ(rec->text(), QStringLiteral("Test recording"));
        return info->text();
    }
    // The test takes of the working folder still on disk.
    QStringList takesLeft()
    {
        if (takeFile.isEmpty())
            return { QStringLiteral("<no take file>") };
        return QFileInfo(takeFile).dir().entryList({ QStringLiteral("rectest*") }, QDir::Files);
    }

    QStringList errors;
    fs::path scratch;
    fs::path microphone;
    fs::path spoken;
    QString takeFile;
    int meterPeak = 0;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QPointer<TfoWizard> window;
};

} // namespace

TEST_F(TestRecordingMicrophone, AQuietALoudAndASilentVoiceEachGetTheirVerdict)
{
    const struct {
        const char* voice;
        int peakDb; // below full scale; 0: silence
        const char* verdict;
        bool boostOffered;
        bool meterMoves;
    } rows[] = {
        // About 2000 at boost 1.0: audible, but a boost near 3 would serve better.
        { "quiet", 24, "The volume of your recording could be improved.", true, true },
        // About 16000: plenty.
        { "loud", 6, "Success: Microphone is properly set up.", false, true },
        { "silent", 0, "Microphone levels are too low.", false, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.voice);
        if (row.peakDb)
            speakAt(row.peakDb);
        else
            silence();
        const QString verdict = takeTest();
        EXPECT_TRUE(verdict.startsWith(QLatin1String(row.verdict))) << verdict.toStdString();
        EXPECT_EQ(child("panBoost")->isVisible(), row.boostOffered);
        if (row.meterMoves) {
            EXPECT_GT(meterPeak, 0) << "the meter shows the voice";
        } else {
            EXPECT_EQ(meterPeak, 0) << "the meter stays dark in silence";
        }
        EXPECT_TRUE(takesLeft().isEmpty()) << takesLeft().join(' ').toStdString();
        const QDir trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files"));
        EXPECT_TRUE(trash.entryList({ QStringLiteral("rectest*") }, QDir::Files).isEmpty())
            << "a working take is deleted, not put in the user's trash";
        if (row.boostOffered) {
            EXPECT_TRUE(verdict.contains(QLatin1String("increase the boost factor")));
            testing_support::saveGrab(*window, QStringLiteral("TestRecordingMicrophone_quiet"));
        }
    }
    testing_support::saveGrab(*window, QStringLiteral("TestRecordingMicrophone_silent"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dialogs->shown.empty());
}
