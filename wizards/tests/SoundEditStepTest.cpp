// The sound-edit menu and the preparation before a recording is continued, over the real recorder
// component: the export into each format, the replace question, and action 51 for the opener.

#include "wizards/tests/SoundEditFixture.h"

#include "sounds/HeaderEditor.h"
#include "sounds/takes/PcmTakeCopy.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace tellora;
using namespace sound_edit_fixtures;

namespace {

class SoundEditMenu : public SoundEditTest { };

// The file name a sound of each format is stored under. ADPCM and PCM both end in .wav and differ
// by the .zav part; whichever is used, the export proposes plain "message".
const char* storedName(Stored format)
{
    switch (format) {
    case Stored::Wma:
        return "message.zav.wma";
    case Stored::Mp3:
        return "message.zav.mp3";
    case Stored::Adpcm:
        return "message.zav.wav";
    case Stored::Pcm:
        return "message.wav";
    }
    return "";
}

} // namespace

TEST_F(SoundEditMenu, ShowsItsFourWaysAndEndsWithCancel)
{
    openWizard(soundOn(storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0)));
    ASSERT_EQ(stepName(), QStringLiteral("TStepSoundEdit"));
    EXPECT_EQ(child<QPushButton>("btnMixSounds")->text(), QStringLiteral("Mix…"));
    EXPECT_EQ(child<QPushButton>("btnExport")->geometry(), QRect(55, 307, 140, 25));
    EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible()) << "the menu has only Cancel";
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_menu"));
    // Cancel closes through the event queue, so the check goes through wizardClosed, which flushes
    // the events before it looks whether the window pointer has become null.
    click("btnCancel");
    EXPECT_TRUE(wizardClosed());
}

