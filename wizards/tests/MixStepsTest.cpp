// The mix step and its review over the real recorder component: the levels as the user sets
// them, measured in the mix by sox; the exports and Save read back by ffprobe; a failed mix.

#include "wizards/tests/SoundEditFixture.h"

#include "testing/FileSizeLimit.h"
#include "wizards/TStepMixSounds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

using namespace tellora;
using namespace sound_edit_fixtures;

namespace {

class MixSteps : public SoundEditTest {
protected:
    // The menu's Mix with the overlay chosen in the dialog it opens.
    void openMix(const ISoundTrackPtr& sound, const fs::path& overlay)
    {
        openWizard(sound);
        dialogs->openAnswers.push_back({ QString::fromStdString(overlay.string()) });
        click("btnMixSounds");
        ASSERT_EQ(stepName(), QStringLiteral("TStepMixSounds"));
    }
    void type(const char* edit, const QString& text)
    {
        auto* line = stepChild<QLineEdit>(edit);
        line->clear();
        QTest::keyClicks(line, text);
    }
    // Continue on the mix step, then the end of the mix on the review.
    void mix()
    {
        click("btnOk");
        ASSERT_EQ(stepName(), QStringLiteral("TStepMixSoundReview"));
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return !stepChild<QProgressBar>("progress")->isVisible(); }, 60000));
    }
    fs::path mixResult()
    {
        const auto* mixStep = window->Manager()->getStep(QStringLiteral("TStepMixSounds"));
        return static_cast<const TStepMixSounds*>(mixStep)->MixResult()->FullName().toStdString();
    }
    bool saveShown()
    {
        auto* ok = child<QPushButton>("btnOk");
        return ok->isVisible() && ok->text() == QStringLiteral("Save");
    }
};

} // namespace

TEST_F(MixSteps, StartsAt100And40WithLoopAndATypedLevelMovesItsSlider)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    openMix(soundOn(file), toneWav("music.wav", 1.0, 880.0));
    EXPECT_EQ(stepChild<QLineEdit>("Edit1")->text(), QStringLiteral("100"));
    EXPECT_EQ(stepChild<QLineEdit>("Edit2")->text(), QStringLiteral("40"));
    EXPECT_EQ(stepChild<QSlider>("TrackBar1")->value(), 100);
    EXPECT_EQ(stepChild<QSlider>("TrackBar2")->value(), 40);
    EXPECT_EQ(stepChild<QSlider>("TrackBar2")->maximum(), 300);
    EXPECT_TRUE(stepChild<QCheckBox>("checkLoop")->isChecked());
    type("Edit2", QStringLiteral("250"));
    EXPECT_EQ(stepChild<QSlider>("TrackBar2")->value(), 250);
    stepChild<QSlider>("TrackBar1")->setValue(120);
    EXPECT_EQ(stepChild<QLineEdit>("Edit1")->text(), QStringLiteral("120")) << "the slider writes its edit";
    type("Edit1", QStringLiteral("x"));
    EXPECT_EQ(stepChild<QLineEdit>("Edit1")->text(), QStringLiteral("x")) << "what is typed stays";
    EXPECT_EQ(stepChild<QSlider>("TrackBar1")->value(), 100);
    // Levels typed outside the sliders' range are taken at its nearer end by the sliders and the
    // mix alike.
    const auto* step = qobject_cast<TStepMixSounds*>(window->Manager()->Step());
    ASSERT_TRUE(step);
    const struct {
        const char* typed;
        int slider;
        double level;
    } levels[] = { { "1000", 300, 3.0 }, { "-100", 0, 0.0 }, { "301", 300, 3.0 }, { "0", 0, 0.0 } };
    for (const auto& l : levels) {
        SCOPED_TRACE(l.typed);
        type("Edit2", QString::fromLatin1(l.typed));
        EXPECT_EQ(stepChild<QSlider>("TrackBar2")->value(), l.slider);
        EXPECT_DOUBLE_EQ(step->Level2(), l.level);
        type("Edit1", QString::fromLatin1(l.typed));
        EXPECT_DOUBLE_EQ(step->Level1(), l.level);
    }
    type("Edit1", QStringLiteral("x"));
    EXPECT_EQ(AppProps::getSoundFileImportDir(), QString::fromStdString(folder.string()))
        << "the next dialog starts where this file came from";
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_mix"));
}

