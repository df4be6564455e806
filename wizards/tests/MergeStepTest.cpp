// The merge step over the real recorder component: the order of the joined halves measured by
// sox, the working copy as first file, the merger's error, and the play buttons' states.

#include "wizards/tests/SoundEditFixture.h"

#include "common/AppProps.h"
#include "testing/EventLoopWait.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace tellora;
using namespace sound_edit_fixtures;

namespace {

class MergeStep : public SoundEditTest {
protected:
    // The menu's Append with the second file chosen in the dialog it opens.
    void openMerge(const ISoundTrackPtr& sound, const fs::path& second)
    {
        openWizard(sound);
        dialogs->openAnswers.push_back({ QString::fromStdString(second.string()) });
        click("btnMerge");
        ASSERT_EQ(stepName(), QStringLiteral("TStepMergeSounds"));
    }
    bool continueShown() { return child<QPushButton>("btnOk")->isVisible(); }
};

} // namespace

// Each half of the joined sound is measured on its own: 440 Hz is the sound, 880 Hz the file.
TEST_F(MergeStep, AppendAndPrependStoreBothInTheSoundsOwnFileInTheirOrder)
{
    struct Case {
        const char* radio;
        double firstHalf;
        double secondHalf;
    };
    for (const Case c : { Case { "rbAppend", 440.0, 880.0 }, Case { "rbPrepend", 880.0, 440.0 } }) {
        SCOPED_TRACE(c.radio);
        const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.5, 440.0);
        const fs::path second = storedTone("music.mp3", Stored::Mp3, 1.5, 880.0);
        const ISoundTrackPtr sound = soundOn(file);
        fs::permissions(file, fs::perms(0664));
        openMerge(sound, second);
        EXPECT_TRUE(continueShown());
        click(c.radio);
        if (std::string(c.radio) == "rbAppend")
            testing_support::saveGrab(*window, QStringLiteral("SoundEdit_merge"));
        click("btnOk");
        EXPECT_FALSE(continueShown()) << "no buttons while merging";
        EXPECT_TRUE(stepChild<QProgressBar>("progress")->isVisible());
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return wizardClosed(); }, 60000));
        EXPECT_EQ(codecOf(file), "wmav2");
        EXPECT_NEAR(secondsOf(file), 3.0, 0.1);
        EXPECT_NEAR(frequencyOf(file, 0.3, 0.9), c.firstHalf, 15.0);
        EXPECT_NEAR(frequencyOf(file, 1.8, 0.9), c.secondHalf, 15.0);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0664))
            << "the sound keeps its own mode, not the working file's";
        fs::remove(file);
        fs::remove(second);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A file of a finer rate than the sound (44.1 kHz MP3, 22.05 kHz sound) joins it on either side in
// the sound's own format; a file the sound's format cannot take (8 kHz) is named as the user chose
// it, not as the working copy it was decoded into.
TEST_F(MergeStep, AFinerFileJoinsOnEitherSideInTheSoundsFormat)
{
    const auto mp3At = [&](const std::string& name, int rate, double frequency) {
        const fs::path wav = folder / (name + ".src.wav");
        testing_support::writePcmWav(wav, static_cast<std::uint32_t>(rate), 1,
            testing_support::sineSamples(frequency, static_cast<std::uint32_t>(rate), 1.5, 8000.0));
        const fs::path mp3 = folder / name;
        const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", wav.string(),
            "-c:a", "libmp3lame", "-b:a", "64k", mp3.string() });
        EXPECT_EQ(made.exitCode, 0) << made.err;
        fs::remove(wav);
        return mp3;
    };
    struct Case {
        const char* radio;
        double firstHalf;
        double secondHalf;
    };
    for (const Case c : { Case { "rbPrepend", 880.0, 440.0 }, Case { "rbAppend", 440.0, 880.0 } }) {
        SCOPED_TRACE(c.radio);
        const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.5, 440.0);
        const fs::path finer = mp3At("music44.mp3", 44100, 880.0);
        openMerge(soundOn(file), finer);
        click(c.radio);
        click("btnOk");
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return wizardClosed() || stepChild<QLabel>("lblErrorInfo")->isVisible(); }, 60000));
        ASSERT_TRUE(wizardClosed()) << stepChild<QLabel>("lblErrorInfo")->text().toStdString();
        EXPECT_EQ(codecOf(file), "wmav2");
        const auto probe = testing_support::ffprobe(file);
        ASSERT_TRUE(probe && probe->stream("audio"));
        EXPECT_EQ(probe->stream("audio")->at("sample_rate"), "22050") << "the sound's own rate";
        EXPECT_NEAR(secondsOf(file), 3.0, 0.15);
        EXPECT_NEAR(frequencyOf(file, 0.3, 0.9), c.firstHalf, 15.0);
        EXPECT_NEAR(frequencyOf(file, 1.8, 0.9), c.secondHalf, 15.0);
        fs::remove(file);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    const Bytes before = testing_support::readFileBytes(file);
    const fs::path coarse = mp3At("voice8.mp3", 8000, 440.0);
    openMerge(soundOn(file), coarse);
    click("rbPrepend");
    click("btnOk");
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return window && stepChild<QLabel>("lblErrorInfo")->isVisible(); }, 60000));
    const QString said = stepChild<QLabel>("lblErrorInfo")->text();
    EXPECT_TRUE(said.contains(QString::fromStdString(coarse.filename().string()))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("wavconv"))) << said.toStdString();
    EXPECT_EQ(testing_support::readFileBytes(file), before);
}