// Which filters the export offers and which is selected, by the sound's format and the encoder.
TEST_F(SoundEditMenu, TheExportDialogOffersMp3OnlyWithAnEncoderOrForAnMp3Sound)
{
    // filterIndex counts from 1 in the order of the filter string: 1 is wma, 2 is wav and 3 is
    // mp3. An MP3 sound gets 3 even without the encoder, while an ADPCM sound starts at 2.
    struct Case {
        Stored format;
        bool libmp3lame;
        bool mp3Offered;
        int filterIndex;
    };
    const Case cases[] = {
        { Stored::Wma, true, true, 1 },
        { Stored::Wma, false, false, 1 },
        { Stored::Mp3, false, true, 3 },
        { Stored::Adpcm, false, false, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(storedName(c.format));
        const fs::path file = storedTone(storedName(c.format), c.format, 1.0, 440.0);
        // The probe refers to the current case, so it is set anew in each round before the wizard
        // opens, and TearDown clears it once the cases are gone.
        setLibmp3lameProbe([&] { return c.libmp3lame; });
        dialogs->savesAsked.clear();
        openWizard(soundOn(file));
        // No save answer is queued here, so the dialog records what it was asked and comes back as
        // dismissed.
        click("btnExport");
        ASSERT_EQ(dialogs->savesAsked.size(), 1u);
        const auto& asked = dialogs->savesAsked[0];
        EXPECT_EQ(asked.filters.contains(QStringLiteral("*.mp3")), c.mp3Offered)
            << asked.filters.toStdString();
        EXPECT_TRUE(asked.filters.startsWith(QStringLiteral("wma (*.wma);;wav (*.wav)")));
        EXPECT_EQ(asked.filterIndex, c.filterIndex);
        // The proposed name has lost its whole ending: "message.zav.wma" is offered as "message"
        // on the desktop, leaving the extension to the chosen filter.
        EXPECT_EQ(asked.initialName, desktop + QStringLiteral("/message"));
        EXPECT_EQ(stepName(), QStringLiteral("TStepSoundEdit")) << "dismissed: the menu stays";
        // A dismissed export leaves the wizard open, so it is deleted by hand before the next
        // round opens another one and assigns it to the same pointer.
        delete window.data();
        fs::remove(file);
    }
}

// The export writes the chosen format: ffprobe reads the codec and the length of each result.
TEST_F(SoundEditMenu, ExportsIntoTheChosenFormat)
{
    struct Case {
        const char* what;
        Stored format;
        // A working WAV of 1.0 s 880 Hz beside the 2.0 s sound: the export reads it, not the file.
        bool workingCopy;
        // The name answered in the dialog, with or without an extension; filter is the 1-based
        // format choice, and written is the exact file name, case included, that must result.
        const char* typed;
        int filter;
        const char* written;
        const char* codec;
        double seconds;
    };
    const Case cases[] = {
        { "WMA to WAV through a temporary WAV", Stored::Wma, false, "message", 2, "message.wav", "pcm_s16le",
            2.0 },
        { "WMA to WAV through the working copy", Stored::Wma, true, "message", 2, "message.wav", "pcm_s16le",
            1.0 },
        { "a typed extension is not doubled", Stored::Wma, false, "message.wav", 2, "message.wav",
            "pcm_s16le", 2.0 },
        { "nor in capitals", Stored::Wma, false, "Message.WAV", 2, "Message.WAV", "pcm_s16le", 2.0 },
        { "ADPCM to WAV gives PCM", Stored::Adpcm, false, "message", 2, "message.wav", "pcm_s16le", 2.0 },
        { "PCM to WMA", Stored::Pcm, false, "message", 1, "message.wma", "wmav2", 2.0 },
        { "WMA to MP3", Stored::Wma, false, "message", 3, "message.mp3", "mp3", 2.0 },
        { "MP3 to WMA", Stored::Mp3, false, "message", 1, "message.wma", "wmav2", 2.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = storedTone(storedName(c.format), c.format, 2.0, 440.0);
        const Bytes before = testing_support::readFileBytes(file);
        const ISoundTrackPtr sound = soundOn(file);
        // The two sources differ in length, so the result tells which one was read: 1.0 s means
        // the working copy, 2.0 s the stored file.
        if (c.workingCopy)
            sound->setOriginal(fileInfo(toneWav("working.wav", 1.0, 880.0)));
        // Taken after the sounds are prepared and before the wizard opens, so a difference at the
        // end can come only from the export.
        const QStringList workingAtStart = workingFiles();
        openWizard(sound);
        // The path and the filter come from two separate queues; both must be filled before the
        // click, which runs the dialog and the export in one go.
        dialogs->saveAnswers.push_back(desktop + QLatin1Char('/') + QLatin1String(c.typed));
        dialogs->saveFilterAnswers.push_back(c.filter);
        click("btnExport");
        const fs::path written = fs::path(desktop.toStdString()) / c.written;
        EXPECT_EQ(codecOf(written), c.codec);
        // The tolerance leaves room for codec padding and is still far too small to confuse the
        // 1.0 s source with the 2.0 s one.
        EXPECT_NEAR(secondsOf(written), c.seconds, 0.1);
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList { QLatin1String(c.written) })
            << "nothing else on the desktop";
        EXPECT_EQ(testing_support::readFileBytes(file), before) << "the sound's own file is untouched";
        EXPECT_EQ(workingFiles(), workingAtStart) << "no temporary WAV is left behind";
        EXPECT_TRUE(wizardClosed()) << "the wizard closes once the file is written";
        // The cases share their file names. A result left on the desktop would bring up the
        // replace question in the next round and break the check that the desktop holds a single
        // file. Removing working.wav does nothing in the rounds that made none.
        fs::remove(written);
        fs::remove(file);
        fs::remove(folder / "working.wav");
    }
    // The listener collects errors over all the rounds, so one reported in any case fails the test
    // here.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The exported copy keeps the sound's title and speaker in every format it is written in: our
// header editors read them back, and ffprobe reads them from the WMA and MP3 copies.
TEST_F(SoundEditMenu, TheExportedCopyKeepsTheTitleAndTheSpeaker)
{
    // probeReadsTags is false for the WAV results, whose tags are checked through the header
    // editor alone.
    struct Case {
        const char* what;
        Stored format;
        int filter;
        const char* written; // as typed
        bool probeReadsTags;
    };
    const Case cases[] = {
        { "WMA to WAV", Stored::Wma, 2, "message.wav", false },
        { "WMA to WAV, the extension typed in capitals", Stored::Wma, 2, "Message.WAV", false },
        { "WMA to MP3", Stored::Wma, 3, "message.mp3", true },
        { "MP3 to WMA", Stored::Mp3, 1, "message.wma", true },
        { "PCM to WMA", Stored::Pcm, 1, "message.wma", true },
        { "PCM to MP3", Stored::Pcm, 3, "message.mp3", true },
    };
    // The comma and the umlaut are deliberate test data: the umlaut survives only if writer and
    // reader agree on the text encoding. The ffprobe comparison below is made in UTF-8, which
    // toStdString gives.
    const QString title = QStringLiteral("Tea at five, not four");
    const QString speaker = QStringLiteral("Ada Brönte");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = storedTone(storedName(c.format), c.format, 1.0, 440.0);
        if (c.format == Stored::Pcm) {
            // A WAV as the program records it, with the bext block its tags live in.
            const fs::path tone = toneWav("tone.wav", 1.0, 440.0);
            QString error;
            // Writes over the plain tone that storedTone has just put at the same path, so the
            // sound keeps its name but gains the block for the tags.
            ASSERT_TRUE(copyPcmTake(
                QString::fromStdString(tone.string()), QString::fromStdString(file.string()), true, &error))
                << error.toStdString();
            fs::remove(tone);
        }
        {
            // The tags are written through a track object of their own that ends with this block.
            // The wizard is then given a new track on the same file, one on which this test has
            // set neither title nor speaker.
            const ISoundTrackPtr tagged = soundOn(file);
            tagged->setTitle(title);
            tagged->setAuthor(speaker);
            tagged->getHeaderEditor()->writeHeaderInfo(tagged, nullptr);
        }
        openWizard(soundOn(file));
        dialogs->saveAnswers.push_back(desktop + QLatin1Char('/') + QLatin1String(c.written));
        dialogs->saveFilterAnswers.push_back(c.filter);
        click("btnExport");
        ASSERT_TRUE(wizardClosed());
        const fs::path written = fs::path(desktop.toStdString()) / c.written;
        const ISoundTrackPtr copy = soundOn(written);
        // The editor follows the chosen filter, not the file name, so "Message.WAV" is read with
        // the WAV editor just like "message.wav".
        copy->setHeaderEditor(HeaderEditor::getEditor(c.filter == 1 ? tafWma
                : c.filter == 2                                     ? tafWav
                                                                    : tafMp3));
        // Loading has to come first, since the getters below are meant to answer what was read
        // from the exported file.
        ASSERT_TRUE(copy->getHeaderEditor()->loadHeaderInfo(copy, true));
        EXPECT_EQ(copy->getTitle(), title);
        EXPECT_EQ(copy->getAuthor(), speaker);
        if (c.probeReadsTags) {
            const auto probe = testing_support::ffprobe(written);
            ASSERT_TRUE(probe && probe->exitCode == 0);
            EXPECT_EQ(probe->formatValue("TAG:title"), title.toStdString());
            EXPECT_EQ(probe->formatValue("TAG:artist"), speaker.toStdString());
        }
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList { QLatin1String(c.written) });
        fs::remove(written);
        fs::remove(file);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SoundEditMenu, APcmWavIsCopiedByteForByte)
{
    const fs::path file = storedTone("message.wav", Stored::Pcm, 1.5, 440.0);
    openWizard(soundOn(file));
    // The name is typed without an extension and must come out as copy.wav. Equal bytes show that
    // a sound already in PCM is not encoded again on its way out.
    dialogs->saveAnswers.push_back(desktop + QStringLiteral("/copy"));
    click("btnExport");
    EXPECT_EQ(testing_support::readFileBytes(fs::path(desktop.toStdString()) / "copy.wav"),
        testing_support::readFileBytes(file));
    EXPECT_TRUE(wizardClosed());
}

TEST_F(SoundEditMenu, ExportingOntoTheSoundsOwnFileDoesNothing)
{
    const fs::path file = storedTone("message.wav", Stored::Pcm, 1.0, 440.0);
    const Bytes before = testing_support::readFileBytes(file);
    openWizard(soundOn(file));
    // "message" in the sound's own folder becomes message.wav, which is the source file itself.
    dialogs->saveAnswers.push_back(QString::fromStdString((folder / "message").string()));
    // A Yes is ready in case the replace question comes up, so the file staying as it was cannot
    // be explained by a refusal.
    dialogs->answers.push_back(DialogButton::Yes);
    click("btnExport");
    EXPECT_EQ(testing_support::readFileBytes(file), before);
    // Nothing was exported, so the wizard must still be there with its menu, unlike after a
    // successful export.
    EXPECT_FALSE(wizardClosed());
    EXPECT_EQ(stepName(), QStringLiteral("TStepSoundEdit"));
}

// An existing target is replaced only when the user says so; No is the default answer.
TEST_F(SoundEditMenu, AnExistingTargetIsReplacedOnlyAfterYes)
{
    struct Case {
        DialogButton answer;
        bool replaced;
    };
    for (const Case c : { Case { DialogButton::No, false }, Case { DialogButton::Yes, true } }) {
        SCOPED_TRACE(c.replaced ? "Yes" : "No");
        const fs::path file = storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0);
        const fs::path existing = fs::path(desktop.toStdString()) / "message.wav";
        // Three bytes that are no WAV: after No they must still be there exactly, and after Yes
        // ffprobe must find a PCM stream in their place.
        testing_support::writeFileBytes(existing, Bytes { 'o', 'l', 'd' });
        // The dialogs object serves both rounds, so the questions of the first are dropped;
        // otherwise the count of one below would fail in the second.
        dialogs->asked.clear();
        openWizard(soundOn(file));
        dialogs->saveAnswers.push_back(desktop + QStringLiteral("/message"));
        dialogs->saveFilterAnswers.push_back(2);
        dialogs->answers.push_back(c.answer);
        click("btnExport");
        ASSERT_EQ(dialogs->asked.size(), 1u);
        EXPECT_EQ(dialogs->asked[0].text,
            QStringLiteral("message.wav already exists. \r\nDo you want to replace the file?"));
        // With No as the default, a hasty Enter keeps the existing file.
        EXPECT_EQ(dialogs->asked[0].defaultButton, DialogButton::No);
        EXPECT_EQ(dialogs->asked[0].kind, MessageKind::Warning);
        if (c.replaced) {
            EXPECT_EQ(codecOf(existing), "pcm_s16le");
            EXPECT_TRUE(wizardClosed());
        } else {
            EXPECT_EQ(testing_support::readFileBytes(existing), (Bytes { 'o', 'l', 'd' }));
            EXPECT_FALSE(wizardClosed());
            EXPECT_EQ(stepName(), QStringLiteral("TStepSoundEdit"));
            // After No the wizard is still open and has to be deleted here; after Yes it has
            // already closed itself.
            delete window.data();
        }
        fs::remove(existing);
        fs::remove(file);
    }
}

