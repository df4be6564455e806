/*
 * Drives the recorder through its COM interface over a fake graph and a fake device list, and
 * checks results, state and the events a client's sink receives. The fixture's create() makes a
 * recorder and keeps pointers to the graph and error callback behind it. A test then sets failures
 * on the fake graph, calls the recorder, and compares what the sink and the graph have collected.
 * Reports from the graph or a converter are imitated by calling the recorder object's callbacks
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "recorder/component/tests/FakeRecordingGraph.h"
#include "testing/recorder/InProcessRecorderTest.h"

using namespace zavrec;
using platform::com::ComBstr;
using platform::com::ComPtr;
using recorder_tests::FakeDevices;
using recorder_tests::FakeGraph;

namespace {

const std::vector<CaptureDevice> kOneMicrophone { { "Built-in Microphone", "alsa_input.builtin" } };

class VoiceRecorderTest : public testing_support::InProcessRecorderTest {
protected:
    // Tests that loop over cases call this again for a new recorder. The fake graph is new as
    // well, so results and flags set on the earlier one are gone and must be set after this call.
    void create(std::vector<CaptureDevice> devices = kOneMicrophone)
    {
        KVoiceRecorder::Dependencies dependencies;
        // Shared with the recorder, so a test can still ask how often the devices were listed.
        fDevices = std::make_shared<FakeDevices>(std::move(devices));
        dependencies.devices = fDevices;
        // Runs while the recorder is being created, which is why tests can use fGraph right after
        // create(). The recorder becomes the graph's owner; the fixture keeps plain pointers only.
        dependencies.makeGraph = [this](IGraphErrorCallback& errors) {
            auto graph = std::make_unique<FakeGraph>();
            fGraph = graph.get();
            fErrors = &errors;
            return graph;
        };
        ASSERT_NO_FATAL_FAILURE(createRecorder(std::move(dependencies)));
    }

    void SetUp() override { create(); }

    KVoiceRecorder& object() { return recorderObject(); }

    std::string captureDevice()
    {
        ComBstr name;
        // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and so need
        // a void function.
        EXPECT_EQ(fRecorder->get_CaptureDevice(name.out()), S_OK);
        return name.toUtf8();
    }

    // The target is just a name here: the fake graph opens no files, so /rec need not exist.
    HRESULT prepare(std::int32_t mode, const char* target = "/rec/message.wav")
    {
        return fRecorder->prepareToRecord(ComBstr(target).get(), mode);
    }

    std::shared_ptr<FakeDevices> fDevices;
    // Not owned. It dangles as soon as the recorder that holds the graph is released or replaced.
    FakeGraph* fGraph = nullptr;
    // What the recorder gave its graph to report errors to. Valid as long as that recorder lives.
    IGraphErrorCallback* fErrors = nullptr;
};

// The mode decides the state after stop: a WAV recording rests in rsWavWritten, where the client
// may convert it, and the other modes go straight to rsIdle. The bare 7 ends like the WMA modes
// and reaches the graph unchanged.
TEST_F(VoiceRecorderTest, ARecordingWalksThroughTheStatesAndEndsByMode)
{
    struct Case {
        std::int32_t mode;
        TRecorderState afterStop;
    };
    for (const Case& c : { Case { rmWav, rsWavWritten }, Case { rmWmaDubbing, rsIdle },
             Case { rmWma, rsIdle }, Case { 7, rsIdle } }) {
        SCOPED_TRACE(c.mode);
        // The full list of states is compared below, so each case needs a recorder with no earlier
        // events.
        create();
        EXPECT_EQ(state(), rsIdle);
        ASSERT_EQ(prepare(c.mode), S_OK);
        EXPECT_EQ(fRecorder->resume(), S_OK);
        EXPECT_EQ(fRecorder->pause(), S_OK);
        EXPECT_EQ(fRecorder->resume(), S_OK);
        EXPECT_EQ(fRecorder->stop(), S_OK);
        EXPECT_EQ(state(), c.afterStop);
        // Seven states from five calls: prepareToRecord tells rsInitializing and rsPaused, the
        // resume, pause and resume tell one each, and stop tells rsStopping and then the end
        // state.
        EXPECT_EQ(fSink->states(),
            (std::vector<std::int64_t> {
                rsInitializing, rsPaused, rsRecording, rsPaused, rsRecording, rsStopping, c.afterStop }));
        // Pausing and resuming reuse the graph that prepareToRecord built; a second build would
        // start the target over.
        ASSERT_EQ(fGraph->builds.size(), 1u);
        EXPECT_EQ(fGraph->builds[0].mode, c.mode);
    }
}

// A call that asks for what the graph is already doing succeeds without an event. The repeated
// stop is special: it leaves the graph stopped but has the files closed.
TEST_F(VoiceRecorderTest, CallsThatFindTheGraphThereAlreadyChangeNothing)
{
    ASSERT_EQ(prepare(rmWav), S_OK);
    fSink->clear();
    EXPECT_EQ(fRecorder->pause(), S_OK); // already paused
    ASSERT_EQ(fRecorder->resume(), S_OK);
    EXPECT_EQ(fRecorder->resume(), S_OK); // already running
    ASSERT_EQ(fRecorder->stop(), S_OK);
    // Drops the events of the real stop, so that the check below sees those of the repeated one
    // alone.
    fSink->clear();
    EXPECT_EQ(fRecorder->stop(), S_OK); // already stopped: the WAV writer closes its files
    EXPECT_EQ(fGraph->closeFilesCalls, 1);
    EXPECT_TRUE(fSink->events().empty());
    EXPECT_EQ(state(), rsWavWritten);
}

// Two answers could be mixed up here, the sink's E_FAIL and the graph's own. The client must get
// the graph's, S_FALSE from resume included, and a failing sink must not cut a state change short.
TEST_F(VoiceRecorderTest, PauseResumeAndStopAnswerWithTheGraphsResultNotTheSinks)
{
    fSink->setResult(E_FAIL); // a client whose event handler fails
    ASSERT_EQ(prepare(rmWma), S_OK);
    fGraph->runResult = S_FALSE; // still changing state
    EXPECT_EQ(fRecorder->resume(), S_FALSE);
    EXPECT_EQ(state(), rsRecording);
    EXPECT_EQ(fRecorder->stop(), S_OK);
    EXPECT_EQ(fGraph->stops, 1) << "a failing sink must not keep the graph running";
    EXPECT_EQ(state(), rsIdle);
}

// A refused resume leaves rsPaused and tells nothing about recording. A refused stop differs:
// rsStopping has been told and stays, with no end state after it. The graph's code comes back
// unchanged in both cases.
TEST_F(VoiceRecorderTest, AGraphFailureIsReturnedAndLeavesTheStateAsItWas)
{
    const HRESULT kGraphFailure = static_cast<HRESULT>(0x80040227u);
    ASSERT_EQ(prepare(rmWav), S_OK);
    fSink->clear();
    fGraph->runResult = kGraphFailure;
    EXPECT_EQ(fRecorder->resume(), kGraphFailure);
    EXPECT_EQ(state(), rsPaused);
    // The graph has to run before stop can be refused: asked to stop while already stopped, the
    // recorder would take the path for a repeated stop.
    fGraph->runResult = S_OK;
    ASSERT_EQ(fRecorder->resume(), S_OK);
    fGraph->stopResult = kGraphFailure;
    fSink->clear();
    EXPECT_EQ(fRecorder->stop(), kGraphFailure);
    EXPECT_EQ(state(), rsStopping);
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsStopping }));
}

// Walks through the steps of prepareToRecord in order: find a device, take its moniker, build the
// graph, pause it. Each has its own code. Whichever fails, the recorder stays in rsInitializing
// and rsPaused is not told.
TEST_F(VoiceRecorderTest, PrepareToRecordFailsAtTheStepThatFailed)
{
    struct Case {
        const char* name;
        std::vector<CaptureDevice> devices;
        const char* deviceChoice; // null: keep the default
        HRESULT buildResult;
        HRESULT pauseResult;
        HRESULT expected;
        bool graphCleared;
    };
    // Without a usable device the failure comes before the graph is touched, so nothing is
    // cleared. From the moniker on, a failure clears the graph. The pause's E_FAIL is replaced by
    // ZAVREC_E_PAUSE, while a build failure is passed on as it is.
    const Case cases[] = {
        { "no devices", {}, nullptr, S_OK, S_OK, ZAVREC_E_NO_CAPTURE_DEVICE, false },
        { "device NONE", kOneMicrophone, "NONE", S_OK, S_OK, ZAVREC_E_NO_CAPTURE_DEVICE, false },
        { "no moniker", { { "Broken", "" } }, nullptr, S_OK, S_OK, ZAVREC_E_NO_DEVICE_MONIKER, true },
        { "build step", kOneMicrophone, nullptr, ZAVREC_E_ADD_VOLUME_METER, S_OK, ZAVREC_E_ADD_VOLUME_METER,
            true },
        { "final pause", kOneMicrophone, nullptr, S_OK, E_FAIL, ZAVREC_E_PAUSE, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(c.devices);
        if (c.deviceChoice) {
            ASSERT_EQ(fRecorder->put_CaptureDevice(ComBstr(c.deviceChoice).get()), S_OK);
        }
        // Set after create(), which has just put a new fake graph in place.
        fGraph->buildResult = c.buildResult;
        fGraph->pauseResult = c.pauseResult;
        // A baseline, so that clears made before prepareToRecord do not count.
        const int clearsBefore = fGraph->clears;
        EXPECT_EQ(prepare(rmWav), c.expected);
        EXPECT_EQ(state(), rsInitializing);
        EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsInitializing }));
        EXPECT_EQ(fGraph->clears > clearsBefore, c.graphCleared);
        // The target is stored only once the graph is built, just before the final pause.
        ComBstr target;
        ASSERT_EQ(fRecorder->get_targetFile(target.out()), S_OK);
        // Of the five cases only the final pause fails late enough to find the target stored; the
        // build step fails with it still empty.
        EXPECT_EQ(target.empty(), c.expected != ZAVREC_E_PAUSE);
    }
}

// The switch stops the running recording and prepares the next one in a single call. The client
// hears no rsWavWritten between the two, and the new recording waits in rsPaused until resume is
// called.
TEST_F(VoiceRecorderTest, AModeSwitchDuringARecordingStopsAndPreparesTheNewMode)
{
    ASSERT_EQ(prepare(rmWav, "/rec/first.wav"), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    fSink->clear();

    EXPECT_EQ(fRecorder->switchRecorderMode(ComBstr("/rec/second.wma").get(), rmWma), S_OK);

    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsStopping, rsInitializing, rsPaused }));
    EXPECT_EQ(state(), rsPaused);
    // Two builds on one fake graph: the recorder rebuilds the graph it has and does not make
    // another, which would show a single build here.
    ASSERT_EQ(fGraph->builds.size(), 2u);
    EXPECT_EQ(fGraph->builds[1].mode, rmWma);
    EXPECT_EQ(fGraph->builds[1].targetFile, u"/rec/second.wma");
    ComBstr target;
    ASSERT_EQ(fRecorder->get_targetFile(target.out()), S_OK);
    EXPECT_EQ(target.toUtf8(), "/rec/second.wma");

    // The current mode is a no-op.
    fSink->clear();
    EXPECT_EQ(fRecorder->switchRecorderMode(ComBstr("/rec/third.wma").get(), rmWma), S_OK);
    EXPECT_TRUE(fSink->events().empty());
    EXPECT_EQ(fGraph->builds.size(), 2u);
}

// A switch asked for in rsWavWritten is only remembered, since the client may still be converting.
// The converter's report then moves the state to rsIdle on its own thread but must leave the
// switch alone. The client's next resume carries it out, on the client's thread.
TEST_F(VoiceRecorderTest, AConverterThreadDoesNotRunAPendingModeSwitch)
{
    ASSERT_EQ(prepare(rmWav), S_OK);
    ASSERT_EQ(fRecorder->resume(), S_OK);
    ASSERT_EQ(fRecorder->stop(), S_OK); // rsWavWritten: the client now converts
    ASSERT_EQ(fRecorder->switchRecorderMode(ComBstr("/rec/next.wma").get(), rmWma), S_OK);
    fSink->clear();

    std::thread converter([&] { object().onWav2WmaCompleted(); });
    // The join must come before the checks: the fake graph has no lock, and this is what makes the
    // converter thread's work visible here.
    converter.join();

    // The one build is that of the first prepareToRecord.
    EXPECT_EQ(fGraph->builds.size(), 1u) << "the switch must not build a graph on the converter's thread";
    EXPECT_EQ(state(), rsIdle);
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle }));

    // It completes on the client's next state change.
    ASSERT_EQ(fRecorder->resume(), S_OK);
    ASSERT_EQ(fGraph->builds.size(), 2u);
    EXPECT_EQ(fGraph->builds[1].mode, rmWma);
    // The fake notes the thread of its latest build, which proves that the client's call, and not
    // the converter, ran the switch.
    EXPECT_EQ(fGraph->lastBuildThread, std::this_thread::get_id());
}

TEST_F(VoiceRecorderTest, ASinkMayCallTheRecorderFromInsideAnyEvent)
{
    // Events are raised outside the recorder's lock: a sink that reads the recorder while it
    // handles an event would otherwise wait for itself.
    std::vector<TRecorderState> seen;
    // Runs on the thread that raises the event, here the async one. The vector needs no lock
    // because the test reads it after the future is ready.
    fSink->setDuringEvent([&](DISPID dispId) {
        TRecorderState s;
        fRecorder->getState(&s);
        seen.push_back(s);
        ComBstr device;
        fRecorder->get_CaptureDevice(device.out());
    });
    // Done on another thread so that a recorder waiting for itself shows up as a timeout after
    // five seconds.
    auto done = std::async(std::launch::async, [&] {
        prepare(rmWav);
        object().onVolumeChanged(100.0);
        return fRecorder->close();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(done.get(), S_OK);
    // One entry per event: two from prepareToRecord, the level event read in rsPaused, and three
    // from close, which first ends the WAV recording. Each state event finds its own state already
    // set, so the state must be stored before the event is raised.
    EXPECT_EQ(seen,
        (std::vector<TRecorderState> {
            rsInitializing, rsPaused, rsPaused, rsStopping, rsWavWritten, rsIdle }));
}

// Once unadvised, the sink hears neither states, levels nor errors, and the recorder works on
// without a client. The cookie is spent: using it again gives CONNECT_E_NOCONNECTION.
TEST_F(VoiceRecorderTest, AnUnadvisedSinkReceivesNothing)
{
    ASSERT_EQ(fPoint->Unadvise(fCookie), S_OK);
    ASSERT_EQ(prepare(rmWav), S_OK);
    object().onVolumeChanged(10.0);
    object().onGraphError(E_FAIL, "lost device");
    EXPECT_TRUE(fSink->events().empty());
    EXPECT_EQ(fPoint->Unadvise(fCookie), CONNECT_E_NOCONNECTION);
}

// Both settings are used up by the next recording. Build 0 is WMA and uses up the append flag, so
// build 1 finds it off; build 2 gets the flag and the copy's path; build 3 has neither. A flag
// that lingered would append a later recording to a file meant to be replaced.
TEST_F(VoiceRecorderTest, AppendAndUnprocessedCopyServeOneWavRecordingOnly)
{
    ASSERT_EQ(fRecorder->setAppend(1), S_OK);
    ASSERT_EQ(prepare(rmWma), S_OK);
    ASSERT_EQ(prepare(rmWav), S_OK);
    EXPECT_FALSE(fGraph->builds[1].append) << "a WMA recording drops the append flag";

    ASSERT_EQ(fRecorder->setAppend(1), S_OK);
    ASSERT_EQ(fRecorder->setWavFileOriginal(ComBstr("/rec/raw.wav").get()), S_OK);
    ASSERT_EQ(prepare(rmWav), S_OK);
    EXPECT_TRUE(fGraph->builds[2].append);
    EXPECT_EQ(fGraph->builds[2].wavFileOriginal, u"/rec/raw.wav");
    ASSERT_EQ(prepare(rmWav), S_OK);
    EXPECT_FALSE(fGraph->builds[3].append);
    EXPECT_TRUE(fGraph->builds[3].wavFileOriginal.empty());
}

// Settings made before prepareToRecord are kept by the recorder and arrive together in the setup
// given to build. No device is chosen, so the moniker is that of the first one listed.
TEST_F(VoiceRecorderTest, SettingsReachTheNextGraph)
{
    ASSERT_EQ(fRecorder->put_Profile(ComBstr("/profiles/mixed speech.prx").get()), S_OK);
    ASSERT_EQ(fRecorder->put_DubbSource(ComBstr("/music/bed.wma").get()), S_OK);
    ASSERT_EQ(fRecorder->put_Loop(1), S_OK);
    ASSERT_EQ(fRecorder->put_Monitor(1), S_OK);
    ASSERT_EQ(fRecorder->put_DubbFactor(0.25), S_OK);
    ASSERT_EQ(fRecorder->setAudioBoost(1.5), S_OK);
    ASSERT_EQ(fRecorder->setPreprocessorOptions(1, 1, 12000), S_OK);
    ASSERT_EQ(prepare(rmWmaDubbing, "/rec/dub.wma"), S_OK);
    const RecordingSetup& setup = fGraph->builds.at(0);
    EXPECT_EQ(setup.profile, u"/profiles/mixed speech.prx");
    EXPECT_EQ(setup.dubbSource, u"/music/bed.wma");
    EXPECT_EQ(setup.deviceMoniker, "alsa_input.builtin");
    EXPECT_EQ(setup.targetFile, u"/rec/dub.wma");
    EXPECT_TRUE(setup.loop && setup.monitor && setup.denoise && setup.autoGain);
    EXPECT_EQ(setup.targetLevel, 12000);
    // Exact comparison is sound here: 0.25 and 1.5 have exact binary forms.
    EXPECT_EQ(setup.dubbFactor, 0.25);
    EXPECT_EQ(setup.audioBoost, 1.5);
}

TEST_F(VoiceRecorderTest, DubbSourceIsHandedOnOnlyBetweenPauses)
{
    // Stored in every state; the dub player takes it only while paused or stopping.
    fGraph->dubbSourceResult = E_INVALIDARG;
    // The fake refuses every source, so E_INVALIDARG marks a call that reached the graph. Idle
    // answers S_OK and recording S_FALSE, both without asking it.
    EXPECT_EQ(fRecorder->put_DubbSource(ComBstr("/a.wma").get()), S_OK); // idle
    ASSERT_EQ(prepare(rmWmaDubbing), S_OK);
    EXPECT_EQ(fRecorder->put_DubbSource(ComBstr("/b.wma").get()), E_INVALIDARG); // paused
    ASSERT_EQ(fRecorder->resume(), S_OK);
    EXPECT_EQ(fRecorder->put_DubbSource(ComBstr("/c.wma").get()), S_FALSE); // recording
    ComBstr path;
    ASSERT_EQ(fRecorder->get_DubbSource(path.out()), S_OK);
    // The path given while recording reads back although the graph was not asked, so S_FALSE means
    // stored but not yet in use.
    EXPECT_EQ(path.toUtf8(), "/c.wma");
}

// A choice must match a listed name exactly or be one of the words NONE and DEFAULT. An unknown
// name answers S_FALSE, which is no failure code, and leaves the earlier choice in force, here
// DEFAULT with the first device, usb.1.
TEST_F(VoiceRecorderTest, CaptureDeviceChoice)
{
    const std::vector<CaptureDevice> devices { { "USB Headset", "usb.1" }, { "Webcam Mic", "cam" },
        { "USB Headset", "usb.2" } };
    struct Case {
        const char* put;
        HRESULT result;
        const char* reads;
        const char* moniker; // what the next recording opens; null: it fails for want of a device
    };
    const Case cases[] = {
        { "Webcam Mic", S_OK, "Webcam Mic", "cam" },
        { "USB Headset", S_OK, "USB Headset", "usb.1" }, // a name twice: the first device
        { "NONE", S_OK, "NONE", nullptr },
        { "DEFAULT", S_OK, "DEFAULT", "usb.1" },
        { "webcam mic", S_FALSE, "DEFAULT", "usb.1" }, // names match exactly
        { "USB Headset (2)", S_FALSE, "DEFAULT", "usb.1" }, // the client's numbering is not a name
        { "", S_FALSE, "DEFAULT", "usb.1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.put);
        // A new recorder for each case, or a refused name would show the previous case's choice
        // and not DEFAULT.
        create(devices);
        EXPECT_EQ(fRecorder->put_CaptureDevice(ComBstr(c.put).get()), c.result);
        EXPECT_EQ(captureDevice(), c.reads);
        // Reading the name back cannot tell the two USB Headsets apart; the moniker that reaches
        // the graph can.
        const HRESULT prepared = prepare(rmWav);
        if (c.moniker) {
            ASSERT_EQ(prepared, S_OK);
            EXPECT_EQ(fGraph->builds.at(0).deviceMoniker, c.moniker);
        } else {
            EXPECT_EQ(prepared, ZAVREC_E_NO_CAPTURE_DEVICE);
        }
    }
}

// Listing the devices connects to the sound server: a recorder made to read tags, play or convert
// lists none. Whichever use of the devices comes first lists them, once.
TEST_F(VoiceRecorderTest, DevicesAreListedAtTheirFirstUseOnly)
{
    // The lambdas reach the recorder through the fixture, so each run uses the one that create()
    // has just made.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> firstUses {
        { "get_CaptureDevice", [&] { return captureDevice() == "DEFAULT" ? S_OK : E_FAIL; } },
        { "put_CaptureDevice",
            [&] { return fRecorder->put_CaptureDevice(ComBstr("Built-in Microphone").get()); } },
        { "prepareToRecord", [&] { return prepare(rmWav); } },
    };
    for (const auto& [what, use] : firstUses) {
        SCOPED_TRACE(what);
        create();
        EXPECT_EQ(fDevices->listings(), 0) << "made without listing";
        EXPECT_EQ(use(), S_OK);
        EXPECT_EQ(fDevices->listings(), 1);
        // Choosing DEFAULT needs a device to exist, so this call has to consult the list; it must
        // do so without listing again.
        EXPECT_EQ(fRecorder->put_CaptureDevice(ComBstr("DEFAULT").get()), S_OK)
            << "the first device is there";
        EXPECT_EQ(captureDevice(), "DEFAULT");
        EXPECT_EQ(fDevices->listings(), 1) << "listed once";
    }
}

// DEFAULT is where a new recorder starts even with no device, but choosing it needs one. The
// refusal keeps the current choice, so after NONE it stays NONE. NONE itself needs no device.
TEST_F(VoiceRecorderTest, WithoutDevicesDefaultIsKeptButCannotBeChosen)
{
    create({});
    EXPECT_EQ(captureDevice(), "DEFAULT");
    EXPECT_EQ(fRecorder->put_CaptureDevice(ComBstr("DEFAULT").get()), S_FALSE);
    EXPECT_EQ(captureDevice(), "DEFAULT");
    EXPECT_EQ(fRecorder->put_CaptureDevice(ComBstr("NONE").get()), S_OK);
    EXPECT_EQ(captureDevice(), "NONE");
    EXPECT_EQ(fRecorder->put_CaptureDevice(ComBstr("DEFAULT").get()), S_FALSE);
    EXPECT_EQ(captureDevice(), "NONE");
}

// Levels are compared after boost and cap, not as they come in. With a boost of 2, 20000 becomes
// 40000 and is capped to 32768; 16384 becomes 32768 too and is dropped as unchanged; 100 is sent
// once as 200. The first 0 is sent, so a new recorder must not take silence as already told.
TEST_F(VoiceRecorderTest, LevelsAreBoostedCappedAndSentOnlyWhenTheyChange)
{
    ASSERT_EQ(fRecorder->setAudioBoost(2.0), S_OK);
    for (const double level : { 0.0, 20000.0, 20000.0, 16384.0, 100.0, 100.0 })
        object().onVolumeChanged(level);
    std::vector<double> sent;
    for (const auto& event : fSink->events()) {
        ASSERT_EQ(event.dispId, _IAudioMixEvents::fireVolumeChanged);
        ASSERT_EQ(event.arguments.at(0).vt, VT_R8);
        sent.push_back(event.arguments.at(0).dblVal);
    }
    EXPECT_EQ(sent, (std::vector<double> { 0.0, 32768.0, 200.0 }));
}

// The number given to onGraphCompleted picks the event: 0 tells the end of playback, 1 the end of
// a clip. An error carries just its HRESULT to the client; the text stays behind.
TEST_F(VoiceRecorderTest, CallbacksBecomeTheirEvents)
{
    const HRESULT kDeviceLost = static_cast<HRESULT>(0x8007001Fu);
    object().onGraphError(kDeviceLost, "device lost");
    object().onGraphCompleted(0);
    object().onGraphCompleted(1);
    const auto events = fSink->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireAudioError);
    ASSERT_EQ(events[0].arguments.size(), 1u);
    EXPECT_EQ(events[0].arguments[0].vt, VT_I4);
    EXPECT_EQ(events[0].arguments[0].lVal, kDeviceLost);
    EXPECT_EQ(events[1].dispId, _IAudioMixEvents::firePlaybackCompleted);
    EXPECT_TRUE(events[1].arguments.empty());
    EXPECT_EQ(events[2].dispId, _IAudioMixEvents::fireClipPlaybackCompleted);
}

// The variant type is part of what clients see: states go out as VT_INT, while error codes go out
// as VT_I4.
TEST_F(VoiceRecorderTest, StateEventsCarryTheStateAsAnInt)
{
    prepare(rmWav);
    const auto events = fSink->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireStateChanged);
    EXPECT_EQ(events[0].arguments.at(0).vt, VT_INT);
}

TEST_F(VoiceRecorderTest, PositionAndVolume)
{
    // Starts at -1 to show that the out value is written, as 0, even when the answer is S_FALSE.
    // The volume below is checked the same way.
    double position = -1.0;
    EXPECT_EQ(fRecorder->getPosition(&position), S_FALSE); // idle
    EXPECT_EQ(position, 0.0);
    ASSERT_EQ(prepare(rmWav), S_OK);
    EXPECT_EQ(fRecorder->getPosition(&position), S_OK);
    EXPECT_EQ(position, 1500.0);

    double volume = -1.0;
    EXPECT_EQ(fRecorder->getVolume(&volume), S_FALSE); // no level meter
    EXPECT_EQ(volume, 0.0);
    fGraph->volume = 0.25;
    fGraph->volumeResult = S_OK;
    EXPECT_EQ(fRecorder->getVolume(&volume), S_OK);
    // The graph's level is scaled by 10000 for the client: 0.25 becomes 2500.
    EXPECT_EQ(volume, 2500.0);
}

// Overlapping segments become one: 100 to 200 and 150 to 300 give 100 to 300, and 500 to 600 stays
// apart, so two are left. An index out of range answers S_OK, so a caller must look for kNone in
// the values.
TEST_F(VoiceRecorderTest, SegmentsMergeAndAreClearedByANewRecording)
{
    ASSERT_EQ(fRecorder->addSegment(100, 200), S_OK);
    ASSERT_EQ(fRecorder->addSegment(150, 300), S_OK);
    ASSERT_EQ(fRecorder->addSegment(500, 600), S_OK);
    std::int32_t count = -1;
    ASSERT_EQ(fRecorder->getSegmentCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    std::int64_t start = 0, stop = 0;
    ASSERT_EQ(fRecorder->getSegment(0, &start, &stop), S_OK);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(stop, 300);
    EXPECT_EQ(fRecorder->getSegment(7, &start, &stop), S_OK); // out of range is not a failure
    EXPECT_EQ(start, KSegmentList::kNone);
    EXPECT_EQ(stop, KSegmentList::kNone);

    // Preparing is enough to drop the segments; the recording need not have started.
    ASSERT_EQ(prepare(rmWav), S_OK);
    ASSERT_EQ(fRecorder->getSegmentCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// No exception may leave a COM method. A throw from the mixer becomes the code of the setting
// concerned, and one from the graph's state becomes E_UNEXPECTED in pause, resume and stop.
TEST_F(VoiceRecorderTest, ExceptionsInsideBecomeResults)
{
    fGraph->throwOnBoost = true;
    EXPECT_EQ(fRecorder->setAudioBoost(3.0), ZAVREC_E_AUDIO_BOOST);
    fGraph->throwOnDubbFactor = true;
    EXPECT_EQ(fRecorder->put_DubbFactor(0.5), ZAVREC_E_MIXER_FACTOR);
    double factor = 0.0;
    ASSERT_EQ(fRecorder->get_DubbFactor(&factor), S_OK);
    EXPECT_EQ(factor, 0.5) << "the factor is kept even when the mixer refuses it";

    ASSERT_EQ(prepare(rmWav), S_OK);
    // Switched on after prepareToRecord, so that the recording is ready and the calls below are
    // the ones to meet the exception.
    fGraph->throwOnState = true;
    EXPECT_EQ(fRecorder->pause(), E_UNEXPECTED);
    EXPECT_EQ(fRecorder->resume(), E_UNEXPECTED);
    EXPECT_EQ(fRecorder->stop(), E_UNEXPECTED);
    EXPECT_EQ(fRecorder->switchRecorderMode(ComBstr("/x.wma").get(), rmWma), S_OK);
    TRecorderState s;
    EXPECT_EQ(fRecorder->getState(&s), S_OK);
}

// The graph may still report an error while it is being destroyed, so the recorder must let go of
// it while its own event path still works. Destroying the graph after the members that path needs
// would lose this report or use them after their end.
TEST_F(VoiceRecorderTest, TheGraphEndsBeforeTheRecorderItReportsTo)
{
    fGraph->errorOnDestroy = fErrors;
    // Released first so that the next line drops the last reference; the sink stays with the
    // fixture and can be read afterwards.
    fPoint = nullptr;
    fRecorder = nullptr; // the last reference: the recorder goes, and its graph with it
    const auto events = fSink->events();
    ASSERT_EQ(events.size(), 1u) << "the graph's last report must still reach the client";
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireAudioError);
}

// Each call has exactly one null out pointer, with the other arguments valid, so E_POINTER can
// only come from that one. A method that gains an out parameter needs an entry here.
TEST_F(VoiceRecorderTest, EveryOutPointerIsChecked)
{
    IVoiceRecorder& r = *fRecorder;
    BSTR text = nullptr;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    GUID guid {};
    const ComBstr file("/rec/a.wma");
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        { "getPosition", [&] { return r.getPosition(nullptr); } },
        { "getState", [&] { return r.getState(nullptr); } },
        { "get_DubbSource", [&] { return r.get_DubbSource(nullptr); } },
        { "get_Profile", [&] { return r.get_Profile(nullptr); } },
        { "get_targetFile", [&] { return r.get_targetFile(nullptr); } },
        { "get_Monitor", [&] { return r.get_Monitor(nullptr); } },
        { "get_CaptureDevice", [&] { return r.get_CaptureDevice(nullptr); } },
        { "get_DubbFactor", [&] { return r.get_DubbFactor(nullptr); } },
        { "get_Loop", [&] { return r.get_Loop(nullptr); } },
        { "getVolume", [&] { return r.getVolume(nullptr); } },
        { "getMaxAmplitude", [&] { return r.getMaxAmplitude(nullptr); } },
        { "get_Lame", [&] { return r.get_Lame(nullptr); } },
        { "readMp3Tags", [&] { return r.readMp3Tags(file.get(), &text, &text, nullptr, &text, &u64); } },
        { "getSegmentCount", [&] { return r.getSegmentCount(nullptr); } },
        { "getSegment start", [&] { return r.getSegment(0, nullptr, &i64); } },
        { "getSegment stop", [&] { return r.getSegment(0, &i64, nullptr); } },
        { "getPlaybackPosition", [&] { return r.getPlaybackPosition(nullptr); } },
        { "readWmaTags",
            [&] { return r.readWmaTags(file.get(), &text, &text, &text, &u64, &guid, nullptr); } },
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), E_POINTER) << name;
    // The tag readers must check all pointers before they hand out a string, or the caller would
    // get a failure together with strings to free.
    EXPECT_EQ(text, nullptr);
}

// IDispatch is refused, so clients need the IVoiceRecorder interface itself. The events interface
// is refused too: the recorder calls it on the client's sink and does not implement it.
TEST_F(VoiceRecorderTest, AnswersItsInterfacesOnly)
{
    struct Case {
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = { { IID_IUnknown, S_OK }, { IID_IVoiceRecorder, S_OK },
        { IID_IConnectionPointContainer, S_OK }, { IID_ISupportErrorInfo, S_OK },
        { IID_IDispatch, E_NOINTERFACE }, { DIID__IAudioMixEvents, E_NOINTERFACE } };
    for (const Case& c : cases) {
        // New in each turn, so the reference gained from one query is released before the next.
        ComPtr<IUnknown> answer;
        EXPECT_EQ(fRecorder->QueryInterface(c.iid, answer.putVoid()), c.expected)
            << platform::com::guidToString(c.iid);
    }
    ComPtr<ISupportErrorInfo> info = fRecorder.as<ISupportErrorInfo>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IVoiceRecorder), S_OK);
    // The recorder does answer for this interface, but promises rich error information for
    // IVoiceRecorder and not for it.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IConnectionPointContainer), S_FALSE);
}

} // namespace