// Without the MP3 encoder an MP3 sound cannot take the joined result: the step says so on its
// page at once, before anything is decoded, no box tells it a second time, and the sound stays
// as it was.
TEST_F(MergeStep, AnMp3SoundWithoutTheEncoderIsRefusedBeforeAnythingIsDecoded)
{
    const fs::path file = storedTone("message.mp3", Stored::Mp3, 1.5, 440.0);
    const fs::path second = storedTone("music.wma", Stored::Wma, 1.5, 880.0);
    const Bytes before = testing_support::readFileBytes(file);
    AppProps::setLameEncoderPath(fileInfo(folder / "no-encoder.so"));
    openMerge(soundOn(file), second);
    click("rbAppend");
    click("btnOk");
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_TRUE(stepChild<QLabel>("lblErrorInfo")->isVisible());
    const QString said = stepChild<QLabel>("lblErrorInfo")->text();
    EXPECT_TRUE(said.contains(QStringLiteral("MP3 encoder"))) << said.toStdString();
    EXPECT_FALSE(stepChild<QProgressBar>("progress")->isVisible()) << "nothing was decoded";
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_merge_without_encoder"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(testing_support::readFileBytes(file), before);
}

TEST_F(MergeStep, AnExistingWorkingCopyIsTheFirstFile)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.5, 440.0);
    const fs::path second = storedTone("music.wma", Stored::Wma, 1.5, 880.0);
    const ISoundTrackPtr sound = soundOn(file);
    // The working copy holds what the stored file does not have yet: 660 Hz.
    sound->setOriginal(fileInfo(toneWav("working.wav", 1.5, 660.0)));
    openMerge(sound, second);
    click("btnOk");
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return wizardClosed(); }, 60000));
    EXPECT_NEAR(frequencyOf(file, 0.3, 0.9), 660.0, 15.0);
    EXPECT_NEAR(frequencyOf(file, 1.8, 0.9), 880.0, 15.0);
}

TEST_F(MergeStep, TheDialogOffersMp3AndWmaOnlyInBothCases)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    openWizard(soundOn(file));
    click("btnMerge");
    ASSERT_EQ(dialogs->opensAsked.size(), 1u);
    const QString filters = dialogs->opensAsked[0].filters;
    for (const char* pattern : { "*.mp3", "*.wma", "*.MP3", "*.WMA" })
        EXPECT_TRUE(filters.contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filters.contains(QStringLiteral("wav"), Qt::CaseInsensitive)) << filters.toStdString();
    EXPECT_EQ(dialogs->opensAsked[0].initialDir, QString::fromStdString(folder.string()));
    EXPECT_TRUE(continueShown()) << "dismissed: Continue stays";
    click("btnOk");
    EXPECT_EQ(stepName(), QStringLiteral("TStepMergeSounds")) << "and does nothing without a second file";
    EXPECT_FALSE(wizardClosed());
}

// A second file the component cannot read: the sound stays as it was, the merger says why.
TEST_F(MergeStep, AMergeErrorLeavesOnlyCancelAndChange)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    const Bytes before = testing_support::readFileBytes(file);
    const fs::path broken = folder / "broken.mp3";
    testing_support::writeFileBytes(broken, Bytes(3000, 0x11));
    openMerge(soundOn(file), broken);
    click("btnOk");
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return window && stepChild<QLabel>("lblErrorInfo")->isVisible(); }, 60000));
    EXPECT_FALSE(stepChild<QLabel>("lblErrorInfo")->text().isEmpty());
    EXPECT_TRUE(stepChild<QLabel>("lblErrorTitle")->isVisible());
    EXPECT_FALSE(continueShown());
    EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    EXPECT_TRUE(stepChild<QPushButton>("btnChange")->isEnabled());
    EXPECT_FALSE(stepChild<QRadioButton>("rbAppend")->isEnabled());
    EXPECT_FALSE(stepChild<QProgressBar>("progress")->isVisible());
    EXPECT_EQ(testing_support::readFileBytes(file), before);
    // The step's own text is the one report.
    testing_support::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dialogs->shown.empty());
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_merge_error"));

    // Change with a good file brings Continue back.
    dialogs->openAnswers.push_back(
        { QString::fromStdString(storedTone("good.wma", Stored::Wma, 1.0, 880.0).string()) });
    click("btnChange");
    EXPECT_FALSE(stepChild<QLabel>("lblErrorInfo")->isVisible());
    EXPECT_TRUE(continueShown());
}

// The play buttons through a preview: what each press leaves, in turn.
TEST_F(MergeStep, APreviewLeavesOnlyCancelUntilItEnds)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    openMerge(soundOn(file), storedTone("music.wma", Stored::Wma, 1.0, 880.0));
    struct Row {
        const char* press; // a button, or "end" for the preview ending by itself
        const char* caption1;
        bool enabled1;
        const char* caption2;
        bool enabled2;
        bool continueShown;
    };
    const Row rows[] = {
        { "btnPlay1", "Stop", true, "Play", false, false },
        { "btnPlay1", "Play", true, "Play", true, true },
        { "btnPlay2", "Play", false, "Stop", true, false },
        { "btnPlay2", "Play", true, "Play", true, true },
        { "btnPlay2", "Play", false, "Stop", true, false },
        { "end", "Play", true, "Play", true, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.press);
        if (std::string(row.press) == "end")
            SoundMgr::getInstance().fireEasyPlaybackFinished(nullptr);
        else
            click(row.press);
        EXPECT_EQ(stepChild<QPushButton>("btnPlay1")->text(), QLatin1String(row.caption1));
        EXPECT_EQ(stepChild<QPushButton>("btnPlay1")->isEnabled(), row.enabled1);
        EXPECT_EQ(stepChild<QPushButton>("btnPlay2")->text(), QLatin1String(row.caption2));
        EXPECT_EQ(stepChild<QPushButton>("btnPlay2")->isEnabled(), row.enabled2);
        EXPECT_EQ(continueShown(), row.continueShown);
        EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    }
}