// The levels reach the mix: with one file silenced the mix's RMS is the other's times its level.
// Back and Continue mix again, into the same file, on the same review.
TEST_F(MixSteps, TheMixFollowsTheLevelsEachTimeItRuns)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 2.0, 440.0);
    const fs::path overlay = toneWav("music.wav", 2.0, 880.0, 2000.0);
    const double voice = rmsOf(file);
    const double music = rmsOf(overlay);
    ASSERT_GT(voice, 0.05);
    ASSERT_GT(music, 0.03);
    openMix(soundOn(file), overlay);
    struct Row {
        const char* level1;
        const char* level2;
        double rms;
    };
    const Row rows[] = {
        { "0", "250", 2.5 * music },
        { "0", "x", 0.4 * music },
        { "x", "0", voice },
        { "50", "0", 0.5 * voice },
    };
    fs::path firstResult;
    TWizardStep* firstReview = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level1) + " " + row.level2);
        if (firstReview) {
            click("btnBack");
            ASSERT_EQ(stepName(), QStringLiteral("TStepMixSounds"));
        }
        type("Edit1", QLatin1String(row.level1));
        type("Edit2", QLatin1String(row.level2));
        mix();
        EXPECT_TRUE(saveShown());
        EXPECT_NEAR(rmsOf(mixResult()), row.rms, row.rms * 0.05);
        if (!firstReview) {
            firstReview = window->Manager()->Step();
            firstResult = mixResult();
            testing_support::saveGrab(*window, QStringLiteral("SoundEdit_mix_review"));
        }
        EXPECT_EQ(window->Manager()->Step(), firstReview);
        EXPECT_EQ(mixResult(), firstResult);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MixSteps, ExportsLeaveTheSoundAndSaveReplacesItInItsFormat)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 2.0, 440.0);
    fs::permissions(file, fs::perms(0664));
    const Bytes before = testing_support::readFileBytes(file);
    openMix(soundOn(file), toneWav("music.wav", 0.5, 880.0));
    mix();
    const fs::path desk = desktop.toStdString();

    // WAV: a copy, with no processing view at any moment.
    dialogs->saveAnswers.push_back(desktop + QStringLiteral("/mixed"));
    dialogs->saveFilterAnswers.push_back(2);
    click("btnExport");
    EXPECT_FALSE(stepChild<QLabel>("lblProcessing")->isVisible());
    EXPECT_EQ(
        testing_support::readFileBytes(desk / "mixed.wav"), testing_support::readFileBytes(mixResult()));

    // WMA: the compressor, with the processing view until it ends.
    dialogs->saveAnswers.push_back(desktop + QStringLiteral("/mixed"));
    click("btnExport");
    EXPECT_TRUE(stepChild<QLabel>("lblProcessing")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnCancel")->isVisible());
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return !stepChild<QLabel>("lblProcessing")->isVisible(); }, 60000));
    EXPECT_EQ(codecOf(desk / "mixed.wma"), "wmav2");
    EXPECT_NEAR(secondsOf(desk / "mixed.wma"), 2.0, 0.1);
    EXPECT_EQ(stepName(), QStringLiteral("TStepMixSoundReview"));
    EXPECT_TRUE(saveShown());
    EXPECT_EQ(testing_support::readFileBytes(file), before) << "exports leave the sound alone";

    const double mixed = rmsOf(mixResult());
    click("btnOk");
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return wizardClosed(); }, 60000));
    EXPECT_NE(testing_support::readFileBytes(file), before);
    EXPECT_EQ(codecOf(file), "wmav2") << "saved in the sound's own format";
    EXPECT_NEAR(secondsOf(file), 2.0, 0.1);
    EXPECT_NEAR(rmsOf(file), mixed, mixed * 0.05) << "the sound holds the mix";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0664))
        << "the sound keeps its own mode, not the working file's";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MixSteps, CancelAfterAnExportLeavesTheSoundAsItWas)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    const Bytes before = testing_support::readFileBytes(file);
    openMix(soundOn(file), toneWav("music.wav", 1.0, 880.0));
    mix();
    dialogs->saveAnswers.push_back(desktop + QStringLiteral("/mixed"));
    dialogs->saveFilterAnswers.push_back(2);
    click("btnExport");
    click("btnCancel");
    EXPECT_TRUE(wizardClosed());
    EXPECT_EQ(testing_support::readFileBytes(file), before);
}

