/*
 * Checks how the recorder window's transcription panel turns recogniser events into stamped text,
 * a progress bar, a button caption and a transcript stored in the sound. Most cases replace the
 * recogniser with a scripted run: a click hands it the sound, and the test then speaks the events
 * itself, so each intermediate state can be examined without waiting. A case opens the panel
 * before using any lookup helper, and installs the script before clicking. The end-to-end cases
 * build a spoken recording, let the event loop turn until the run ends, and read the result back
 * from disk.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/TranscribeEdit.h"
#include "addin-pages/TranscriptionPage.h"
#include "addin-pages/TranscriptionPanel.h"
#include "addin-pages/TrayManager.h"
#include "platform/speech/SpeechModel.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/ScriptedTranscription.h"
#include "testing/SpokenPhrases.h"

#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

// The speech-to-text panel on the recorder window's open tray, where its page puts it: over the
// fake recorder component with a scripted speech-to-text run, and end to end over the real
// component and the real recogniser hearing espeak-ng's voice.

using testing_support::processEventsUntil;
using testing_support::ScriptedRun;
namespace speech = platform::speech;

namespace {

// The fixture's helpers all work on the panel that openPanel() or a derived fixture stored, so
// they can be called only after the panel exists and before it is deleted.
class TranscriptionPanelTest : public SoundDialogWindowTest {
protected:
    // The panel at the page's place on the open tray, shown.
    TranscriptionPanel& openPanel()
    {
        useModule("mso-word");
        TFoSoundDialog2& w = open();
        w.onTrayPageAdjust(true, 0, 0);
        // Position and margins must agree with the resize test below, which expects the same
        // offsets after the window changes size: a 920 by 640 window gives a panel of 473 by 461
        // at (402, 134).
        auto* made = new TranscriptionPanel(&w, 402, 134, w.width() - 447, w.height() - 179);
        made->loadTextFromSound();
        made->show();
        panel = made;
        return *made;
    }
    void script(TranscriptionPanel& p) { p.setTranscriber(run.transcriber()); }
    // Finds the button by object name among the panel's descendants at each call, so renaming a
    // button in the panel means changing the names used here as well.
    TOzSpeedButton* button(const char* name) const { return panel->findChild<TOzSpeedButton*>(name); }
    QString caption() const { return button("btnTranscribe")->Caption(); }
    QProgressBar* bar() const { return panel->findChild<QProgressBar*>("progress"); }
    // Chooses a file through the window's own play list, as opposed to setting the sound directly.
    // The reference cast throws if the list is not a directory list, and a negative index means
    // the file was not found.
    void select(const QString& name)
    {
        auto& list = dynamic_cast<IDirectoryPlayList&>(*window->getPlayList());
        ASSERT_GE(list.selectFile(FileInfo::create(voice + "/" + name)), 0);
    }
    // Builds a second track object for the same file and loads its header again, so that callers
    // compare what was written to disk and not what the first object still holds in memory.
    ISoundTrackPtr fromFile(const ISoundTrackPtr& sound) const
    {
        const ISoundTrackPtr fresh = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                                         ->newSoundTrack(TGlob {}, sound->getClassification(), nullptr);
        EXPECT_TRUE(fresh->getHeaderEditor()->loadHeaderInfo(fresh, true));
        return fresh;
    }

    // A QPointer turns null by itself when the panel is destroyed, which matters for the test that
    // deletes the panel in the middle of a run.
    QPointer<TranscriptionPanel> panel;
    // Counts the started runs, keeps the sound it was given and passes events to the panel through
    // say(), which comes back true once the run is to stop.
    ScriptedRun run;
};

} // namespace

TEST_F(TranscriptionPanelTest, PhrasesAreStampedWithTheirEndAndTheFinishedTextIsSavedIntoTheFile)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    int saved = 0;
    // The callback captures locals by reference, so it may fire only while this test body runs.
    // Counting the calls shows that finishing saves exactly once.
    p.setAfterTranscriptionSaved([&](QObject* sender, const ISoundTrackPtr& sound) {
        EXPECT_EQ(sender, &p);
        EXPECT_EQ(sound, run.sound);
        ++saved;
    });
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(bar()->isVisible());

    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    ASSERT_EQ(run.runs, 1);
    EXPECT_EQ(run.sound->getClassification()->Name(), QStringLiteral("a.wav"));
    EXPECT_EQ(caption(), QStringLiteral("Cancel"));
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->maximum(), 2000) << "milliseconds of the sound";
    EXPECT_GT(button("btnTranscribe")->y(), bar()->y()) << "the button moves below the bar";
    EXPECT_EQ(button("btnPlay")->y(), button("btnTranscribe")->y());
    // The stamp for the first phrase is already there when the run starts, before anything has
    // been heard.
    EXPECT_EQ(p.editor()->toPlainText(), QStringLiteral("{0sec}"));

    // The number is where the phrase ends, in milliseconds, and it becomes the stamp of the phrase
    // after it: 2500 puts {2.5sec} in front of "stop", and 4000 leaves a {4sec} with nothing
    // behind it yet.
    EXPECT_FALSE(run.say(tpProgress, QStringLiteral("go forward"), 2500));
    EXPECT_FALSE(run.say(tpProgress, QStringLiteral("stop"), 4000));
    EXPECT_EQ(p.editor()->toPlainText(), QStringLiteral("{0sec}go forward\n{2.5sec} stop\n{4sec} "));
    // Both positions, 2500 and 4000, lie beyond the maximum of 2000. QProgressBar ignores a value
    // outside its range, so the bar gets to 2000 only if the panel limits the value first.
    EXPECT_EQ(bar()->value(), 2000) << "held within the bar";
    saveGrab(*window, QStringLiteral("TranscriptionPanel_running"));

    run.say(tpFinished);
    const QString text = QStringLiteral("{0sec}go forward\n{2.5sec} stop");
    EXPECT_EQ(p.editor()->toPlainText(), text) << "the stamp after the last phrase goes";
    EXPECT_FALSE(p.isTranscribing());
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(bar()->isVisible());
    // With the bar hidden again the button returns to the bar's own place, undoing the move
    // checked at the start of the run.
    EXPECT_EQ(button("btnTranscribe")->y(), bar()->y());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(run.sound->getTranscript(), text);
    EXPECT_TRUE(reports.empty());
    saveGrab(*window, QStringLiteral("TranscriptionPanel_done"));
}

TEST_F(TranscriptionPanelTest, CancelOnTheOverwriteQuestionChangesNothing)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    p.editor()->setPlainText(QStringLiteral("{0sec}My own words"));
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    dialogs->answers = { DialogButton::Cancel };
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(
        dialogs->asked[0].text, QStringLiteral("This will overwrite your current transcription. Continue? "));
    EXPECT_EQ(dialogs->asked[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(run.runs, 0);
    EXPECT_EQ(p.editor()->toPlainText(), QStringLiteral("{0sec}My own words"));
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(window->getSound()->hasTranscript());

    // OK starts the run over it.
    dialogs->answers = { DialogButton::Ok };
    // The refused attempt must leave the panel ready for this second click. Once confirmed, the
    // old words are gone and only the opening stamp remains.
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    EXPECT_EQ(run.runs, 1);
    EXPECT_EQ(p.editor()->toPlainText(), QStringLiteral("{0sec}"));
}

TEST_F(TranscriptionPanelTest, WithoutTheRecognisersModelTheEditorExplainsAndNothingRuns)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    // Replaces the check for the recogniser's model, so the result does not depend on what is
    // installed on the machine. The scripted run stays in place to prove that it is never started.
    p.setSpeechAvailability([] { return false; });
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    EXPECT_EQ(run.runs, 0);
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    const QStringList lines = p.editor()->toPlainText().split(QLatin1Char('\n'));
    // Stops the test here if the count differs, since the checks below index the lines directly.
    // The layout is a headline, the package to install and a sample stamp, with blank lines
    // between them.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("***  Automatic Transcription not supported  ***"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].contains(QStringLiteral("pocketsphinx-en-us")));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[4].contains(QStringLiteral("{3.5sec}")));
    saveGrab(*window, QStringLiteral("TranscriptionPanel_not_supported"));
}

TEST_F(TranscriptionPanelTest, WithoutASoundNothingRunsAndThePanelStaysIdle)
{
    const QString empty = dir + "/empty";
    QDir().mkpath(empty);
    // The folder is switched before the window opens, so that it comes up with no sound to select.
    // The assertion after opening confirms that precondition.
    voice = empty;
    TranscriptionPanel& p = openPanel();
    ASSERT_FALSE(SoundMgr::getInstance().Sound());
    script(p);
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    EXPECT_EQ(run.runs, 0);
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(p.isTranscribing());
}

TEST_F(TranscriptionPanelTest, TheHeardSoundGetsTheTextAlsoWhenTheUserChoseAnotherMeanwhile)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    // Keeps hold of the track the run started with, because the window's current sound changes
    // below.
    const ISoundTrackPtr heard = run.sound;
    run.say(tpProgress, QStringLiteral("go"), 800);
    select(QStringLiteral("b.wav"));
    const ISoundTrackPtr other = SoundMgr::getInstance().Sound();
    // Without two distinct tracks the checks after the finish would prove nothing.
    ASSERT_NE(other, heard);
    run.say(tpFinished);
    EXPECT_FALSE(other->hasTranscript()) << "another sound is left alone";
    // The phrase ended at 800 ms, but the stamp made from that is dropped at the finish because no
    // phrase followed it.
    EXPECT_EQ(heard->getTranscript(), QStringLiteral("{0sec}go"));
}

TEST_F(TranscriptionPanelTest, APanelClosedWhileTheRecogniserWorksTellsItToStop)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    ASSERT_TRUE(p.isTranscribing());
    // Destroys the panel at once, with the run still holding its listener. The events that follow
    // must therefore be answered without touching the panel.
    delete panel.data();
    EXPECT_TRUE(run.say(tpProgress, QStringLiteral("go"), 500));
    run.say(tpFinished);
    // Closing the panel discards the phrases heard so far, unlike a click on Cancel, which keeps
    // them.
    EXPECT_FALSE(window->getSound()->hasTranscript());
}

TEST_F(TranscriptionPanelTest, ADoubleClickInAPhrasePlaysFromTheStampBeforeIt)
{
    TranscriptionPanel& p = openPanel();
    const QString text = QStringLiteral("{0sec}go forward\n{2.5sec} stop");
    p.editor()->setPlainText(text);
    QTextCursor at(p.editor()->document());
    // "stop" begins at index 26 of the text, so the cursor stands at 27, just inside the word and
    // well past the stamp at 17 that playback must find.
    at.setPosition(int(text.indexOf(QStringLiteral("stop"))) + 1);
    // cursorRect() answers in viewport coordinates, which is why the double click goes to the
    // viewport and not to the editor itself.
    const QPoint inStop = p.editor()->cursorRect(at).center();
    QTest::mouseDClick(p.editor()->viewport(), Qt::LeftButton, {}, inStop);
    ASSERT_TRUE(processEventsUntil(
        [] { return SoundMgr::getInstance().State() == SoundMgrPlaying::instance(); }, 5000));
    const auto starts = fake()->callsOf("startPlayback");
    ASSERT_EQ(starts.size(), 1u) << ::testing::PrintToString(methods());
    // 2.5 s times 10,000,000 units a second gives 25,000,000. The stamp's value is used, not the
    // place of the clicked word within the phrase.
    EXPECT_EQ(starts[0].args, std::vector<std::string> { "25000000" }) << "2.5 s in 100 ns units";
}

// The real recorder component converts and tags, the real recogniser hears espeak-ng's voice; the
// panel is the one the speech-to-text page shows.
class TranscriptionPanelEndToEnd : public TranscriptionPanelTest {
protected:
    void SetUp() override
    {
        TranscriptionPanelTest::SetUp();
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        scratch = testing_support::TestEnvironment::makeScratchDir("transcribe");
        speech::RecognizerConfig config;
        config.grammarFile = testing_support::writeGrammar(scratch / "commands.gram");
        speech::SpeechModel::setConfiguration(config);
    }
    void TearDown() override
    {
        TranscriptionPanelTest::TearDown();
        // Objects passed to deleteLater() are destroyed only when their deferred event is
        // delivered, so it is sent here for all of them, before the page factories are taken away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
    }
    // The panel where the user finds it: on the speech-to-text page, opened as its button does.
    TranscriptionPanel& openPage()
    {
        // Starts from an empty registry, so factories left by an earlier case are not registered a
        // second time.
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        TFoSoundDialog2& w = open();
        w.executeAction(ACTION_TRANSCRIBE, false);
        auto* page = qobject_cast<TranscriptionPage*>(w.getTrayManager().getActivePage());
        // A function returning a reference cannot use a fatal gtest assertion, so a wrong or
        // absent page ends the test with an exception.
        if (!page)
            throw std::runtime_error("the speech-to-text page did not open");
        panel = page->panel();
        return *panel;
    }
    std::filesystem::path scratch;
};

TEST_F(TranscriptionPanelEndToEnd, HeardPhrasesAreStampedSavedIntoTheFileAndTheHeadsTitleFollows)
{
    testing_support::makeSpokenRecording(
        scratch / "spoken.wav", { "go forward two meters", "stop left two seconds" });
    // With the fixture's two recordings gone, the converted one is what the window selects when it
    // opens, which the check on the sound's name confirms.
    QFile::remove(voice + "/a.wav");
    QFile::remove(voice + "/b.wav");
    const IFileInfoPtr wma = FileInfo::create(voice + "/spoken.wma");
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(
        FileInfo::create(QString::fromStdString((scratch / "spoken.wav").string())), wma, tafWma));
    TranscriptionPanel& p = openPage();
    ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("spoken.wma"));
    // A title given in the meantime reaches the head once the transcript is saved with it.
    window->getSound()->setTitle(QStringLiteral("Robot commands"));
    // Makes sure the title is not shown yet, so that its appearance after the run can only come
    // from the save.
    ASSERT_NE(shownTitle(), QStringLiteral("Robot commands"));

    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    ASSERT_TRUE(p.isTranscribing()) << (reports.empty() ? "" : reports[0].text.toStdString());
    // The real recogniser works on after the click returns, so the event loop has to keep turning
    // until the panel is idle, for at most a minute.
    ASSERT_TRUE(processEventsUntil([&] { return !p.isTranscribing(); }, 60000));
    const QString heard = p.editor()->toPlainText();
    const QStringList lines = heard.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << heard.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("{0sec}go forward"))) << heard.toStdString();
    // The recogniser decides where the first phrase ends, so the pattern accepts any whole or
    // one-decimal stamp, such as {2sec} or {2.5sec}, and fixes only the words after it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^\{\d+(\.\d)?sec\} stop left)")).match(lines[1]).hasMatch())
        << heard.toStdString();
    saveGrab(*window, QStringLiteral("TranscriptionPanel_recognised"));

    const ISoundTrackPtr fresh = fromFile(window->getSound());
    EXPECT_EQ(fresh->getTranscript(), heard);
    EXPECT_EQ(fresh->getTitle(), QStringLiteral("Robot commands"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Robot commands"));
    // FFmpeg's own prober still reads the file (named after its new title now), with that title.
    const auto probe = testing_support::ffprobe(fresh->getClassification()->FullName().toStdString());
    ASSERT_TRUE(probe && probe->exitCode == 0) << (probe ? probe->errors : "no ffprobe");
    EXPECT_TRUE(probe->stream("audio"));
    EXPECT_EQ(probe->formatValue("TAG:title"), "Robot commands");
    // gtest evaluates the streamed message only when the check fails, so reports[0] is read only
    // when there is a report.
    EXPECT_TRUE(reports.empty()) << reports[0].text.toStdString();
}

// The menu page's "Speech to text" (action 13) runs as the page's own button does: on the page,
// with its progress, and the heard text saved into the sound; no window of the recogniser shows.
TEST_F(TranscriptionPanelEndToEnd, TheMenusSpeechToTextRunsOnThePageAndSavesTheTranscript)
{
    testing_support::makeSpokenRecording(scratch / "spoken.wav", { "go forward two meters" });
    QFile::remove(voice + "/a.wav");
    QFile::remove(voice + "/b.wav");
    const IFileInfoPtr wma = FileInfo::create(voice + "/spoken.wma");
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(
        FileInfo::create(QString::fromStdString((scratch / "spoken.wav").string())), wma, tafWma));
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    ASSERT_EQ(w.getSound()->getClassification()->Name(), QStringLiteral("spoken.wma"));
    const auto visibleWindows = [] {
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                shown << top->objectName();
        return shown;
    };
    // Taken once the recorder window is open, so any window added during the run or left after it
    // makes the later comparisons fail.
    const QStringList before = visibleWindows();

    // This action both opens the page and starts the run, so no click follows and the panel must
    // already be transcribing when the call returns.
    w.executeAction(13, false);
    auto* page = qobject_cast<TranscriptionPage*>(w.getTrayManager().getActivePage());
    ASSERT_NE(page, nullptr) << "the speech-to-text page shows the run";
    TranscriptionPanel& p = *page->panel();
    EXPECT_TRUE(p.isTranscribing()) << (reports.empty() ? "" : reports[0].text.toStdString());
    EXPECT_EQ(visibleWindows(), before);
    ASSERT_TRUE(processEventsUntil([&] { return !p.isTranscribing(); }, 60000));
    EXPECT_TRUE(p.editor()->toPlainText().startsWith(QStringLiteral("{0sec}go forward")))
        << p.editor()->toPlainText().toStdString();
    EXPECT_EQ(fromFile(window->getSound())->getTranscript(), p.editor()->toPlainText());
    EXPECT_EQ(visibleWindows(), before) << "nothing keeps the program once the head closes";
    saveGrab(w, QStringLiteral("TranscriptionPanel_from_menu"));
    EXPECT_TRUE(reports.empty()) << reports[0].text.toStdString();
}

TEST_F(TranscriptionPanelTest, ThePanelFollowsTheTraysSizeAndTheButtonsKeepToItsBottom)
{
    TranscriptionPanel& p = openPanel();
    for (const QSize form : { QSize(920, 640), QSize(920, 700), QSize(1000, 760) }) {
        SCOPED_TRACE(form.width() * 10000 + form.height());
        window->resize(form);
        EXPECT_EQ(p.geometry(), QRect(402, 134, form.width() - 447, form.height() - 179));
        // The 100 pixels left under the editor hold the button rows. At 920 by 640 the editor is
        // 465 by 361.
        EXPECT_EQ(p.editor()->geometry(), QRect(8, 0, p.width() - 8, p.height() - 100));
        const QRect save = button("btnSave")->geometry();
        // QRect::bottom() is the last row inside the rectangle, so one is added to reach the edge
        // before the gap of 5: an editor 361 high ends at row 360 and the button starts at 366.
        EXPECT_EQ(button("btnTranscribe")->y(), p.editor()->geometry().bottom() + 1 + 5);
        EXPECT_EQ(save.top(), button("btnTranscribe")->geometry().bottom() + 1 + 5);
        EXPECT_LE(save.bottom(), p.height()) << "the last button stays inside the panel";
    }
}

TEST_F(TranscriptionPanelTest, ACancelClickIsAnsweredWithTheNextPhraseAndTheHeardTextIsKept)
{
    TranscriptionPanel& p = openPanel();
    script(p);
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    EXPECT_FALSE(run.say(tpProgress, QStringLiteral("go"), 1200));
    QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
    EXPECT_EQ(run.runs, 1) << "a click while running only asks to stop";
    EXPECT_TRUE(dialogs->asked.empty());
    // The request to stop travels back only as the answer to an event, so the phrase that carries
    // it has already been heard and is still written to the transcript.
    EXPECT_TRUE(run.say(tpProgress, QStringLiteral("stop"), 1900));
    run.say(tpFinished);
    EXPECT_FALSE(p.isTranscribing());
    EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
    EXPECT_EQ(run.sound->getTranscript(), QStringLiteral("{0sec}go\n{1.2sec} stop"));
}

TEST_F(TranscriptionPanelTest, ARunThatFailsToStartOrIsRefusedLeavesThePanelIdle)
{
    TranscriptionPanel& p = openPanel();
    struct Case {
        const char* name;
        TranscriptionPanel::Transcriber transcriber;
        // How many error reports the click must produce.
        size_t reported;
    };
    const Case cases[] = {
        { "fails after its start",
            [](const ISoundTrackPtr&, TranscriptionProgressEvent listener) {
                bool cancel = false;
                // Announces the start before throwing, so the panel must back out of a run it was
                // already told had begun.
                listener({}, 0, tpStart, cancel);
                throw Exception(QStringLiteral("The recogniser could not be set up"));
            },
            1 },
        // A refusal is reported by the recogniser itself, and the listener hears nothing.
        { "refused", [](const ISoundTrackPtr&, TranscriptionProgressEvent) {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // An empty editor keeps the overwrite question from coming up and holding back the run.
        p.editor()->clear();
        p.setTranscriber(c.transcriber);
        QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
        EXPECT_FALSE(p.isTranscribing());
        EXPECT_EQ(caption(), QStringLiteral("Speech to text"));
        EXPECT_FALSE(bar()->isVisible());
        EXPECT_EQ(reports.size(), c.reported);
        // The next click starts a run instead of only asking to cancel.
        script(p);
        p.editor()->clear();
        QTest::mouseClick(button("btnTranscribe"), Qt::LeftButton);
        EXPECT_TRUE(p.isTranscribing());
        // Ends the scripted run, so the next case begins with an idle panel.
        run.say(tpFinished);
    }
}
