/*
 * Clicks through the speech-to-text panel and checks what the text box, the Save button, the
 * progress bar and the sound's transcript hold after each step. In TranscribeFrameTest a click on
 * the transcribe button starts a ScriptedRun, which the test then feeds by hand:
 * run.say(tpProgress, ...) brings a phrase with its time, and run.say(tpFinished) ends the run.
 * The panel has to be open before script() can reach it, and run.sound is read after the click
 * that starts the run. TranscribeEndToEnd builds its own surroundings and waits, handling events,
 * until isTranscribing() turns false.
 */
#include "shell/tests/MainWindowFixture.h"

#include "platform/speech/SpeechModel.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTranscribe.h"
#include "sounds/FormatMgr.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/RealRecorder.h"
#include "testing/ScriptedTranscription.h"
#include "testing/SpokenPhrases.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The Transcribe panel of the main window: over the fake recorder component with a stand-in for
// the speech-to-text run where the test must steer it, and end to end over the real component
// and the real recogniser with a small grammar.

using namespace tellora;
using testing_support::processEventsUntil;
using testing_support::ScriptedRun;
namespace speech = platform::speech;

namespace {

// Adds the scripted run to the main window fixture. The usual order in a test is openTranscribe(),
// script(), perhaps select(), and then a click on the transcribe button.
class TranscribeFrameTest : public MainWindowTest {
protected:
    // EXPECT stands here because the ASSERT macros work only in functions that return void. The
    // reference belongs to the window's panel and must not be used once the window is gone.
    TfrTranscribe& openTranscribe()
    {
        open();
        QTest::mouseClick(window->transcribeHeader(), Qt::LeftButton);
        EXPECT_TRUE(window->transcribeFrame() && window->transcribeFrame()->isVisible());
        return *window->transcribeFrame();
    }
    // With startAtOnce false the run returns without reporting a start, as a refused request does.
    // A second call puts in a new transcriber while run.runs keeps counting, so the counts in a
    // test add up over both.
    void script(TfrTranscribe& frame, bool startAtOnce = true)
    {
        frame.setTranscriber(run.transcriber(startAtOnce));
    }
    void select(const QString& name)
    {
        // The cast to a reference throws if the play list is of another kind. A negative index
        // means the file was not selected; the ASSERT then ends only this helper, and the test
        // itself goes on with the failure recorded.
        auto& list = dynamic_cast<IDirectoryPlayList&>(*window->getPlayList());
        ASSERT_GE(list.selectFile(FileInfo::create(voice + "/" + name)), 0);
    }
    ScriptedRun run;
};

} // namespace

