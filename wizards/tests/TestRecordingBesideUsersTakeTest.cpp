// The options wizard's microphone test open beside the main window, over the real recorder
// component whose file-backed microphone speaks a phrase espeak-ng says: the user's own takes in
// the main window keep the user's boost whether the page is open or not; sox measures the level
// each take stored.

#include "wizards/tests/RealMainWindowFixture.h"

#include "common/AppProps.h"
#include "testing/ExternalProgram.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tellora;

namespace {

// The mean level of a WAV in dB below full scale, as sox's stats measure it; 0 when unreadable.
double meanLevelDb(const QString& wav)
{
    const auto out = testing_support::runProgram({ "sox", wav.toStdString(), "-n", "stats" });
    const std::string label = "RMS lev dB";
    const auto at = out.err.find(label);
    return at == std::string::npos ? 0.0 : std::stod(out.err.substr(at + label.size()));
}

} // namespace

class TestRecordingBesideUsersTake : public RealMainWindowTest {
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en_US"));
        // The component finds its microphone when it is made.
        const std::filesystem::path scratch = testing_support::TestEnvironment::makeScratchDir("speech");
        spoken = testing_support::makeSpokenRecording(
            scratch / "speech.wav", { "testing my microphone one two three" }, 0.3, 22050);
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", spoken.file.c_str(), 1), 0);
        RealMainWindowTest::SetUp();
        // The user records WAV takes at once, without automatic gain or noise reduction, with a
        // boost of 2.0: the recorder is made again with these settings, as a program starts.
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWav);
        AppProps::setRecordingMode(rmWav);
        AppProps::setRecordingOptions(4);
        AppProps::setAudioBoost(2.0);
        SoundMgr::freeInstance();
        ASSERT_TRUE(manager().getRecordingOptions());
    }
    void TearDown() override
    {
        RealMainWindowTest::TearDown();
        ::unsetenv("TELLORA_CAPTURE_FILE");
    }

    // A take through the main window's Record and Stop that holds the whole phrase; its file.
    QString takeThroughTheWindow()
    {
        window->executeAction(ACTION_RECORD, false);
        EXPECT_TRUE(waitForState(SoundMgrRecording::instance()));
        EXPECT_TRUE(testing_support::processEventsUntil([&] {
            return manager().State() != SoundMgrRecording::instance()
                || manager().getPosition() >= spoken.duration;
        }));
        window->executeAction(ACTION_STOP, false);
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] { return manager().State() == SoundMgrIdle::instance(); }, 30000));
        const ISoundTrackPtr take = window->getSound();
        return take ? take->getClassification()->FullName() : QString();
    }

    testing_support::SpokenRecording spoken;
};

// With the test page open and no test running, the user's take is the user's: recorded with the
// user's boost, as before the page was opened and after it was left.
TEST_F(TestRecordingBesideUsersTake, TheUsersTakeKeepsTheUsersBoostWhileThePageIsOpen)
{
    open();
    const QString before = takeThroughTheWindow();

    window->executeAction(ACTION_OPTIONS, false);
    flushEvents();
    QPointer<TfoWizard> wizard = shownWizard();
    ASSERT_TRUE(wizard);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnTestRecord")), Qt::LeftButton);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepTestRecording"));
    const QString beside = takeThroughTheWindow();
    testing_support::saveGrab(*wizard, QStringLiteral("TestRecording_beside_users_take"));

    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepSelectOptions"));
    const QString after = takeThroughTheWindow();

    const double levelBefore = meanLevelDb(before);
    ASSERT_LT(levelBefore, -3.0) << before.toStdString();
    EXPECT_NEAR(meanLevelDb(beside), levelBefore, 1.5) << "the take beside the open page";
    EXPECT_NEAR(meanLevelDb(after), levelBefore, 1.5) << "the take after Back";
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}