// An overlay the component cannot read: the review says why and offers no Save, which would
// have put whatever the result file holds over the sound.
TEST_F(MixSteps, AFailedMixShowsTheErrorAndOffersNoSave)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    const Bytes before = testing_support::readFileBytes(file);
    const fs::path broken = folder / "broken.mp3";
    testing_support::writeFileBytes(broken, Bytes(3000, 0x11));
    openMix(soundOn(file), broken);
    mix();
    EXPECT_TRUE(stepChild<QLabel>("lblErrorInfo")->isVisible());
    EXPECT_TRUE(stepChild<QLabel>("lblErrorInfo")->text().contains(QStringLiteral("broken.mp3")))
        << stepChild<QLabel>("lblErrorInfo")->text().toStdString();
    EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible()) << "no Save";
    EXPECT_FALSE(stepChild<QPushButton>("btnExport")->isEnabled());
    EXPECT_TRUE(stepChild<QPushButton>("btnBack")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    // The step's own text is the one report: no message box on top of it, neither when the file
    // was chosen nor when it was mixed.
    testing_support::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dialogs->shown.empty());
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_mix_failed"));
    click("btnCancel");
    EXPECT_TRUE(wizardClosed());
    EXPECT_EQ(testing_support::readFileBytes(file), before);
}

// Encoding into a disk that is full: the sound and the review stay as they were, and the
// compressor's reason shows.
TEST_F(MixSteps, AFailedSaveOrExportKeepsTheWizardOpenAndSaysWhy)
{
    for (const char* action : { "save", "export" }) {
        SCOPED_TRACE(action);
        const fs::path file = storedTone("message.zav.wma", Stored::Wma, 6.0, 440.0);
        const Bytes before = testing_support::readFileBytes(file);
        openMix(soundOn(file), toneWav("music.wav", 1.0, 880.0));
        mix();
        {
            // Far less than six seconds of WMA.
            testing_support::FileSizeLimit disk(4096);
            if (std::string(action) == "save") {
                click("btnOk");
            } else {
                dialogs->saveAnswers.push_back(desktop + QStringLiteral("/mixed"));
                dialogs->saveFilterAnswers.push_back(1);
                click("btnExport");
            }
            ASSERT_TRUE(testing_support::processEventsUntil(
                [&] { return !window || !stepChild<QLabel>("lblProcessing")->isVisible(); }, 60000));
        }
        ASSERT_FALSE(wizardClosed());
        EXPECT_EQ(stepName(), QStringLiteral("TStepMixSoundReview"));
        EXPECT_TRUE(stepChild<QLabel>("lblErrorInfo")->isVisible());
        EXPECT_FALSE(stepChild<QLabel>("lblErrorInfo")->text().isEmpty());
        EXPECT_TRUE(saveShown()) << "the mix itself is still there to save";
        EXPECT_EQ(testing_support::readFileBytes(file), before);
        delete window.data();
        fs::remove(file);
        fs::remove(fs::path(desktop.toStdString()) / "mixed.wma");
    }
}