TEST_F(TranscribeFrameTest, AClickWhilePlayingBeepsAndTextInTheBoxIsOnlyOverwrittenWhenConfirmed)
{
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(frame.saveButton()->isEnabled());
    EXPECT_FALSE(frame.progressBar()->isVisible());

    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    // Set to zero after playback has begun, so that the count below belongs to the click alone.
    dialogs->beeps = 0;
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(run.runs, 0);
    window->executeAction(ACTION_STOP, false);
    // The test must see the idle state first: a click while the sound still plays would only beep
    // again and ask nothing.
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    frame.textBox()->setPlainText(QStringLiteral("My own words"));
    EXPECT_TRUE(frame.saveButton()->isEnabled()) << "a change is there to be saved";
    // The answer is laid ready before the click, because the question is asked and answered while
    // the click is being handled.
    dialogs->answers = { DialogButton::Cancel };
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    // Nothing has cleared the list since the start, so a size of one also shows that the click
    // during playback asked no question. The ASSERT keeps asked[0] below from being read out of an
    // empty list.
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(
        dialogs->asked[0].text, QStringLiteral("This will overwrite your current transcription. Continue? "));
    EXPECT_EQ(dialogs->asked[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(
        dialogs->asked[0].buttons, (std::vector<DialogButton> { DialogButton::Ok, DialogButton::Cancel }));
    EXPECT_EQ(frame.textBox()->toPlainText(), QStringLiteral("My own words"));
    EXPECT_EQ(run.runs, 0);

    dialogs->answers = { DialogButton::Ok };
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    EXPECT_EQ(run.runs, 1);
    EXPECT_TRUE(frame.textBox()->toPlainText().isEmpty()) << "the run starts on an empty box";
    EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(frame.progressBar()->isVisible());
    saveGrab(*window, QStringLiteral("TranscribePanel_running"));
}

// A transcript has no use for tab characters: Tab and Shift+Tab move the keyboard focus out of
// the text box, either way, and leave the user's text as it was.
TEST_F(TranscribeFrameTest, TabLeavesTheTextBoxAndTypesNothingIntoTheTranscript)
{
    TfrTranscribe& frame = openTranscribe();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    frame.textBox()->setPlainText(QStringLiteral("My own words"));
    // With the flag cleared first, isModified() gives away a change to the text that the
    // comparison of the words alone would not show.
    frame.textBox()->document()->setModified(false);
    // Qt names the key of Shift+Tab Key_Backtab, with the Shift modifier set, so the two
    // directions differ in the key as well as in the modifier.
    for (const Qt::KeyboardModifiers modifiers :
        { Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier) }) {
        SCOPED_TRACE(modifiers == Qt::ShiftModifier ? "Shift+Tab" : "Tab");
        // The focus is set anew in each round, since the round before has moved it out of the box.
        frame.textBox()->setFocus();
        ASSERT_TRUE(frame.textBox()->hasFocus());
        QTest::keyClick(
            frame.textBox(), modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        EXPECT_FALSE(frame.textBox()->hasFocus()) << "the focus went on";
        EXPECT_EQ(frame.textBox()->toPlainText(), QStringLiteral("My own words"));
        EXPECT_FALSE(frame.textBox()->document()->isModified());
    }
    saveGrab(*window, QStringLiteral("TranscribePanel_after_tab"));
}

TEST_F(TranscribeFrameTest, TheProgressBarCountsMillisecondsOfTheSoundAndPhrasesJoinWithSingleBlanks)
{
    // The recordings are written before the window opens, so that they are there to be listed and
    // select() can find them.
    writeWav("ten.wav", 10.0);
    writeWav("half.wav", 0.5);
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    struct Case {
        const char* file;
        int maximum;
        int start; // -1: not set
    };
    // The bar counts in milliseconds: 10.0 seconds give a maximum of 10000, 0.5 seconds give 500.
    // QProgressBar takes no value outside its range, so a start value of 1000 cannot show on a bar
    // that ends at 500, and the -1 left by reset() remains.
    const Case cases[] = { { "ten.wav", 10000, 1000 }, { "half.wav", 500, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        select(QString::fromLatin1(c.file));
        // Takes the bar back to -1, one below its minimum of 0; otherwise the end value of the
        // sound before could be mistaken for a start value.
        frame.progressBar()->reset();
        QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
        ASSERT_EQ(run.sound->getClassification()->Name(), QString::fromLatin1(c.file));
        EXPECT_EQ(frame.progressBar()->maximum(), c.maximum);
        EXPECT_EQ(frame.progressBar()->value(), c.start);
        // say() returns the listener's cancel answer, which is false as long as nobody has clicked
        // the button again.
        EXPECT_FALSE(run.say(tpProgress, QStringLiteral("go forward"), 300));
        // 20000 lies past the end of both sounds, so the bar has to be held at 10000 in the first
        // case and at 500 in the second.
        EXPECT_FALSE(run.say(tpProgress, QStringLiteral("stop"), 20000));
        EXPECT_EQ(frame.progressBar()->value(), c.maximum) << "held within the bar";
        run.say(tpFinished);
        EXPECT_EQ(frame.textBox()->toPlainText(), QStringLiteral("go forward stop"));
        EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Speech to text"));
        EXPECT_FALSE(frame.progressBar()->isVisible());
        EXPECT_FALSE(frame.saveButton()->isEnabled()) << "saved at the end";
        EXPECT_EQ(run.sound->getTranscript(), QStringLiteral("go forward stop"));
        dialogs->answers = { DialogButton::Ok }; // the next run overwrites
    }
    // Another sound shows its own transcript, with nothing to save.
    select(QStringLiteral("c.wav"));
    EXPECT_TRUE(frame.textBox()->toPlainText().isEmpty());
    EXPECT_FALSE(frame.saveButton()->isEnabled());
}

TEST_F(TranscribeFrameTest, CancelIsAnsweredWithTheNextPhrase)
{
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    ASSERT_TRUE(frame.isTranscribing());
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    EXPECT_EQ(run.runs, 1) << "a click while running only asks to stop";
    // The cancel answer goes back with the phrase that is being delivered, and that phrase is
    // still kept: "go" is in the box at the end.
    EXPECT_TRUE(run.say(tpProgress, QStringLiteral("go"), 500));
    run.say(tpFinished);
    EXPECT_FALSE(frame.isTranscribing());
    EXPECT_EQ(frame.textBox()->toPlainText(), QStringLiteral("go"));
}

TEST_F(TranscribeFrameTest, ARunThatFailsToStartLeavesThePanelIdleAndReportsTheFailure)
{
    TfrTranscribe& frame = openTranscribe();
    // This transcriber reports its start and then throws, so the panel has already turned busy and
    // never gets a tpFinished. It has to find its way back to idle from the exception alone.
    frame.setTranscriber([](const ISoundTrackPtr&, TranscriptionProgressEvent listener) {
        bool cancel = false;
        listener({}, 0, tpStart, cancel);
        throw Exception(QStringLiteral("The recogniser could not be set up"));
    });
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    EXPECT_FALSE(frame.isTranscribing());
    EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(frame.progressBar()->isVisible());
    // The exception ends as one report at level 2 and does not leave the click. A save that is
    // refused because the sound is in use is reported at level 1 instead.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.contains(QStringLiteral("The recogniser could not be set up")));
    EXPECT_EQ(reports[0].level, 2);

    // The next click starts a run again instead of only asking to cancel.
    script(frame);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    // The count is 1 and not 2 because the failing transcriber above was a plain lambda that did
    // not go through run.
    EXPECT_EQ(run.runs, 1);
    EXPECT_TRUE(frame.isTranscribing());
}

TEST_F(TranscribeFrameTest, ARequestThatIsRefusedWithoutStartingLeavesThePanelIdle)
{
    // The recogniser may refuse a request (already busy, reported to the user) and return without a word.
    TfrTranscribe& frame = openTranscribe();
    script(frame, false);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    ASSERT_EQ(run.runs, 1);
    EXPECT_FALSE(frame.isTranscribing());
    EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Speech to text"));
    EXPECT_FALSE(frame.progressBar()->isVisible());

    // The next click asks for a run again, and a run that starts shows the panel busy.
    script(frame);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    // Here the count goes on from the refused request, since both transcribers come from the same
    // run: one refused and one started make 2.
    EXPECT_EQ(run.runs, 2);
    EXPECT_TRUE(frame.isTranscribing());
    EXPECT_EQ(frame.transcribeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(frame.progressBar()->isVisible());
}

TEST_F(TranscribeFrameTest, ATranscriptWhoseSaveWasRefusedStaysUnsavedUntilTheSoundIsFree)
{
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    run.say(tpProgress, QStringLiteral("go forward"), 900);
    // The user plays a sound while the recogniser still works.
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    // Cleared just before the end of the run, so that the one report found below comes from the
    // save that tpFinished sets off.
    reports.clear();
    run.say(tpFinished);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text,
        QStringLiteral("Audio file is in use. Please stop playback or recording and try again"));
    EXPECT_EQ(reports[0].level, 1);
    EXPECT_TRUE(frame.needToSave());
    // The refused text lives only in the box at this point: Save stays enabled, and the sound
    // itself has no transcript yet.
    EXPECT_TRUE(frame.saveButton()->isEnabled()) << "the transcript is not silently lost";
    EXPECT_FALSE(run.sound->hasTranscript());

    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    // Once the sound is idle, a plain click on Save finishes what the end of the run could not do;
    // no new run is needed.
    QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(frame.needToSave());
    EXPECT_EQ(run.sound->getTranscript(), QStringLiteral("go forward"));
}

TEST_F(TranscribeFrameTest, PhrasesHeardAfterTheUserChoseAnotherSoundGoToTheSoundBeingHeard)
{
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    select(QStringLiteral("a.wav"));
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    // Keeps hold of the sound the run works on, because window->getSound() gives the other one
    // after the next select().
    const ISoundTrackPtr heard = run.sound;
    run.say(tpProgress, QStringLiteral("go forward"), 500);
    select(QStringLiteral("b.wav"));
    const ISoundTrackPtr other = window->getSound();
    ASSERT_NE(other, heard);
    EXPECT_TRUE(frame.textBox()->toPlainText().isEmpty()) << "the box shows the chosen sound";
    run.say(tpProgress, QStringLiteral("stop"), 1500);
    run.say(tpFinished);
    EXPECT_TRUE(frame.textBox()->toPlainText().isEmpty()) << "nothing of the other sound's words";
    EXPECT_FALSE(other->hasTranscript());
    // One phrase came before the switch and one after it, and both are in the result in their
    // order. The run's text must therefore be kept apart from the box, which shows b.wav by then.
    EXPECT_EQ(heard->getTranscript(), QStringLiteral("go forward stop"));
    EXPECT_FALSE(frame.saveButton()->isEnabled());
    EXPECT_TRUE(reports.empty());
}

TEST_F(TranscribeFrameTest, WithoutASpeechModelTheBoxExplainsAndNothingRuns)
{
    // Starts from a copy of the current configuration so that only the model folder changes;
    // "no-model" is a folder this test does not create.
    speech::RecognizerConfig config = speech::SpeechModel::configuration();
    config.modelFolder = std::filesystem::path(dir.toStdString()) / "no-model";
    speech::SpeechModel::setConfiguration(config);
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    // The scripted transcriber is in place and would have counted a run, so 0 means the panel gave
    // up before calling it.
    EXPECT_EQ(run.runs, 0);
    const QStringList lines = frame.textBox()->toPlainText().split(QLatin1Char('\n'));
    // The ASSERT comes before the lines are read by index: the notice has a title, a line naming
    // the model package and a line of advice, with an empty line between them.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("***  Automatic Transcription not supported  ***"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].contains(QStringLiteral("pocketsphinx-en-us")));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Nevertheless, you can transcribe text yourself")));
    saveGrab(*window, QStringLiteral("TranscribePanel_not_supported"));
}

// The notice that speech-to-text cannot run is never the user's text: Speech to text asks
// nothing about overwriting, the notice enables no Save and never reaches the sound's file, and
// a click in the box gives back what it held, saved or not.
TEST_F(TranscribeFrameTest, WithoutASpeechModelTheNoticeIsNeverSavedAsTheTranscript)
{
    speech::RecognizerConfig config = speech::SpeechModel::configuration();
    config.modelFolder = std::filesystem::path(dir.toStdString()) / "no-model";
    speech::SpeechModel::setConfiguration(config);
    TfrTranscribe& frame = openTranscribe();
    script(frame);
    struct Case {
        const char* file;
        const char* saved; // the sound's transcript before; "" for none
        const char* typed; // typed and not saved when Speech to text is clicked; "" for nothing
    };
    // The three sounds cover a box that is empty, one that holds saved text and one that holds
    // unsaved text on top of a saved transcript.
    const Case cases[] = {
        { "a.wav", "", "" },
        { "b.wav", "My own words", "" },
        { "c.wav", "Saved words", "Saved words, and more not saved yet" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        select(QString::fromLatin1(c.file));
        // An empty string starts with its closing zero, so testing the first character skips the
        // step for "".
        if (*c.saved) {
            frame.textBox()->setPlainText(QString::fromLatin1(c.saved));
            QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
            ASSERT_EQ(window->getSound()->getTranscript(), QString::fromLatin1(c.saved));
        }
        if (*c.typed)
            frame.textBox()->setPlainText(QString::fromLatin1(c.typed));
        // What the box has to give back later: nothing for a.wav, the saved words for b.wav, and
        // the longer unsaved text for c.wav.
        const QString before = frame.textBox()->toPlainText();
        dialogs->asked.clear();

        QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
        EXPECT_TRUE(dialogs->asked.empty()) << "nothing to overwrite without the engine";
        EXPECT_TRUE(
            frame.textBox()->toPlainText().startsWith(QStringLiteral("***  Automatic Transcription")));
        EXPECT_TRUE(frame.textBox()->isReadOnly());
        EXPECT_FALSE(frame.saveButton()->isEnabled()) << "the notice is nothing to save";
        QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
        EXPECT_EQ(window->getSound()->getTranscript(), QString::fromLatin1(c.saved));
        EXPECT_TRUE(reports.empty());
        if (&c == &cases[1])
            saveGrab(*window, QStringLiteral("TranscribePanel_notice_over_a_transcript"));

        // The click goes to the viewport because that child, not the text edit itself, receives
        // the mouse in a Qt scroll area.
        QTest::mouseClick(frame.textBox()->viewport(), Qt::LeftButton);
        EXPECT_EQ(frame.textBox()->toPlainText(), before) << "the box's own text is back";
        EXPECT_FALSE(frame.textBox()->isReadOnly());
        EXPECT_EQ(frame.saveButton()->isEnabled(), *c.typed != 0) << "unsaved text is still unsaved";
    }
}

// The real recorder component converts and tags, the real recogniser hears espeak-ng's voice.
class TranscribeEndToEnd : public ::testing::Test {
protected:
    // Whatever the window needs is set up before a test creates it. If the ASSERT on the
    // registration fails, googletest skips the test body but still calls TearDown(), which
    // therefore has to cope with a window that was never made.
    void SetUp() override
    {
        testing_support::TestEnvironment::clearHives();
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports.push_back(msg); });
        scratch = testing_support::TestEnvironment::makeScratchDir("transcribe");
        // A new configuration, not a copy of the current one, so that a model folder set by an
        // earlier test does not carry over.
        speech::RecognizerConfig config;
        config.grammarFile = testing_support::writeGrammar(scratch / "commands.gram");
        speech::SpeechModel::setConfiguration(config);
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        voice = QString::fromStdString((scratch / "voice").string());
        QDir().mkpath(voice);
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    }
    // The window goes first, while the sound manager and the factories it works with still exist.
    // The error listener is taken out near the end, so that reports made while closing still
    // arrive, but it must go before the fixture does, because it holds this.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }
    std::shared_ptr<RecordingUserDialogs> dialogs;
    // Holds only the messages; the listener set in SetUp() drops the level.
    std::vector<QString> reports;
    std::filesystem::path scratch;
    QString voice;
    std::unique_ptr<TfoMainSquare> window;
};

TEST_F(TranscribeEndToEnd, RecognisedPhrasesAreSavedIntoTheFileAndCancelStopsAtTheNextPhrase)
{
    testing_support::makeSpokenRecording(scratch / "spoken.wav",
        { "go forward two meters", "stop left two seconds", "turn right one meters" });
    const IFileInfoPtr wma = FileInfo::create(voice + "/spoken.wma");
    // The recording is converted straight into the voice folder before the window exists, and the
    // window is expected to start with it as the selected sound.
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(
        FileInfo::create(QString::fromStdString((scratch / "spoken.wav").string())), wma, tafWma));
    window = std::make_unique<TfoMainSquare>(QStringList {});
    window->show();
    QTest::mouseClick(window->transcribeHeader(), Qt::LeftButton);
    TfrTranscribe& frame = *window->transcribeFrame();
    ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("spoken.wma"));

    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    ASSERT_TRUE(frame.isTranscribing()) << (reports.empty() ? "" : reports[0].toStdString());
    // The recogniser really works here, so the test handles events for up to 60 seconds until the
    // run is over.
    ASSERT_TRUE(processEventsUntil([&] { return !frame.isTranscribing(); }, 60000));
    const QString heard = frame.textBox()->toPlainText();
    EXPECT_TRUE(heard.startsWith(QStringLiteral("go forward"))) << heard.toStdString();
    // Three words with single blanks have 2 blanks, and 2 + 1 = 3 matches the words counted. One
    // doubled blank would give 4 against 3.
    EXPECT_EQ(heard.count(QLatin1Char(' ')) + 1, heard.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
        << "single blanks only";
    EXPECT_TRUE(heard.contains(QStringLiteral(" stop left")));
    saveGrab(*window, QStringLiteral("TranscribePanel_recognised"));

    // The user adds a time mark and saves; a fresh sound reads it back from the file.
    frame.textBox()->setPlainText(QStringLiteral("go forward{2.5sec} stop left"));
    QTest::mouseClick(frame.saveButton(), Qt::LeftButton);
    const QString stored = window->getSound()->getClassification()->FullName();
    // A new sound object on the same file has none of the window's data in memory, so the
    // transcript it shows after loadHeaderInfo() was read from disk.
    const ISoundTrackPtr fresh = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                                     ->newSoundTrack(TGlob {}, FileInfo::create(stored), nullptr);
    ASSERT_TRUE(fresh->getHeaderEditor()->loadHeaderInfo(fresh, true));
    EXPECT_EQ(fresh->getTranscript(), QStringLiteral("go forward{2.5sec} stop left"));

    // Cancel during recognition: the run ends with the next phrase.
    dialogs->answers = { DialogButton::Ok };
    // The box still holds the saved text, so this click asks about overwriting first and takes the
    // Ok laid ready above.
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    ASSERT_TRUE(frame.isTranscribing());
    dialogs->beeps = 0;
    QTest::mouseClick(frame.transcribeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !frame.isTranscribing(); }, 60000));
    EXPECT_EQ(dialogs->beeps, 1) << "the cancelled run ends with a beep";
    const QString cancelled = frame.textBox()->toPlainText();
    EXPECT_TRUE(cancelled.startsWith(QStringLiteral("go forward"))) << cancelled.toStdString();
    // The cancel takes effect with the first phrase heard, so "go forward" is kept and the second
    // phrase, which begins with "stop", never reaches the box.
    EXPECT_FALSE(cancelled.contains(QStringLiteral("stop"))) << cancelled.toStdString();
    // reports[0] is read only when the check fails, and then there is at least one entry.
    EXPECT_TRUE(reports.empty()) << reports[0].toStdString();
}

TEST_F(MainWindowTest, ActionFourteenOpensTheTranscribePanelOnce)
{
    open();
    window->executeAction(ACTION_TRANSCRIBE, false);
    ASSERT_TRUE(window->transcribeFrame());
    EXPECT_TRUE(window->transcribeFrame()->isVisible());
    // The height is taken with the panel open. Running the action again must neither close the
    // panel nor make the window grow a second time.
    const int height = window->height();
    window->executeAction(ACTION_TRANSCRIBE, false);
    EXPECT_TRUE(window->transcribeFrame()->isVisible()) << "already open: stays open";
    EXPECT_EQ(window->height(), height);
}
