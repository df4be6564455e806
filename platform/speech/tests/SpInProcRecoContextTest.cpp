/*
 * Drives the recogniser from recording to result and checks the phrases, positions and failures it
 * reports. Recognition bundles a context, a file stream and a grammar and starts them in a working
 * order; Listener sleeps until the context notifies, dispatches the waiting events on the test's
 * own thread and collects them in Heard. The configuration is shared by the whole process, so a
 * test that recognises something sets its own before its grammar loads the model.
 */
#include <gtest/gtest.h>

#include "platform/speech/SpFileStream.h"
#include "platform/speech/SpInProcRecoContext.h"
#include "platform/speech/SpeechError.h"
#include "platform/speech/SpeechModel.h"
#include "platform/speech/SpeechRecoGrammar.h"
#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// The recogniser over the installed en-us model, hearing recordings spoken by espeak-ng through
// a small command grammar.

using namespace platform::speech;
namespace fs = std::filesystem;

namespace {

// Each grammar in a file of its own: a model is loaded once per configuration.
RecognizerConfig grammarConfig(
    const fs::path& dir, const std::string& grammar = testing_support::kCommandGrammar)
{
    // Static, so that a second grammar in the same folder does not overwrite the first: the first
    // call writes grammar1.gram, the next grammar2.gram.
    static int files = 0;
    RecognizerConfig config;
    config.grammarFile
        = testing_support::writeGrammar(dir / ("grammar" + std::to_string(++files) + ".gram"), grammar);
    return config;
}

// What one listener has collected. Positions are bytes in the engine format; endPosition stays -1
// until the end is reported, which tells a missing end from one at 0.
struct Heard {
    struct Phrase {
        std::int64_t position;
        std::string text;
    };
    std::vector<Phrase> phrases;
    std::int64_t endPosition = -1;
    std::string failure;
    bool ended = false;
};

// Runs one recognition the way an owner does: handlers called by dispatchEvents on this thread
// whenever the recognition thread notifies. onPhrase may act on the context between phrases.
class Listener {
public:
    explicit Listener(SpInProcRecoContext& context)
        : fContext(context)
    {
        // Only raises a flag; the handlers themselves run later, inside dispatchEvents. The flag
        // also keeps a notification that comes before waitForEnd has begun to wait.
        context.setEventNotify([this] {
            std::lock_guard lock(fMutex);
            fPending = true;
            fWake.notify_one();
        });
        context.setOnRecognition([this](int, std::int64_t position, const std::string& text) {
            // Stored before the hook runs, so a phrase counts as heard even when the hook then
            // disables the context.
            heard.phrases.push_back({ position, text });
            if (onPhrase)
                onPhrase();
        });
        context.setOnEndStream([this](int, std::int64_t position, const std::string& failure) {
            heard.endPosition = position;
            heard.failure = failure;
            heard.ended = true;
        });
    }

    // True once the end of the stream has been dispatched, false when no notification comes before
    // the deadline. The deadline is fixed on entry, so each phrase does not earn a fresh timeout.
    bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!heard.ended) {
            std::unique_lock lock(fMutex);
            if (!fWake.wait_until(lock, deadline, [this] { return fPending; }))
                return false;
            // Cleared before dispatching: a notification that arrives during dispatchEvents sets
            // the flag again and brings another round, where clearing it afterwards could lose the
            // end of the stream.
            fPending = false;
            // The notify handler takes this mutex, so it must be free while the events are
            // handled; a phrase handler may change the context's state meanwhile.
            lock.unlock();
            fContext.dispatchEvents();
        }
        return true;
    }

    Heard heard;
    std::function<void()> onPhrase;

private:
    SpInProcRecoContext& fContext;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fPending = false;
};

// Members are destroyed in reverse order, so this hold on the grammar is given up before the
// context the grammar refers to is gone.
struct Recognition {
    SpInProcRecoContext context;
    SpFileStream stream;
    std::shared_ptr<SpeechRecoGrammar> grammar;

    // Activating the grammar comes last because that is what starts the hearing: by then the
    // context is enabled and has its input. The model must be loaded before it, or the activation
    // throws.
    void start(const fs::path& file)
    {
        context.setState(SpeechRecoContextState::SRCS_Enabled);
        stream.open(file);
        context.setAudioInputStream(stream);
        grammar = context.createGrammar(0);
        grammar->dictationLoad("", SpeechLoadOption::SLOStatic);
        grammar->dictationSetState(SpeechGrammarState::SGDSActive);
    }
};

