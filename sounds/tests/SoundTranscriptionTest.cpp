#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/loader/OutsideLibraries.h"
#include "platform/speech/SpeechModel.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTranscription.h"
#include "testing/EventLoopWait.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"
#include "testing/WithoutLibraries.h"
#include "transcription/TTranscribeMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <filesystem>
#include <unistd.h>

// Speech-to-text of sounds: which file is heard, the refusals, and a WMA sound whose recognised
// words go into its transcript tag, through the real recorder component (registered by
// zavregsvr in this process's private registry) and the real recogniser with a small grammar.

using namespace tellora;
namespace fs = std::filesystem;
namespace speech = platform::speech;

namespace {

struct Phrase {
    QString text;
    int endPos;
};

class SoundTranscription : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        dir = testing_support::TestEnvironment::makeScratchDir("transcribe");
        speech::RecognizerConfig config;
        config.grammarFile = testing_support::writeGrammar(dir / "commands.gram");
        speech::SpeechModel::setConfiguration(config);
    }

    void TearDown() override
    {
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    IFileInfoPtr fileIn(const std::string& name) const
    {
        return FileInfo::create(QString::fromStdString((dir / name).string()));
    }
    static ISoundTrackPtr soundOn(const IFileInfoPtr& file)
    {
        return SoundTrackFactory::byName("SoundTrackFactory")->newSoundTrack(TGlob {}, file, nullptr);
    }

    // Runs transcribe to its end; false when the listener heard nothing or no end in time.
    bool transcribeToTheEnd(const ISoundTrackPtr& sound)
    {
        phrases.clear();
        started = finished = false;
        transcribe(
            sound, [this](const QString& text, int endPos, TranscriptionProgressStateType progress, bool&) {
                if (progress == tpStart)
                    started = true;
                else if (progress == tpProgress)
                    phrases.push_back({ text, endPos });
                else
                    finished = true;
            });
        return started && testing_support::processEventsUntil([this] { return finished; }, 30000);
    }

    struct Report {
        QString text;
        int level;
    };
    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<Report> reports;
    fs::path dir;
    std::vector<Phrase> phrases;
    bool started = false;
    bool finished = false;
};

} // namespace

TEST_F(SoundTranscription, TheUnprocessedCompanionWinsOverTheOriginalWhichWinsOverTheStoredFile)
{
    testing_support::makeSpokenRecording(dir / "note.wav", { "stop" });
    testing_support::makeSpokenRecording(dir / "work.wav", { "go forward two meters" });
    testing_support::makeSpokenRecording(dir / "work.trans.wav", { "go left one meters" });
    testing_support::makeSpokenRecording(dir / "bare.wav", { "go forward two meters" });
    struct Case {
        const char* name;
        const char* original; // null: none
        const char* heard;
    };
    const Case cases[] = {
        { "original with its companion", "work.wav", "go left one meters" },
        { "original alone", "bare.wav", "go forward two meters" },
        { "original that is gone", "gone.wav", "stop" },
        { "no original", nullptr, "stop" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ISoundTrackPtr sound = soundOn(fileIn("note.wav"));
        if (c.original)
            sound->setOriginal(fileIn(c.original));
        ASSERT_TRUE(transcribeToTheEnd(sound));
        ASSERT_EQ(phrases.size(), 1u);
        EXPECT_EQ(phrases[0].text, c.heard);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundTranscription, RefusalsAreReportedAndTheListenerHearsNothing)
{
    testing_support::writeFileBytes(dir / "note.ogg", { 'O', 'g', 'g', 'S' });
    struct Case {
        const char* name;
        ISoundTrackPtr sound;
        bool modelMissing;
        QString says;
        int level;
    };
    const QString empty = "Soundtrack is empty. Can not start transcription.";
    const Case cases[] = {
        { "nil sound", nullptr, false, empty, 2 },
        { "sound without a file", soundOn(nullptr), false, empty, 2 },
        { "ogg file", soundOn(fileIn("note.ogg")), false,
            "File format error. Can not convert this format. (748062)", 1 },
        { "no speech model", soundOn(fileIn("note.ogg")), true, speechModelMissingText(), 1 },
    };
    const speech::RecognizerConfig working = speech::SpeechModel::configuration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speech::RecognizerConfig config = working;
        if (c.modelMissing)
            config.modelFolder = dir / "no-model";
        speech::SpeechModel::setConfiguration(config);
        reports.clear();
        EXPECT_FALSE(transcribeToTheEnd(c.sound));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, c.says);
        EXPECT_EQ(reports[0].level, c.level);
    }
    EXPECT_TRUE(speechModelMissingText().contains("pocketsphinx-en-us"));
}

TEST_F(SoundTranscription, WithoutTheEngineTheWarningNamesItsLibraryNotTheModel)
{
    if (!testing_support::runningWithoutLibraries(
            "TELLORA_TEST_WITHOUT_POCKETSPHINX", { platform::loader::pocketsphinx().soname() }))
        return;
    testing_support::writeFileBytes(dir / "note.ogg", { 'O', 'g', 'g', 'S' });
    EXPECT_FALSE(transcribeToTheEnd(soundOn(fileIn("note.ogg"))));
    ASSERT_EQ(reports.size(), 1u);
    const QString said = reports[0].text;
    EXPECT_TRUE(said.contains("PocketSphinx") && said.contains("cannot be loaded")) << said.toStdString();
    EXPECT_TRUE(said.contains(platform::loader::pocketsphinx().soname())) << said.toStdString();
    EXPECT_FALSE(said.contains("speech model")) << said.toStdString();
}

TEST_F(SoundTranscription, WordsOfAWmaSoundComeBackFromItsTranscriptTag)
{
    const auto spoken = testing_support::makeSpokenRecording(
        dir / "spoken.wav", { "go forward two meters", "stop left two seconds" });
    const IFileInfoPtr wma = fileIn("note.wma");
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(fileIn("spoken.wav"), wma, tafWma));
    const ISoundTrackPtr sound = soundOn(wma);

    ASSERT_TRUE(transcribeToTheEnd(sound));
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_TRUE(phrases[0].text.startsWith("go forward")) << phrases[0].text.toStdString();
    EXPECT_TRUE(phrases[1].text.startsWith("stop left")) << phrases[1].text.toStdString();
    // The words with the time each phrase ended before the next, as the user's transcript keeps them.
    QString transcript = phrases[0].text;
    transcript += QString("{%1sec}").arg(phrases[0].endPos / 1000.0, 0, 'f', 1) + phrases[1].text;
    sound->setTranscript(transcript);
    sound->getHeaderEditor()->saveHeaderInfo(sound, false);

    const ISoundTrackPtr reread = soundOn(FileInfo::create(wma->FullName()));
    ASSERT_TRUE(reread->getHeaderEditor()->loadHeaderInfo(reread, true));
    EXPECT_EQ(reread->getTranscript(), transcript);
    EXPECT_EQ(reread->getTranscriptTextOnly(), phrases[0].text + phrases[1].text);
    // The WAV made to be heard is gone with the end of the run.
    const QString converted = QString::fromStdString(
        (testing_support::TestEnvironment::tempDir() / ("Tellora-" + std::to_string(::getuid())) / "Email")
            .string());
    ASSERT_TRUE(QDir(converted).exists());
    EXPECT_TRUE(QDir(converted).entryList({ "*.wav" }, QDir::Files).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}