// Another program writes the sound after the mix read it, by either road programs take: a new
// file renamed into its place, or its bytes written over in place. Save does not put the mix of
// the old sound over what the other program wrote: it says why on the review, and the file keeps
// the other program's sound. Back mixes the sound as it is now, and that mix is saved.
TEST_F(MixSteps, SaveNeverReplacesWhatAnotherProgramWroteAfterTheMix)
{
    const fs::path overlay = toneWav("music.wav", 0.5, 880.0);
    const struct {
        const char* road;
        bool inPlace;
    } roads[] = { { "a new file renamed into its place", false }, { "its bytes written over", true } };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const fs::path file = storedTone("message.zav.wma", Stored::Wma, 2.0, 440.0);
        openMix(soundOn(file), overlay);
        mix();

        // The other program's sound: 1.5 s of 660 Hz, written by ffmpeg.
        const fs::path theirs = folder / "theirs.wma";
        const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "sine=f=660:d=1.5", "-ar", "22050", "-ac", "1", "-c:a", "wmav2", theirs.string() });
        ASSERT_EQ(made.exitCode, 0) << made.err;
        if (road.inPlace) {
            testing_support::writeFileBytes(file, testing_support::readFileBytes(theirs));
            fs::remove(theirs);
        } else {
            fs::rename(theirs, file);
        }
        const Bytes written = testing_support::readFileBytes(file);

        click("btnOk");
        flushEvents();
        ASSERT_FALSE(wizardClosed());
        EXPECT_EQ(stepName(), QStringLiteral("TStepMixSoundReview"));
        auto* said = stepChild<QLabel>("lblErrorInfo");
        EXPECT_TRUE(said->isVisible());
        EXPECT_TRUE(said->text().contains(QStringLiteral("was changed by another program")))
            << said->text().toStdString();
        EXPECT_EQ(testing_support::readFileBytes(file), written) << "what the other program wrote stays";
        if (!road.inPlace)
            testing_support::saveGrab(*window, QStringLiteral("MixSteps_sound_changed_since_mix"));

        click("btnBack");
        ASSERT_EQ(stepName(), QStringLiteral("TStepMixSounds"));
        mix();
        ASSERT_TRUE(saveShown());
        click("btnOk");
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return wizardClosed(); }, 60000));
        EXPECT_EQ(codecOf(file), "wmav2");
        EXPECT_NEAR(secondsOf(file), 1.5, 0.1)
            << "the mix keeps the length of the sound the other program left";
        fs::remove(file);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MixSteps, WithoutAnOverlayContinueStaysAndAPreviewOfTheMixEndsInPlay)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
    openWizard(soundOn(file));
    click("btnMixSounds");
    ASSERT_EQ(stepName(), QStringLiteral("TStepMixSounds"));
    ASSERT_EQ(dialogs->opensAsked.size(), 1u) << "the overlay is asked for at once";
    EXPECT_EQ(dialogs->opensAsked[0].title, QStringLiteral("Select audio file"));
    EXPECT_TRUE(dialogs->opensAsked[0].filters.contains(QStringLiteral("*.WAV")));
    click("btnOk");
    EXPECT_EQ(stepName(), QStringLiteral("TStepMixSounds")) << "dismissed: Continue does nothing";

    dialogs->openAnswers.push_back({ QString::fromStdString(toneWav("music.wav", 1.0, 880.0).string()) });
    click("btnChange");
    mix();
    click("btnPlay1");
    EXPECT_EQ(stepChild<QPushButton>("btnPlay1")->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(stepChild<QPushButton>("btnExport")->isEnabled());
    EXPECT_FALSE(saveShown()) << "only Cancel while the mix plays";
    SoundMgr::getInstance().fireEasyPlaybackFinished(nullptr);
    EXPECT_EQ(stepChild<QPushButton>("btnPlay1")->text(), QStringLiteral("Play"));
    EXPECT_TRUE(stepChild<QPushButton>("btnExport")->isEnabled());
    EXPECT_TRUE(saveShown());
}
