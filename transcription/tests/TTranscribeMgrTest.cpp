/*
 * Sends recordings through the one TTranscribeMgr and checks what its listener, the ErrorHandler
 * and the window show of it. A transcription test writes a WAV file into a scratch folder, points
 * SpeechModel at a grammar, makes the request and then runs the event loop until the end is
 * reported, since the phrases arrive only while events are processed. The manager, the model
 * configuration and the error listener are shared by the whole process, so a test sets what it
 * depends on before its request. The last tests make no request and ask only whether speech is
 * available, and if not, why.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/loader/OutsideLibraries.h"
#include "platform/speech/SpeechModel.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"
#include "testing/WithoutLibraries.h"
#include "transcription/TTranscribeMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

// Speech-to-text through the real recogniser and the installed en-us model, over recordings
// spoken by espeak-ng and heard through a small command grammar.

using namespace tellora;
namespace fs = std::filesystem;
namespace speech = platform::speech;

namespace {

// How long a recording may take to be heard, model load included.
constexpr int kHearing = 30000;

// Each grammar in a file of its own: a model is loaded once per configuration.
void useGrammar(const fs::path& dir, const std::string& grammar = testing_support::kCommandGrammar)
{
    // Counts on over the whole process, so a second call with the same folder writes grammar2.gram
    // after grammar1.gram and gives a configuration that differs from the one before.
    static int files = 0;
    speech::RecognizerConfig config;
    // The other fields keep their defaults, so the model folder is the installed one again after a
    // test that had set a wrong one.
    config.grammarFile
        = testing_support::writeGrammar(dir / ("grammar" + std::to_string(++files) + ".gram"), grammar);
    speech::SpeechModel::setConfiguration(config);
}

IFileInfoPtr fileOf(const fs::path& path)
{
    return FileInfo::create(QString::fromStdString(path.string()));
}

struct Report {
    QString text;
    // Milliseconds from the start of the recording, not the length of the phrase: 0 at tpStart and
    // the end of the stream at tpFinished.
    int endPos;
    TranscriptionProgressStateType progress;
};

// A listener that keeps what it hears; cancelAt: the phrase (1 = first) at which it cancels.
struct Progress {
    std::vector<Report> reports;
    // 0 never cancels, because the count is already 1 when it is first compared.
    int cancelAt = 0;
    int phrases = 0;

    // The listener holds a pointer to this object, so a Progress must stay where it is and outlive
    // the request it was given to.
    TranscriptionProgressEvent listener()
    {
        return
            [this](const QString& text, int endPos, TranscriptionProgressStateType progress, bool& cancel) {
                // Recorded before the cancel is decided, so the phrase that cancels is itself
                // among the reports.
                reports.push_back({ text, endPos, progress });
                if (progress == tpProgress && ++phrases == cancelAt)
                    cancel = true;
            };
    }
    // Looks at the last report only, so anything reported after tpFinished would make it false
    // again.
    bool finished() const { return !reports.empty() && reports.back().progress == tpFinished; }
    // The bare order of the states, so that one comparison catches a missing, doubled or misplaced
    // report.
    std::vector<TranscriptionProgressStateType> states() const
    {
        std::vector<TranscriptionProgressStateType> out;
        for (const Report& r : reports)
            out.push_back(r.progress);
        return out;
    }
};

struct ErrorReport {
    QString text;
    int level;
};

// Every ErrorHandler report of the test.
std::shared_ptr<std::vector<ErrorReport>> recordErrors()
{
    // The listener shares ownership of the list, so a report that comes after the test has let go
    // of it still has a place to go.
    auto reports = std::make_shared<std::vector<ErrorReport>>();
    ErrorHandler::instance().setErrorListener([reports](const QString& text, int level) {
        reports->push_back({ text, level });
    });
    return reports;
}

// Counts a beep instead of handing it to the base class, so a test can tell one beep from two.
class BeepingDialogs : public RecordingUserDialogs {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

QString firstTwoWords(const std::string& phrase)
{
    // Fields 0 to 1 of the text, so "go forward two meters" gives "go forward". What is heard
    // after the second word is left open.
    return QString::fromStdString(phrase).section(' ', 0, 1);
}

} // namespace

// The parameter is true for the ADPCM copy of the recording and false for the PCM file.
class TranscribeFromWavFile : public ::testing::TestWithParam<bool> { };

TEST_P(TranscribeFromWavFile, HandsOnEachPhraseWithItsEndInMillisecondsThenFinishes)
{
    const bool adpcm = GetParam();
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    const auto spoken = testing_support::makeSpokenRecording(
        dir / "two.wav", { "go forward two meters", "stop left two seconds" });
    // The phrase times in spoken are those of the PCM file and serve as the measure for the ADPCM
    // copy too.
    fs::path input = spoken.file;
    if (adpcm) {
        input = dir / "two.adpcm.wav";
        testing_support::convertToAdpcmWav(spoken.file, input);
    }
    useGrammar(dir);
    auto errors = recordErrors();

    Progress progress;
    TTranscribeMgr* mgr = TTranscribeMgr::getInstance(qApp);
    mgr->requestTranscribeFromWavFile(fileOf(input), progress.listener());
    // The request returns while the work is still going on; the phrases come later, during
    // processEventsUntil.
    EXPECT_TRUE(mgr->isTranscribing());
    EXPECT_FALSE(mgr->isVisible()) << "a request with a listener keeps the window hidden";
    // An assertion that ends the test, as the checks below index into the reports and would read
    // past the end of a short list.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return progress.finished(); }, kHearing));

    EXPECT_TRUE(errors->empty());
    EXPECT_FALSE(mgr->isTranscribing());
    ASSERT_EQ(progress.states(), (std::vector { tpStart, tpProgress, tpProgress, tpFinished }));
    EXPECT_EQ(progress.reports[0].text, "");
    EXPECT_EQ(progress.reports[0].endPos, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        const Report& phrase = progress.reports[1 + i];
        EXPECT_TRUE(phrase.text.startsWith(firstTwoWords(spoken.phrases[i].text)))
            << phrase.text.toStdString();
        // The pause after phrase i ends where the next phrase starts, or with the recording for
        // the last one: phrase 0 is bounded by phrases[1].start, phrase 1 by the duration. A
        // reported end has to fall inside that pause. The spoken times are in seconds, hence the
        // factor 1000.
        const double next = i + 1 < spoken.phrases.size() ? spoken.phrases[i + 1].start : spoken.duration;
        EXPECT_GT(phrase.endPos, spoken.phrases[i].end * 1000) << i;
        EXPECT_LT(phrase.endPos, next * 1000) << i;
    }
    // The end of the stream in milliseconds, like the phrases (the ADPCM file ends on a block).
    EXPECT_NEAR(progress.reports.back().endPos, spoken.duration * 1000, adpcm ? 50 : 2);
    EXPECT_EQ(progress.reports.back().text, "");
}

// The last argument names the instances, which gives test names ending in /Pcm and /Adpcm instead
// of /0 and /1.
INSTANTIATE_TEST_SUITE_P(PcmAndAdpcm, TranscribeFromWavFile, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Adpcm" : "Pcm"; });

TEST(TTranscribeMgr, SilenceGivesOnlyStartAndFinish)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    // 22050 * 3 zero samples at 22050 per second on one channel are three seconds, which is the
    // 3000 expected as the end position below.
    testing_support::writePcmWav(dir / "quiet.wav", 22050, 1, std::vector<std::int16_t>(22050 * 3, 0));
    useGrammar(dir);

    Progress progress;
    TTranscribeMgr::getInstance(nullptr)->requestTranscribeFromWavFile(
        fileOf(dir / "quiet.wav"), progress.listener());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return progress.finished(); }, kHearing));
    EXPECT_EQ(progress.states(), (std::vector { tpStart, tpFinished }));
    EXPECT_EQ(progress.reports.back().endPos, 3000);
}

TEST(TTranscribeMgr, CancelAnsweredToTheFirstPhraseStopsWithOneBeepAndFinishes)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    const auto spoken = testing_support::makeSpokenRecording(
        dir / "three.wav", { "go forward two meters", "stop left two seconds", "stop" });
    useGrammar(dir);
    auto dialogs = std::make_shared<BeepingDialogs>();
    // Put in place before the request, so that the beep of the cancel lands in this object.
    UserDialogs::setInstance(dialogs);

    Progress progress;
    progress.cancelAt = 1;
    TTranscribeMgr* mgr = TTranscribeMgr::getInstance(qApp);
    mgr->requestTranscribeFromWavFile(fileOf(spoken.file), progress.listener());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return progress.finished(); }, kHearing));
    // Whatever the recogniser had heard meanwhile stays unheard.
    QCoreApplication::processEvents();
    // Three phrases were spoken, but only the one that was answered with cancel is reported.
    EXPECT_EQ(progress.states(), (std::vector { tpStart, tpProgress, tpFinished }));
    EXPECT_EQ(dialogs->beeps, 1);
    // After a cancel the final position lies before the end of the file, unlike that of a
    // recording heard to its end.
    EXPECT_LT(progress.reports.back().endPos, spoken.duration * 1000);
    EXPECT_FALSE(mgr->isTranscribing());
    // Takes the counting dialogs out of the shared place, so later tests do not beep into them.
    UserDialogs::setInstance(nullptr);
}

TEST(TTranscribeMgr, ASetUpFailureIsReportedOnceWithItsStepAndStillFinishes)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    const auto spoken = testing_support::makeSpokenRecording(dir / "one.wav", { "stop" });
    useGrammar(dir);
    TTranscribeMgr* mgr = TTranscribeMgr::getInstance(qApp); // made while the model loads
    // A copy of the good configuration, its grammar file included, to go back to before each case
    // and after the last.
    const speech::RecognizerConfig working = speech::SpeechModel::configuration();

    // One way for a request to fail: arrange spoils the configuration just before the request, or
    // does nothing where the file itself is at fault.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        fs::path file;
        const char* says; // in the one report
        const char* failed; // what the report says failed here
    };
    // The first two cases pair a good recording with a broken set-up, the last two a good set-up
    // with a bad file. The text file posing as notes.wav is written while this array is built,
    // before the first case runs. The lambdas refer to dir and working, which outlive the array.
    const Case cases[] = {
        { "missing model folder",
            [&] {
                // Starts from the working configuration, so the model folder is the only thing
                // wrong.
                speech::RecognizerConfig config = working;
                config.modelFolder = dir / "no-model";
                speech::SpeechModel::setConfiguration(config);
            },
            spoken.file, " [Init]", "package pocketsphinx-en-us" },
        { "broken grammar", [&] { useGrammar(dir, "#JSGF V1.0;\ngrammar broken;\npublic <a> = (go | ;\n"); },
            spoken.file, " [Init]", "speech engine" },
        { "not a sound file", [] {}, testing_support::writeGrammar(dir / "notes.wav", "these are no sounds"),
            " [ISpeechFileStream]", "speech engine" },
        { "missing file", [] {}, dir / "gone.wav", "gone.wav", "gone.wav" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before arranged. Without it the broken grammar would still be set
        // when "not a sound file" runs, and set-up could fail before the file's contents mattered.
        speech::SpeechModel::setConfiguration(working);
        c.arrange();
        auto errors = recordErrors();
        Progress progress;
        EXPECT_NO_THROW(mgr->requestTranscribeFromWavFile(fileOf(c.file), progress.listener()));
        // One pass over the waiting events and no longer wait: the error and both states have to
        // be there by then.
        QCoreApplication::processEvents();
        // Must hold before the first report is read; it also fails when one fault is reported
        // twice.
        ASSERT_EQ(errors->size(), 1u);
        EXPECT_EQ((*errors)[0].level, 2);
        EXPECT_TRUE((*errors)[0].text.contains(c.says)) << (*errors)[0].text.toStdString();
        EXPECT_FALSE((*errors)[0].text.contains("bug report"));
        EXPECT_TRUE((*errors)[0].text.contains(c.failed)) << (*errors)[0].text.toStdString();
        EXPECT_FALSE((*errors)[0].text.contains("Windows")) << "the user is not on Windows";
        // A failed request still sends tpStart and tpFinished, so a caller waiting for the end is
        // not left hanging.
        EXPECT_EQ(progress.states(), (std::vector { tpStart, tpFinished }));
        EXPECT_FALSE(mgr->isTranscribing());
    }

    // Nothing stays stuck: the next request is heard.
    speech::SpeechModel::setConfiguration(working);
    Progress progress;
    mgr->requestTranscribeFromWavFile(fileOf(spoken.file), progress.listener());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return progress.finished(); }, kHearing));
    // Ends the test on a mismatch, since the next line reads the second report.
    ASSERT_EQ(progress.states(), (std::vector { tpStart, tpProgress, tpFinished }));
    EXPECT_EQ(progress.reports[1].text, "stop");
}

TEST(TTranscribeMgr, ASecondRequestWhileOneRunsIsRefusedWithAWarning)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    const auto spoken = testing_support::makeSpokenRecording(dir / "one.wav", { "turn right" });
    useGrammar(dir);
    auto errors = recordErrors();

    Progress first;
    Progress second;
    TTranscribeMgr* mgr = TTranscribeMgr::getInstance(qApp);
    mgr->requestTranscribeFromWavFile(fileOf(spoken.file), first.listener());
    // No events are processed between the two requests, so the first cannot have finished when the
    // second arrives.
    mgr->requestTranscribeFromWavFile(fileOf(spoken.file), second.listener());
    // Checked before the event loop runs: the refusal is reported within the call itself, at level
    // 1, where a failed set-up has level 2.
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_EQ((*errors)[0].level, 1);
    EXPECT_TRUE(second.reports.empty());

    ASSERT_TRUE(testing_support::processEventsUntil([&] { return first.finished(); }, kHearing));
    EXPECT_EQ(first.states(), (std::vector { tpStart, tpProgress, tpFinished }));
    // Looked at again after the first has finished, which shows that the refused request was
    // dropped and not queued.
    EXPECT_TRUE(second.reports.empty());
}

TEST(TTranscribeMgr, ARequestWithoutListenerKeepsTheWindowHidden)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    testing_support::writePcmWav(dir / "quiet.wav", 22050, 1, std::vector<std::int16_t>(22050, 0));
    useGrammar(dir);

    TTranscribeMgr* mgr = TTranscribeMgr::getInstance(nullptr);
    // The parent passed here makes no difference, because the instance already exists.
    EXPECT_EQ(mgr, TTranscribeMgr::getInstance(qApp)) << "one instance";
    EXPECT_FALSE(mgr->isVisible());
    mgr->requestTranscribeFromWavFile(fileOf(dir / "quiet.wav"), nullptr);
    // A window of its own would keep the program from ending when its last real window closes.
    EXPECT_FALSE(mgr->isVisible());
    // With no listener there is no tpFinished to wait for, so the manager's own state tells when
    // it is done.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !mgr->isTranscribing(); }, kHearing));
    EXPECT_FALSE(mgr->isVisible());
}

TEST(TTranscribeMgr, SpeechIsAvailableWhenTheModelLoads)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    useGrammar(dir);
    EXPECT_TRUE(isSpeechAvailable());
    speech::RecognizerConfig missing = speech::SpeechModel::configuration();
    missing.modelFolder = dir / "no-model";
    speech::SpeechModel::setConfiguration(missing);
    // Asked again after the configuration changed: the earlier true must not be remembered for the
    // new model folder.
    EXPECT_FALSE(isSpeechAvailable());
}

TEST(TTranscribeMgr, WhySpeechIsNotOfferedNamesWhatIsMissing)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
    useGrammar(dir);
    // An empty text stands for speech being available; otherwise it is the reason to show.
    EXPECT_TRUE(speechUnavailableText().isEmpty());
    speech::RecognizerConfig missing = speech::SpeechModel::configuration();
    missing.modelFolder = dir / "no-model";
    speech::SpeechModel::setConfiguration(missing);
    EXPECT_EQ(speechUnavailableText(), speechModelMissingText());
}

TEST(TTranscribeMgr, WithoutTheEngineItsLibraryIsNamedNotTheModel)
{
    // The checks below make sense only in a process where the engine's library cannot be loaded;
    // where the helper answers false, the test ends here.
    if (!testing_support::runningWithoutLibraries(
            "TELLORA_TEST_WITHOUT_POCKETSPHINX", { platform::loader::pocketsphinx().soname() }))
        return;
    // The model is installed; the engine's library is what cannot be loaded.
    const QString why = speechUnavailableText();
    EXPECT_FALSE(isSpeechAvailable());
    EXPECT_TRUE(why.contains("PocketSphinx")) << why.toStdString();
    EXPECT_TRUE(why.contains("cannot be loaded")) << why.toStdString();
    EXPECT_TRUE(why.contains(platform::loader::pocketsphinx().soname())) << why.toStdString();
    EXPECT_FALSE(why.contains("speech model")) << why.toStdString();
}