// --- Continuing the recording -------------------------------------------------------------------

TEST_F(SoundEditMenu, WithAWorkingCopyTheOpenerContinuesAtOnce)
{
    const ISoundTrackPtr sound = soundOn(storedTone("message.zav.wma", Stored::Wma, 1.0, 440.0));
    // The working copy exists on disk, so no WAV has to be made first and the preparation step is
    // not needed.
    sound->setOriginal(fileInfo(toneWav("working.wav", 1.0, 440.0)));
    openWizard(sound);
    click("btnContinueRecording");
    EXPECT_TRUE(wizardClosed());
    // Comparing the whole list also catches an action forwarded twice. The events were flushed
    // just before, so one that was still queued has arrived by now.
    EXPECT_EQ(opener.actions, std::vector<int> { ACTION_RECORD_APPEND });
}

TEST_F(SoundEditMenu, WithoutAWorkingCopyTheBarRunsUntilTheWavIsMade)
{
    const fs::path file = storedTone("message.zav.wma", Stored::Wma, 2.0, 440.0);
    const ISoundTrackPtr sound = soundOn(file);
    // A working copy whose file has gone counts as none.
    sound->setOriginal(fileInfo(folder / "gone.wav"));
    openWizard(sound);
    click("btnContinueRecording");
    // The click returns while the WAV is still being made, which is why the step, its bar and the
    // hidden Cancel can be checked before any events are processed.
    ASSERT_EQ(stepName(), QStringLiteral("TStepSoundToWav"));
    EXPECT_TRUE(stepChild<QProgressBar>("progress1")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnCancel")->isVisible()) << "the preparation has no buttons";
    EXPECT_TRUE(opener.actions.empty()) << "not before the WAV is there";
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_preparing"));

    // The conversion finishes through the event loop, so the test keeps processing events until
    // the opener has its action, for at most 30 seconds.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !opener.actions.empty(); }, 30000));
    EXPECT_EQ(opener.actions, std::vector<int> { ACTION_RECORD_APPEND });
    EXPECT_TRUE(wizardClosed());
    // The track must now point to a new working WAV in place of the missing one, because the
    // continued recording is appended to that file.
    ASSERT_TRUE(sound->getOriginal() && sound->getOriginal()->Exists());
    EXPECT_NE(sound->getOriginal()->FullName(), QString::fromStdString((folder / "gone.wav").string()));
    EXPECT_EQ(codecOf(sound->getOriginal()->FullName().toStdString()), "pcm_s16le");
    // The full 2.0 s have to be there: a shorter WAV would mean that part of the sound is lost
    // once the take is appended to it.
    EXPECT_NEAR(secondsOf(sound->getOriginal()->FullName().toStdString()), 2.0, 0.1);
}

// A stored file the component cannot decode: continuing would append the take to nothing and
// then write that over the sound.
TEST_F(SoundEditMenu, AFailedPreparationShowsTheErrorAndContinuesNothing)
{
    const fs::path file = folder / "message.zav.wma";
    testing_support::writeFileBytes(file, Bytes(4096, 0x5a));
    const Bytes before = testing_support::readFileBytes(file);
    const ISoundTrackPtr sound = soundOn(file);
    openWizard(sound);
    click("btnContinueRecording");
    // Either outcome ends the wait, so an action forwarded by mistake fails the next check at once
    // and does not run into the timeout. The window is tested first because the wizard may close
    // while events are processed.
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return !opener.actions.empty() || (window && stepChild<QLabel>("lblErrorInfo")->isVisible()); },
        30000));
    // Gives an action queued behind the error message the chance to arrive before the list is
    // checked for being empty.
    flushEvents();
    EXPECT_TRUE(opener.actions.empty()) << "no recording is continued";
    ASSERT_FALSE(window.isNull()) << "the wizard stays to say why";
    EXPECT_TRUE(stepChild<QLabel>("lblErrorInfo")->text().contains(QStringLiteral("message.zav.wma")))
        << stepChild<QLabel>("lblErrorInfo")->text().toStdString();
    // Cancel is hidden while the preparation runs and must come back after a failure, as it is how
    // the user leaves the wizard here.
    EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    // A failed conversion must leave no trace: the track gets no working copy, no partial WAV
    // stays in the working folder, and the stored file keeps its bytes.
    EXPECT_EQ(sound->getOriginal(), nullptr);
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(',').toStdString();
    EXPECT_EQ(testing_support::readFileBytes(file), before);
    testing_support::saveGrab(*window, QStringLiteral("SoundEdit_preparation_failed"));
    click("btnCancel");
    EXPECT_TRUE(wizardClosed());
}
