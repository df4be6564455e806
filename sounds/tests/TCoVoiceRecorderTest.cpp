#include "sounds/tests/RecorderClientFixture.h"

#include "sounds/EOleSysError.h"
#include "testing/TestEnvironment.h"

#include <QUuid>
#include <algorithm>

using namespace tellora;
using testing_support::FakeCall;

namespace {

const QString kSkinPage = QStringLiteral("https://www.tellora.example/showskin.php?skinid=");

IFileInfoPtr scratchFile(const QString& name)
{
    static const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("client").string());
    return FileInfo::create(dir + "/" + name);
}

} // namespace

TEST(TCoVoiceRecorderCreation, UnregisteredComponentMakesTheConstructorThrow)
{
    platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
    try {
        TCoVoiceRecorder client;
        FAIL() << "created without a registered component";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
    }
    // The messenger is made before the component is asked for.
    EXPECT_TRUE(TFoMessenger::exists());
}

TEST_F(RecorderClientTest, CreatingConnectsTheComponentAndDestroyingReleasesIt)
{
    EXPECT_EQ(fake->sinkCount(), 1u);
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "put_DubbFactor");
    EXPECT_EQ(calls[0].args, std::vector<std::string> { "1" });

    client.reset();
    EXPECT_EQ(fake->sinkCount(), 0u);
}

TEST_F(RecorderClientTest, FailedResultsArePostedAndReachOnAudioErrorThroughTheEventLoop)
{
    struct Case {
        std::uint32_t hr;
        const char* cause; // nullptr: success, nothing reported
    };
    const Case cases[] = {
        { 0, nullptr },
        { 1, nullptr }, // S_FALSE is a success
        { 0x80004005, "Error: $80004005" },
        { 0xE7FB0126, "Error: LAME Mp3 encoder not found ($E7FB0126)" },
        { 0xE7FB0093, "unknown error:  ($E7FB0093)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hr);
        errors.clear();
        fake->setResult("pause", static_cast<HRESULT>(c.hr));
        EXPECT_EQ(client->pause(), static_cast<HRESULT>(c.hr)) << "pause answers the component's result";
        EXPECT_TRUE(errors.empty()) << "reported before the event loop ran";
        drainMessenger();
        if (c.cause) {
            EXPECT_EQ(errors, std::vector<QString> { c.cause });
            EXPECT_EQ(errorSenders.back(), TFoMessenger::getInstance());
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(RecorderClientTest, ProfileAndCaptureDeviceResultsAreReturnedUnchecked)
{
    fake->setResult("put_Profile", E_FAIL);
    fake->setResult("put_CaptureDevice", static_cast<HRESULT>(0xE7FB0050u));
    EXPECT_EQ(client->SetProfile(scratchFile("speech.prx")), E_FAIL);
    EXPECT_EQ(client->SetCaptureDevice("Test Microphone"), static_cast<HRESULT>(0xE7FB0050u));
    EXPECT_EQ(argsOfLast("put_CaptureDevice"), std::vector<std::string> { "Test Microphone" });
    drainMessenger();
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecorderClientTest, ComponentErrorOnItsOwnThreadArrivesOnlyThroughTheEventLoop)
{
    fake->raiseAudioError(static_cast<HRESULT>(0xE7FB0126u));
    ASSERT_TRUE(fake->waitForEvents(Seconds(5)));
    EXPECT_TRUE(errors.empty()) << "the handler ran on the component's thread";

    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].endsWith("($E7FB0126)")) << errors[0].toStdString();
    EXPECT_EQ(errors[0], TFoMessenger::recorderErrorText(static_cast<HRESULT>(0xE7FB0126u)));
}

TEST_F(RecorderClientTest, StateEventsOnTheMainThreadRunInsideTheCallOthersArePosted)
{
    // resume raises rsRecording on the calling thread, inside the call.
    EXPECT_EQ(client->resume(), S_OK);
    EXPECT_EQ(states, std::vector<TRecorderState> { rsRecording });
    EXPECT_EQ(stateSenders.back(), client.get());

    // The end of a WMA conversion is raised on the converter's thread: it waits for the loop.
    client->wav2wma(scratchFile("in.wav"), scratchFile("out.wma"));
    ASSERT_TRUE(fake->waitForEvents(Seconds(5)));
    EXPECT_EQ(states.size(), 1u);
    ASSERT_TRUE(processEventsUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states.back(), rsIdle);
    EXPECT_EQ(stateSenders.back(), TFoMessenger::getInstance());
}

TEST_F(RecorderClientTest, LevelsAndPlaybackEndsArePosted)
{
    std::vector<double> levels;
    std::vector<std::string> ends;
    client->setOnVolumeLevel([&](QObject*, double value) { levels.push_back(value); });
    client->setOnPlaybackCompletedHandler([&](QObject*) { ends.push_back("main"); });
    client->setOnClipPlaybackCompletedHandler([&](QObject*) { ends.push_back("clip"); });
    EXPECT_TRUE(client->getOnPlaybackCompletedHandler());

    fake->raiseVolumeChanged(1234.9);
    fake->raiseVolumeChanged(-0.5);
    fake->raisePlaybackCompleted(false);
    fake->raisePlaybackCompleted(true);
    drainMessenger();
    EXPECT_EQ(levels, (std::vector<double> { 1234.0, 0.0 }));
    // The two players end on threads of their own, so either may come first.
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::string> { "clip", "main" }));
}

