#include "sounds/tests/RecorderClientFixture.h"

#include "common/AppProps.h"
#include "sounds/RecordingOptions.h"
#include "testing/TestEnvironment.h"

#include <future>
#include <thread>

using namespace tellora;
using testing_support::FakeCall;

namespace {

struct Expected {
    std::string method;
    std::vector<std::string> args;
};

class PrepareRecordLauncherTest : public RecorderClientTest {
protected:
    QString pathIn(const QString& name) const
    {
        static const QString dir
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("takes").string());
        return dir + "/" + name;
    }

    // The preparation's calls, after the component has been created.
    std::vector<FakeCall> preparationCalls() const
    {
        std::vector<FakeCall> calls = fake->calls();
        calls.erase(calls.begin()); // put_DubbFactor(1) of the constructor
        return calls;
    }

    static void expectCalls(const std::vector<FakeCall>& calls, const std::vector<Expected>& expected)
    {
        ASSERT_EQ(calls.size(), expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].method, expected[i].method);
            EXPECT_EQ(calls[i].args, expected[i].args) << calls[i].method;
            EXPECT_NE(calls[i].thread, std::this_thread::get_id())
                << calls[i].method << " on the main thread";
        }
    }
};

} // namespace

TEST_F(PrepareRecordLauncherTest, CallsPerModeAndAppend)
{
    struct Case {
        const char* target;
        int mode;
        bool append;
        int optionBits; // denoise 1, gain 2
        bool wantUnmodifiedFile;
        const char* original; // the unprocessed copy's name, "" for none
    };
    const Case cases[] = {
        { "take.wav", rmWav, false, 1, true, "take.trans.wav" },
        { "take.WAV", rmWav, true, 2, true, "take.trans.wav" },
        { "take.wav", rmWav, false, 3, false, "" },
        { "take.wma", rmWma, false, 0, true, "" },
        { "take.wma", rmWmaDubbing, true, 1, true, "" },
        // A WAV-mode target that is no .wav file has no companion: recorded without the copy.
        { "take.raw", rmWav, false, 0, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " mode " + std::to_string(c.mode) + (c.append ? " append" : ""));
        AppProps::setRecordingMode(c.mode);
        AppProps::setRecordingOptions(c.optionBits);
        const RecordingOptions options({}, c.wantUnmodifiedFile);
        fake->clearCalls();
        states.clear();
        const QString target = pathIn(c.target);

        client->prepareToRecord(FileInfo::create(target), options, c.append);
        ASSERT_TRUE(processEventsUntil([&] { return !states.empty() && states.back() == rsPaused; }));

        std::vector<Expected> expected;
        expected.push_back(
            { "setWavFileOriginal", { *c.original ? pathIn(c.original).toStdString() : std::string() } });
        if (c.append)
            expected.push_back({ "setAppend", { "1" } });
        expected.push_back({ "setPreprocessorOptions",
            { std::to_string(c.optionBits & 1), std::to_string((c.optionBits >> 1) & 1), "20000" } });
        expected.push_back({ "prepareToRecord", { target.toStdString(), std::to_string(c.mode) } });
        expectCalls(fake->calls(), expected);
        // The states of the preparation come from its thread, through the messenger.
        EXPECT_EQ(states, (std::vector<TRecorderState> { rsInitializing, rsPaused }));
        EXPECT_EQ(stateSenders.back(), TFoMessenger::getInstance());
        // Back to idle for the next case.
        client->stop();
        fake->clearCalls();
    }
}

TEST_F(PrepareRecordLauncherTest, FirstFailureIsPostedAndEndsThePreparation)
{
    const char* steps[] = { "setWavFileOriginal", "setAppend", "setPreprocessorOptions", "prepareToRecord" };
    for (std::size_t failing = 0; failing < std::size(steps); ++failing) {
        SCOPED_TRACE(steps[failing]);
        // Each case with a client and component of its own.
        client.reset();
        fake = nullptr;
        client = std::make_unique<TCoVoiceRecorder>();
        ASSERT_EQ(client->DefaultInterface()->QueryInterface(
                      testing_support::IFakeVoiceRecorder::iid, fake.putVoid()),
            S_OK);
        errors.clear();
        fake->setResult(steps[failing], static_cast<HRESULT>(0xE7FB0110u));

        client->prepareToRecord(FileInfo::create(pathIn("fail.wav")), RecordingOptions(), true);
        ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));

        std::vector<std::string> methods;
        for (const FakeCall& call : preparationCalls())
            methods.push_back(call.method);
        EXPECT_EQ(methods, std::vector<std::string>(steps, steps + failing + 1));
        drainMessenger();
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].endsWith("($E7FB0110)"));
    }
}

TEST_F(PrepareRecordLauncherTest, MainThreadCallsWaitWhileThePreparationCallsTheComponent)
{
    fake->holdNextCall("prepareToRecord");
    client->prepareToRecord(FileInfo::create(pathIn("held.wav")), RecordingOptions(), false);
    ASSERT_TRUE(fake->waitUntilHeld(Seconds(5)));

    std::thread caller([&] { client->getMaxAmplitude(); });
    // Without the client's lock the second call would be inside the component at once; give it
    // the chance, then let the preparation go on.
    processEventsUntil([&] { return fake->callsInProgress() > 1; }, 300);
    fake->releaseHeld();
    caller.join();

    EXPECT_EQ(fake->maxConcurrentThreads(), 1);
    const auto calls = fake->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().method, "getMaxAmplitude");
}

TEST_F(PrepareRecordLauncherTest, DestroyingTheClientWaitsForThePreparation)
{
    // Held in the middle of the preparation, with a step still to come.
    fake->holdNextCall("setPreprocessorOptions");
    client->prepareToRecord(FileInfo::create(pathIn("late.wav")), RecordingOptions(), false);
    ASSERT_TRUE(fake->waitUntilHeld(Seconds(5)));

    // The releaser lets the preparation go once the client has had the chance to let the
    // component go under it; it notes whether that happened.
    std::promise<void> destroying;
    bool disconnectedWhileHeld = false;
    std::thread releaser([&, started = destroying.get_future()]() mutable {
        started.wait();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // Asked every millisecond, sleeping between: the client's thread gets the processor.
        while (fake->sinkCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        disconnectedWhileHeld = fake->sinkCount() == 0;
        fake->releaseHeld();
    });
    destroying.set_value();
    client.reset();
    releaser.join();

    EXPECT_FALSE(disconnectedWhileHeld) << "the client let the component go during the preparation";
    EXPECT_EQ(fake->callsOf("prepareToRecord").size(), 1u) << "the client went before its preparation ended";
    EXPECT_EQ(fake->callsInProgress(), 0);
    EXPECT_EQ(fake->sinkCount(), 0u);
}