// Turns a stream position into seconds. Engine audio is 16 kHz mono in 16-bit samples, 32000 bytes
// a second, so position 48000 is 1.5 seconds.
double seconds(std::int64_t engineBytes)
{
    return static_cast<double>(engineBytes) / kEngineFormat.avgBytesPerSec();
}

} // namespace

TEST(SpInProcRecoContext, HearsEachPhraseWhenItsSilenceBeginsAndEndsTheStreamAtItsLength)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    const auto spoken = testing_support::makeSpokenRecording(
        dir / "two.wav", { "go forward two meters", "stop left two seconds" });
    SpeechModel::setConfiguration(grammarConfig(dir));

    Recognition recognition;
    // Attached before the start, so that no event can come before its handlers are in place.
    Listener listener(recognition.context);
    recognition.start(spoken.file);
    EXPECT_TRUE(recognition.context.isRecognizing());
    ASSERT_TRUE(listener.waitForEnd());

    EXPECT_EQ(listener.heard.failure, "");
    EXPECT_FALSE(recognition.context.isRecognizing());
    // The end of the stream counts every byte of the file in the engine format.
    EXPECT_NEAR(seconds(listener.heard.endPosition), spoken.duration, 0.01);
    // An ASSERT, because the lines below index the phrases and would run past the vector if one
    // were missing.
    ASSERT_EQ(listener.heard.phrases.size(), 2u);
    EXPECT_EQ(listener.heard.phrases[0].text, "go forward two meters");
    EXPECT_EQ(listener.heard.phrases[1].text, "stop left two seconds");
    for (std::size_t i = 0; i < 2; ++i) {
        const double position = seconds(listener.heard.phrases[i].position);
        // Each position must fall in the silence after its phrase. For i = 0 the upper limit is
        // the start of the second phrase; for i = 1 there is no next phrase and the recording's
        // length takes its place.
        const double next = i + 1 < spoken.phrases.size() ? spoken.phrases[i + 1].start : spoken.duration;
        EXPECT_GT(position, spoken.phrases[i].end) << i;
        EXPECT_LT(position, next) << i;
        EXPECT_EQ(listener.heard.phrases[i].position % 2, 0) << "whole 16-bit samples";
    }
}

// Three phrases are spoken but the first one's handler disables the context. The other two must
// not be delivered, even if already recognised and waiting, while the end of the stream must still
// arrive or waitForEnd would time out.
TEST(SpInProcRecoContext, DisablingStopsTheHearingDropsWhatWaitsAndStillEndsTheStream)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    const auto spoken = testing_support::makeSpokenRecording(
        dir / "three.wav", { "go forward two meters", "stop left two seconds", "stop" });
    SpeechModel::setConfiguration(grammarConfig(dir));

    Recognition recognition;
    Listener listener(recognition.context);
    listener.onPhrase = [&] { recognition.context.setState(SpeechRecoContextState::SRCS_Disabled); };
    recognition.start(spoken.file);
    ASSERT_TRUE(listener.waitForEnd());

    EXPECT_EQ(listener.heard.phrases.size(), 1u);
    EXPECT_TRUE(listener.heard.ended);
    // Hearing may stop anywhere in the file, so only an upper limit can be checked: a recording of
    // 4 seconds allows at most 128000 bytes.
    EXPECT_LE(listener.heard.endPosition, static_cast<std::int64_t>(spoken.duration * 32000));
}

// Takes the steps of Recognition::start in another order: the grammar is activated while the
// context is not yet enabled, so enabling has to start the hearing instead.
TEST(SpInProcRecoContext, RecognitionWaitsForTheContextToBeEnabled)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    const auto spoken = testing_support::makeSpokenRecording(dir / "one.wav", { "stop" });
    SpeechModel::setConfiguration(grammarConfig(dir));

    SpInProcRecoContext context;
    Listener listener(context);
    SpFileStream stream;
    stream.open(spoken.file);
    context.setAudioInputStream(stream);
    auto grammar = context.createGrammar(0);
    grammar->dictationLoad("", SpeechLoadOption::SLOStatic);
    grammar->dictationSetState(SpeechGrammarState::SGDSActive);
    EXPECT_FALSE(context.isRecognizing());
    context.setState(SpeechRecoContextState::SRCS_Enabled);
    EXPECT_TRUE(context.isRecognizing());
    ASSERT_TRUE(listener.waitForEnd());
    ASSERT_EQ(listener.heard.phrases.size(), 1u);
    EXPECT_EQ(listener.heard.phrases[0].text, "stop");
}