TEST_F(RecorderClientTest, WithoutTheMessengerEventsAndFailuresAreDropped)
{
    delete TFoMessenger::getInstance();
    EXPECT_FALSE(client->OnStateChanged()) << "handlers read empty without the messenger";
    client->setOnStateChanged([&](QObject*, TRecorderState) { ADD_FAILURE() << "state delivered"; });
    fake->setResult("stop", E_FAIL);
    EXPECT_EQ(client->stop(), E_FAIL);
    client->resume();
    fake->raiseAudioError(E_FAIL);
    ASSERT_TRUE(fake->waitForEvents(Seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(RecorderClientTest, ArgumentsAndAnswersAreConvertedAtTheInterface)
{
    client->startPlayback(-1);
    EXPECT_EQ(argsOfLast("startPlayback"), std::vector<std::string> { "0" });
    client->startPlayback(25000000);
    EXPECT_EQ(argsOfLast("startPlayback"), std::vector<std::string> { "25000000" });

    fake->setPositionMs(1500);
    EXPECT_EQ(client->getPosition(), 0.0) << "an idle component has no position";
    client->resume();
    EXPECT_EQ(client->getPosition(), 1.5);

    client->setPreprocessorOptions(true, false);
    EXPECT_EQ(argsOfLast("setPreprocessorOptions"), (std::vector<std::string> { "1", "0", "20000" }));

    client->SetDubbSource(nullptr);
    EXPECT_EQ(argsOfLast("put_DubbSource"), std::vector<std::string> { "" });
    EXPECT_EQ(client->GetDubbSource(), nullptr);
    const IFileInfoPtr music = scratchFile("music.wav");
    client->SetDubbSource(music);
    ASSERT_NE(client->GetDubbSource(), nullptr);
    EXPECT_EQ(client->GetDubbSource()->FullName(), music->FullName());

    client->addSegment(10, 20);
    std::int64_t start = -1, stop = -1;
    client->getSegment(0, start, stop);
    EXPECT_EQ(client->getSegmentCount(), 1);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(stop, 20);

    EXPECT_FALSE(client->canChangePlaybackRate());
    EXPECT_EQ(client->getPlaybackRate(), 1.0);
    drainMessenger();
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecorderClientTest, SoundsArePassedAsTheFileEachOperationNeeds)
{
    const IFileInfoPtr stored = scratchFile("note.wma");
    const IFileInfoPtr working = scratchFile("note.wav");
    const auto withWav = makeSound(stored, working);
    const auto withoutWav = makeSound(stored, nullptr);
    const std::string storedPath = stored->FullName().toStdString();
    const std::string workingPath = working->FullName().toStdString();

    client->initPlayback(withWav, -800, true);
    EXPECT_EQ(argsOfLast("initPlayback"), (std::vector<std::string> { workingPath, "1" }));
    client->initPlayback(withoutWav, -800, false);
    EXPECT_EQ(argsOfLast("initPlayback"), (std::vector<std::string> { storedPath, "0" }));
    // The clip player always plays the stored file.
    client->clipInitPlayback(withWav, -800, true);
    EXPECT_EQ(argsOfLast("clipInitPlayback"), (std::vector<std::string> { storedPath, "1" }));

    client->switchRecorderMode(working, rmWav);
    EXPECT_EQ(argsOfLast("switchRecorderMode"), (std::vector<std::string> { workingPath, "0" }));
    client->switchRecorderMode(stored, rmWmaDubbing);
    EXPECT_EQ(argsOfLast("switchRecorderMode"), (std::vector<std::string> { storedPath, "1" }));
}

TEST_F(RecorderClientTest, TagsRoundTripWithSkinAddressesAndTheTranscriptLimit)
{
    const IFileInfoPtr mp3 = scratchFile("note.mp3");
    const QUuid skin("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");

    client->writeMp3Tags(mp3, "Ann", "Hello", "text", QUuid());
    EXPECT_EQ(argsOfLast("writeMp3Tags")[4], "") << "no skin, no address";
    client->writeMp3Tags(mp3, "Ann", "Hello", "text", skin);
    EXPECT_EQ(
        argsOfLast("writeMp3Tags")[4], (kSkinPage + "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}").toStdString());

    QString author, title, transcript;
    QUuid skinId;
    double seconds = -1;
    ASSERT_TRUE(client->readMp3Tags(mp3, author, title, transcript, skinId, seconds));
    EXPECT_EQ(
        std::make_tuple(author, title, transcript, skinId), std::make_tuple("Ann", "Hello", "text", skin));

    // Addresses the client cannot take a skin from give the null identifier.
    struct Case {
        std::u16string url;
        QUuid expected;
    };
    const Case cases[] = {
        { u"https://www.tellora.example/showskin.php?skinid={0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", skin },
        { u"https://www.tellora.example/showskin.php?skinid={not-a-guid}", QUuid() },
        { u"https://www.tellora.example/showskin.php?skinid=", QUuid() },
        { u"https://elsewhere.example/x?skinid={0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", QUuid() },
    };
    for (const Case& c : cases) {
        fake->setMp3Tags(u"", u"", u"", c.url, 25000000);
        ASSERT_TRUE(
            client->readMp3Tags(scratchFile("other.mp3"), author, title, transcript, skinId, seconds));
        EXPECT_EQ(skinId, c.expected) << QString::fromStdU16String(c.url).toStdString();
        EXPECT_EQ(seconds, 2.5);
    }

    // WMA: a long transcript is cut, and everything comes back.
    const IFileInfoPtr wma = scratchFile("note.wma");
    client->writeWmaTags(wma, "Ann", "Hello", QString(40000, 'x'), skin, true);
    EXPECT_EQ(argsOfLast("writeWmaTags")[3].size(), 32700u);
    std::int64_t duration = -1;
    QUuid guid;
    bool isPrivate = false;
    ASSERT_TRUE(client->readWmaTags(wma, author, title, transcript, duration, guid, isPrivate));
    EXPECT_EQ(std::make_tuple(author, title, transcript.size(), guid, isPrivate),
        std::make_tuple(QString("Ann"), QString("Hello"), qsizetype(32700), skin, true));
    drainMessenger();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RecorderClientTest, UnreadableWmaHeaderIsAFailureWithoutPlaceholderTags)
{
    fake->setWmaTags(u"Ann", u"Hello", u"kept", 123, {}, true);
    fake->setResult("readWmaTags", static_cast<HRESULT>(0xE7FB0128u));
    QString author = "old", title = "old", transcript = "old";
    std::int64_t duration = 7;
    QUuid guid = QUuid::createUuid();
    bool isPrivate = true;
    EXPECT_FALSE(
        client->readWmaTags(scratchFile("broken.wma"), author, title, transcript, duration, guid, isPrivate));
    EXPECT_EQ(std::make_tuple(author, title, transcript, duration, guid, isPrivate),
        std::make_tuple(QString(), QString(), QString(), std::int64_t(0), QUuid(), false));

    // Reported as an unreadable header, not as a recorder error.
    drainMessenger();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith("Error reading audio file header")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].endsWith("Error reading audio file ($E7FB0128)")) << reports[0].toStdString();
}

TEST_F(RecorderClientTest, LamePathSetFollowsWhatTheComponentWasTold)
{
    EXPECT_FALSE(client->LamePathSet());
    fake->setResult("put_Lame", E_FAIL);
    client->SetLame(scratchFile("libmp3lame.so.0"));
    EXPECT_TRUE(client->LamePathSet()) << "set whatever the component answered";
    client->SetLame(nullptr);
    EXPECT_FALSE(client->LamePathSet());
    EXPECT_EQ(argsOfLast("put_Lame"), std::vector<std::string> { "" });
    drainMessenger();
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(RecorderClientTest, DubbResetOnlyWhileNoRecordingRuns)
{
    client->resume(); // rsRecording
    fake->clearCalls();
    client->dubbReset();
    for (const FakeCall& call : fake->calls())
        EXPECT_EQ(call.method, "getState");

    client->pause(); // rsPaused
    fake->clearCalls();
    client->dubbReset();
    std::vector<std::string> methods;
    for (const FakeCall& call : fake->calls())
        methods.push_back(call.method);
    EXPECT_EQ(
        methods, (std::vector<std::string> { "getState", "put_DubbFactor", "put_DubbSource", "put_Loop" }));
    EXPECT_EQ(argsOfLast("put_DubbFactor"), std::vector<std::string> { "1" });
    EXPECT_EQ(argsOfLast("put_Loop"), std::vector<std::string> { "0" });
}