TEST(SpInProcRecoContext, AFileThatBreaksOffEndsTheStreamWithItsFailure)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    const auto spoken
        = testing_support::makeSpokenRecording(dir / "one.wav", { "go forward two meters" }, 3.0);
    const fs::path wma = dir / "one.wma";
    const auto encoded = testing_support::runProgram({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
        spoken.file.string(), "-c:a", "wmav2", "-b:a", "32k", wma.string() });
    // Without this a failed encoding would leave no proper file, and the test would meet a failure
    // that has nothing to do with the cut.
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    SpeechModel::setConfiguration(grammarConfig(dir));

    Recognition recognition;
    Listener listener(recognition.context);
    recognition.start(wma);
    // Cut off while it waits to be heard, as a copy that another program still writes.
    recognition.context.setState(SpeechRecoContextState::SRCS_Disabled);
    ASSERT_TRUE(listener.waitForEnd());
    // A second listener, since the first has already seen an end and its waitForEnd would return
    // at once.
    Listener cut(recognition.context);
    recognition.stream.open(wma);
    recognition.context.setAudioInputStream(recognition.stream);
    // Halved only after the stream was opened and handed over whole, and while the context is
    // disabled, so the loss shows up during the hearing and not at opening. Enabling the context
    // below then starts it.
    fs::resize_file(wma, fs::file_size(wma) / 2);
    recognition.grammar->dictationSetState(SpeechGrammarState::SGDSActive);
    recognition.context.setState(SpeechRecoContextState::SRCS_Enabled);
    ASSERT_TRUE(cut.waitForEnd());
    EXPECT_NE(cut.heard.failure, "");
    EXPECT_LT(seconds(cut.heard.endPosition), spoken.duration);
}

// Compares the pointers themselves: an equal configuration must give the very same object. The
// first model is held throughout, so the second cannot turn up at its address by chance.
TEST(SpeechModel, LoadsOnceForAConfigurationAndAgainForAnother)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    // Made once and reused, because another call to grammarConfig would write a new file and so
    // give a different configuration.
    const RecognizerConfig commands = grammarConfig(dir);
    const auto first = SpeechModel::load(commands);
    EXPECT_EQ(SpeechModel::load(commands), first);

    RecognizerConfig other = commands;
    other.grammarFile = testing_support::writeGrammar(
        dir / "stop.gram", "#JSGF V1.0;\ngrammar stop;\npublic <s> = stop;\n");
    const auto second = SpeechModel::load(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->config(), other);
}

// Each case spoils one part of the configuration and names a piece of text that the error must
// contain, so that a load failing for another reason does not pass.
TEST(SpeechModel, AModelThatDoesNotLoadSaysWhy)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    struct Case {
        const char* name;
        RecognizerConfig config;
        const char* says;
    };
    RecognizerConfig missingFolder;
    missingFolder.modelFolder = dir / "no-model";
    RecognizerConfig missingGrammar;
    missingGrammar.grammarFile = dir / "none.gram";
    const Case cases[] = {
        { "missing model folder", missingFolder, "acoustic model" },
        { "missing grammar", missingGrammar, "grammar" },
        { "grammar that does not parse",
            grammarConfig(dir, "#JSGF V1.0;\ngrammar broken;\npublic <a> = (go | ;\n"), "syntax error" },
        { "word the dictionary lacks",
            grammarConfig(dir, "#JSGF V1.0;\ngrammar odd;\npublic <a> = go | zzqxw;\n"), "zzqxw" },
    };
    for (const Case& c : cases) {
        try {
            SpeechModel::load(c.config);
            // Reached only when the load did not throw. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const SpeechError& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.says), std::string::npos) << c.name << ": " << ex.what();
        }
    }
}

TEST(SpInProcRecoContext, RefusesInputItCannotHear)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("speech");
    SpInProcRecoContext context;
    SpFileStream stream;
    EXPECT_THROW(context.setAudioInputStream(stream), SpeechError) << "not open";
    EXPECT_THROW(stream.open(dir / "missing.wav"), SpeechError);
    EXPECT_THROW(stream.open(dir), SpeechError) << "a folder";

    // A readable file with a sound file's name but plain text inside: opening it succeeds, and the
    // refusal comes when the context is asked to take it as input.
    stream.open(testing_support::writeGrammar(dir / "notes.wav", "these are not sounds"));
    EXPECT_THROW(context.setAudioInputStream(stream), SpeechError);

    auto grammar = context.createGrammar(0);
    EXPECT_THROW(grammar->dictationSetState(SpeechGrammarState::SGDSActive), SpeechError) << "not loaded";
    // The topic is checked before any model is loaded, so this test needs no configuration of its
    // own.
    EXPECT_THROW(grammar->dictationLoad("medical", SpeechLoadOption::SLOStatic), SpeechError);
}
