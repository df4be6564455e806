#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/MurmexException.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/RiffBuilder.h"
#include "testing/SmallTmpfs.h"

#include <QDir>
#include <cmath>
#include <set>

// The sound manager's states over the fake component: the fake raises state changes on the
// calling thread and errors, levels, the ends of playback and of conversions on threads of its
// own, as the component does; the client carries them to the main thread.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

namespace {

// What the manager told its listeners.
struct Heard {
    std::vector<std::string> states;
    std::vector<std::pair<ISoundTrackPtr, int>> modifications;
    int volumeChanges = 0;
    int rateChanges = 0;
    void onState(SoundMgrState* state) { states.push_back(state->className()); }
    void onModified(const ISoundTrackPtr& sound, int eventType)
    {
        modifications.emplace_back(sound, eventType);
    }
    void onVolume() { ++volumeChanges; }
    void onRate(QObject*) { ++rateChanges; }
};

// The methods of a take that the scenarios follow, in the order the component saw them.
const std::set<std::string> kTakeMethods { "prepareToRecord", "pause", "resume", "stop",
    "continueRecordingAt", "convert2adpcm", "wav2wma", "wav2mp3", "initPlayback", "startPlayback",
    "stopPlayback", "stopPlaybackAndReleaseFile", "setPlaybackPosition", "pausePlayback", "continuePlaying" };

} // namespace

class SoundMgrStatesTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        SoundMgr& m = manager();
        m.StateChangedHandler().addListener(&heard, &Heard::onState);
        m.SoundModificationHandler().addListener(&heard, &Heard::onModified);
        m.VolumeChangedHandler().addListener(&heard, &Heard::onVolume);
        m.PlaybackRateChangedHandler().addListener(&heard, &Heard::onRate);
    }

    static SoundMgr& manager() { return SoundMgr::getInstance(); }

    void setMode(TRecorderMode mode, bool instant)
    {
        RecordingOptions* options = manager().getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(mode);
        options->setInstantRecording(instant);
        fake()->clearCalls();
    }

    // A new sound of the folder store, to be recorded into dir/name.
    ISoundTrackPtr folderSound(const QString& name)
    {
        return manager().getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(dir + "/" + name), nullptr);
    }

    // A stored sound of that many seconds that the player can be asked to play.
    ISoundTrackPtr storedSound(const QString& name, double seconds = 2.0)
    {
        const fs::path path = (dir + "/" + name).toStdString();
        testing_support::writePcmWav(path, 22050, 1, testing_support::sineSamples(440.0, 22050, seconds));
        ISoundTrackPtr sound = manager().getTrackFactory()->newSoundTrack(
            TGlob {}, FileInfo::create(dir + "/" + name), nullptr);
        sound->setDuration(seconds);
        return sound;
    }

    bool waitForState(SoundMgrState* state)
    {
        return processEventsUntil([&] { return manager().State() == state; });
    }

    // Starts a take of sound and waits until it records.
    void startTake(const ISoundTrackPtr& sound)
    {
        manager().doRecord(sound, false);
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrPausingRecord::instance()
                || manager().State() == SoundMgrRecording::instance();
        }));
        if (manager().State() == SoundMgrPausingRecord::instance())
            manager().pause();
        ASSERT_EQ(manager().State(), SoundMgrRecording::instance());
    }

    // Stops the take and waits until Idle with every event of the fake delivered.
    void stopTake()
    {
        manager().stop();
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        fake()->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
    }

    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> names;
        for (const auto& call : fake()->calls())
            if (kTakeMethods.count(call.method))
                names.push_back(call.method);
        return names;
    }

    // The component's microphone calls and take preparations while two takes are recorded, in
    // order, a microphone call with the device it names; with what the client's set-up called
    // before them first.
    std::vector<std::string> microphoneCallsOfTwoTakes()
    {
        std::vector<std::string> seen;
        const auto collect = [&] {
            for (const auto& call : fake()->calls()) {
                if (call.method == "put_CaptureDevice")
                    seen.push_back(call.method + " " + call.args.at(0));
                else if (call.method == "prepareToRecord")
                    seen.push_back(call.method);
            }
            fake()->clearCalls();
        };
        EXPECT_NE(manager().getRecorder(), nullptr);
        collect();
        seen.push_back("(set up)");
        setMode(rmWav, true);
        fake()->setTakeSeconds(1.0);
        fake()->setPositionMs(1000);
        for (const char* name : { "first.wav", "second.wav" }) {
            startTake(folderSound(name));
            stopTake();
            collect();
        }
        return seen;
    }

    // Seconds of the file as ffprobe reads it, and its codec.
    static std::pair<double, std::string> probe(const IFileInfoPtr& file)
    {
        const auto result = testing_support::ffprobe(file->FullName().toStdString());
        if (!result || result->exitCode != 0 || !result->stream("audio"))
            return { -1.0, "<unreadable>" };
        const auto* audio = result->stream("audio");
        return { std::stod(result->formatValue("duration")), audio->at("codec_name") };
    }

    Heard heard;
};

TEST_F(SoundMgrStatesTest, TakesRunThroughTheStatesAndEndInTheirStoredFiles)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        bool instant;
        const char* file;
        std::vector<std::string> states;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "WAV, instant recording", rmWav, true, "talk.wav",
            { "SoundMgrInitializingRecord", "SoundMgrRecording", "SoundMgrRecording",
                "SoundMgrStoppingrecord", "SoundMgrIdle" },
            { "prepareToRecord", "stopPlaybackAndReleaseFile", "resume", "stop", "convert2adpcm" } },
        { "WAV, paused first", rmWav, false, "talk.wav",
            { "SoundMgrInitializingRecord", "SoundMgrPausingRecord", "SoundMgrRecording",
                "SoundMgrStoppingrecord", "SoundMgrIdle" },
            { "prepareToRecord", "stopPlaybackAndReleaseFile", "resume", "stop", "convert2adpcm" } },
        // MP3 is encoded inside the call, so the take's end arrives while the conversion starts.
        { "WAV into MP3", rmWav, true, "talk.mp3",
            { "SoundMgrInitializingRecord", "SoundMgrRecording", "SoundMgrRecording",
                "SoundMgrStoppingrecord", "SoundMgrIdle" },
            { "prepareToRecord", "stopPlaybackAndReleaseFile", "resume", "stop", "wav2mp3" } },
        { "WMA, paused first", rmWma, false, "talk.wma",
            { "SoundMgrInitializingRecord", "SoundMgrPausingRecord", "SoundMgrRecording",
                "SoundMgrStoppingrecord", "SoundMgrIdle" },
            { "prepareToRecord", "stopPlaybackAndReleaseFile", "resume", "stop" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMode(c.mode, c.instant);
        fake()->setTakeSeconds(1.5);
        fake()->setPositionMs(1500);
        heard = {};
        reports.clear();
        const ISoundTrackPtr sound = folderSound(c.file);
        startTake(sound);
        stopTake();
        EXPECT_EQ(heard.states, c.states);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_TRUE(heard.modifications.empty());
        EXPECT_EQ(manager().Sound(), sound);
        EXPECT_FALSE(manager().RecordingAborted());
        EXPECT_NEAR(sound->getDuration(), 1.5, 0.01);
        ASSERT_TRUE(sound->getClassification()->Exists())
            << sound->getClassification()->FullName().toStdString();
        if (QString(c.file).endsWith(QLatin1String(".wav"))) {
            EXPECT_NEAR(probe(sound->getClassification()).first, 1.5, 0.01);
        }
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        fake()->clearCalls();
    }
}

// Choosing the microphone reads the component's device list, which connects to the sound server:
// the stored microphone, or the default one, is handed over with the first take, before its
// preparation, and once; setting the client up (to read a message's tags, to play it) lists none.
TEST_F(SoundMgrStatesTest, TheStoredMicrophoneIsHandedOverWithTheFirstTake)
{
    AppProps::setCaptureDevice("Test Microphone");
    EXPECT_EQ(microphoneCallsOfTwoTakes(),
        (std::vector<std::string> {
            "(set up)", "put_CaptureDevice Test Microphone", "prepareToRecord", "prepareToRecord" }));
}

TEST_F(SoundMgrStatesTest, WithoutAStoredMicrophoneTheFirstTakeAsksForTheDefault)
{
    EXPECT_EQ(microphoneCallsOfTwoTakes(),
        (std::vector<std::string> {
            "(set up)", "put_CaptureDevice DEFAULT", "prepareToRecord", "prepareToRecord" }));
}

TEST_F(SoundMgrStatesTest, PausedWavTakeIsReviewedAndEndsAtTheReviewPosition)
{
    setMode(rmWav, true);
    const ISoundTrackPtr sound = folderSound("review.wav");
    startTake(sound);
    manager().pause();
    ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    EXPECT_TRUE(manager().State()->isRecordOver());

    manager().setPosition(0.05);
    EXPECT_EQ(manager().getPosition(), 0.0) << "a seek to the first tenth of a second starts at 0";
    manager().setPosition(0.5);
    EXPECT_DOUBLE_EQ(manager().getPosition(), 0.5);

    // A review plays from the review position and its end returns to the paused take.
    manager().play();
    ASSERT_EQ(manager().State(), SoundMgrRecorderPlayback::instance());
    EXPECT_EQ(fake()->callsOf("startPlayback").back().args, std::vector<std::string> { "5000000" });
    fake()->raisePlaybackCompleted(false);
    ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
    EXPECT_NE(manager().getPosition(), 0.5) << "the review position is forgotten";

    manager().setPosition(0.5);
    fake()->clearCalls();
    stopTake();
    const auto continued = fake()->callsOf("continueRecordingAt");
    ASSERT_EQ(continued.size(), 1u);
    EXPECT_EQ(continued[0].args, (std::vector<std::string> { "5000000", "1" }));
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
        (std::vector<std::string> { "stopPlaybackAndReleaseFile", "continueRecordingAt", "stop" }));
}

TEST_F(SoundMgrStatesTest, InWmaModeAPausedTakeCannotBeReviewed)
{
    setMode(rmWma, true);
    startTake(folderSound("wma.wma"));
    manager().pause();
    EXPECT_FALSE(manager().State()->isRecordOver());
    manager().play();
    EXPECT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    EXPECT_TRUE(fake()->callsOf("initPlayback").empty());
    stopTake();
}

TEST_F(SoundMgrStatesTest, AnEmptyTakeIsReportedAbortedAndNotConverted)
{
    setMode(rmWav, true);
    fake()->setTakeSeconds(0.0);
    const ISoundTrackPtr sound = folderSound("empty.wav");
    startTake(sound);
    stopTake();
    EXPECT_TRUE(manager().RecordingAborted());
    ASSERT_EQ(heard.modifications.size(), 1u);
    EXPECT_EQ(heard.modifications[0], std::make_pair(sound, 3));
    EXPECT_TRUE(fake()->callsOf("convert2adpcm").empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundMgrStatesTest, OnlyTheLastRequestMadeWhileATakeStopsRuns)
{
    setMode(rmWav, true);
    const ISoundTrackPtr first = storedSound("first.wav");
    const ISoundTrackPtr second = storedSound("second.wav");
    startTake(folderSound("take.wav"));
    manager().stop();
    ASSERT_EQ(manager().State(), SoundMgrStoppingrecord::instance()) << "the take's conversion runs";
    manager().play(first);
    manager().play(second);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    EXPECT_EQ(manager().Sound(), second);
    const auto played = fake()->callsOf("initPlayback");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].args.at(0), second->getClassification()->FullName().toStdString());
}

TEST_F(SoundMgrStatesTest, DeletingWhileRecording)
{
    setMode(rmWav, true);
    const ISoundTrackPtr other = storedSound("other.wav");
    const ISoundTrackPtr sound = folderSound("doomed.wav");
    startTake(sound);

    manager().deleteSound(other);
    EXPECT_FALSE(other->getClassification()->Exists()) << "another sound goes at once";
    EXPECT_EQ(manager().State(), SoundMgrRecording::instance());

    manager().deleteSound();
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    ASSERT_TRUE(processEventsUntil([&] { return !heard.modifications.empty(); }))
        << (reports.empty() ? std::string() : reports[0].text.toStdString());
    EXPECT_EQ(heard.modifications.back(), std::make_pair(sound, -1));
    EXPECT_EQ(manager().Sound(), nullptr);
    EXPECT_FALSE(sound->getClassification()->Exists()) << "the finished take went to the trash";
}

TEST_F(SoundMgrStatesTest, SelectingAnotherSoundWhilePlayingStopsThePlayback)
{
    const ISoundTrackPtr a = storedSound("a.wav");
    const ISoundTrackPtr b = storedSound("b.wav");
    manager().play(a);
    ASSERT_EQ(manager().State(), SoundMgrPlaying::instance());
    heard = {};
    manager().setSound(b);
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_EQ(manager().Sound(), b);
    EXPECT_EQ(
        heard.states, (std::vector<std::string> { "SoundMgrStoppingPlay", "SoundMgrIdle", "SoundMgrIdle" }));
    EXPECT_EQ(fake()->callsOf("stopPlayback").size(), 1u);

    // Pause and resume while playing, and the end of the playback.
    manager().play(b);
    manager().pause();
    EXPECT_EQ(manager().State(), SoundMgrPausingPlay::instance());
    manager().pause();
    EXPECT_EQ(manager().State(), SoundMgrPlaying::instance());
    fake()->raisePlaybackCompleted(false);
    EXPECT_TRUE(waitForState(SoundMgrIdle::instance()));
}

TEST_F(SoundMgrStatesTest, ASoundWithoutLengthIsSelectedButNotPlayed)
{
    const ISoundTrackPtr silent = storedSound("silent.wav", 0.0);
    manager().play(silent);
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_EQ(manager().Sound(), silent);
    EXPECT_TRUE(fake()->callsOf("initPlayback").empty());
    EXPECT_EQ(heard.states.back(), "SoundMgrIdle");
}

TEST_F(SoundMgrStatesTest, AnErrorWhilePlayingStopsThePlayer)
{
    const ISoundTrackPtr a = storedSound("a.wav");
    manager().play(a);
    fake()->raiseAudioError(E_FAIL);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_EQ(fake()->callsOf("stopPlayback").size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(heard.modifications.empty()) << "no take was dropped";
    EXPECT_TRUE(a->getClassification()->Exists());
}

TEST_F(SoundMgrStatesTest, ErrorListenersMayHandleAnErrorThemselves)
{
    struct Listener {
        bool answer;
        int calls = 0;
        bool onError(ActionType, const std::exception&)
        {
            ++calls;
            return answer;
        }
    };
    Listener yes { true }, no { false };
    manager().SoundErrorHandler().addListener(&yes, &Listener::onError);
    manager().SoundErrorHandler().addListener(&no, &Listener::onError);
    manager().OnSoundError(atPlay, Exception("handled"));
    EXPECT_EQ(yes.calls + no.calls, 2) << "every listener hears it";
    EXPECT_TRUE(reports.empty());
    manager().SoundErrorHandler().removeListener(&yes, &Listener::onError);
    manager().OnSoundError(atPlay, Exception("shown"));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SoundMgrStatesTest, VolumeIsClampedStoredAndAnnounced)
{
    struct Case {
        int given;
        int stored;
        int announcements;
    };
    manager().getPlayer();
    for (const Case& c : { Case { 5, 0, 1 }, Case { -20000, -10000, 1 }, Case { -10000, -10000, 0 },
             Case { -300, -300, 1 } }) {
        SCOPED_TRACE(c.given);
        heard.volumeChanges = 0;
        fake()->clearCalls();
        manager().setVolume(c.given);
        EXPECT_EQ(manager().getVolume(), c.stored);
        EXPECT_EQ(AppProps::getVolume(), c.stored);
        EXPECT_EQ(heard.volumeChanges, c.announcements);
        EXPECT_EQ(fake()->callsOf("setPlaybackVolume").size(), std::size_t(c.announcements));
    }
}

TEST_F(SoundMgrStatesTest, PlaybackRateChangesOnlyBeyondItsTolerance)
{
    manager().setPlaybackRate(1.000001);
    EXPECT_EQ(heard.rateChanges, 0);
    manager().setPlaybackRate(1.5);
    EXPECT_EQ(manager().PlaybackRate(), 1.5);
    EXPECT_EQ(heard.rateChanges, 1);
}

TEST_F(SoundMgrStatesTest, ButtonsAndNamesOfEveryState)
{
    struct Case {
        SoundMgrState* state;
        int enabled;
        int selected;
        const char* name;
    };
    const Case cases[] = {
        { SoundMgrInitializingRecord::instance(), 0, 1, "Initializing" },
        { SoundMgrRecording::instance(), 268, 1, "Recording" },
        { SoundMgrRecorderPlayback::instance(), 652, 266, "Review recording" },
        { SoundMgrStoppingrecord::instance(), 0, 1, "Stopping" },
        { SoundMgrPlaying::instance(), 652, 2, "Playing" },
        { SoundMgrPausingPlay::instance(), 2188, 522, "Paused" },
        { SoundMgrStoppingPlay::instance(), 0, 2, "Stopping" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state->getEnabled(), c.enabled);
        EXPECT_EQ(c.state->getSelected(), c.selected);
        EXPECT_EQ(c.state->getLocalizedName(), c.name);
    }

    // Idle: playing, deleting and seeking need a sound with a file.
    SoundMgrState* idle = SoundMgrIdle::instance();
    EXPECT_EQ(idle->getEnabled(), 97);
    manager().setSound(folderSound("nofile.wav"));
    EXPECT_EQ(idle->getEnabled(), 97);
    manager().setSound(storedSound("file.wav"));
    EXPECT_EQ(idle->getEnabled(), 243);
    EXPECT_EQ(idle->getLocalizedName(), "Idle");

    // Paused takes: review and seeking only in WAV mode once the take has started.
    struct Paused {
        TRecorderMode mode;
        bool started;
        int enabled;
    };
    for (const Paused& p :
        { Paused { rmWav, false, 1036 }, Paused { rmWav, true, 1166 }, Paused { rmWma, true, 1036 } }) {
        SCOPED_TRACE(p.mode * 10 + p.started);
        setMode(p.mode, false);
        manager().doRecord(folderSound(p.mode == rmWav ? "paused.wav" : "paused.wma"), false);
        ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
        if (p.started) {
            manager().pause();
            manager().pause();
        }
        EXPECT_EQ(manager().State()->getEnabled(), p.enabled);
        EXPECT_EQ(manager().State()->getSelected(), 265);
        EXPECT_EQ(manager().State()->hasRecordingStarted(), p.started);
        stopTake();
    }
}

TEST_F(SoundMgrStatesTest, WithoutAClientRequestsDoNothing)
{
    platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
    const ISoundTrackPtr sound = storedSound("a.wav");
    heard = {};
    manager().doRecord(folderSound("new.wav"), false);
    manager().play(sound);
    manager().pause();
    manager().stop();
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_FALSE(reports.empty()) << "the failed client was reported";
}

TEST_F(SoundMgrStatesTest, RecordingLevelsReachTheLevelHandler)
{
    std::vector<double> levels;
    manager().setOnVolumeLevel([&](QObject*, double level) { levels.push_back(level); });
    setMode(rmWav, true);
    const ISoundTrackPtr sound = folderSound("loud.wav");
    startTake(sound);
    fake()->raiseVolumeChanged(1200.0);
    fake()->raiseVolumeChanged(300.0);
    ASSERT_TRUE(processEventsUntil([&] { return levels.size() == 2; }));
    EXPECT_EQ(levels, (std::vector<double> { 1200.0, 300.0 }));
    EXPECT_EQ(sound->getPeakLevelTransient(), 1200.0);
    stopTake();
}

// --- Never lose a take -----------------------------------------------------------------------

TEST_F(SoundMgrStatesTest, AFailedConversionKeepsTheTakeAsPcmBesideIt)
{
    struct Case {
        const char* what;
        bool inTheCall; // the component refuses the call; else it fails on its converter thread
    };
    for (const Case& c : { Case { "on the converter's thread", false }, Case { "refused", true } }) {
        SCOPED_TRACE(c.what);
        setMode(rmWav, true);
        reports.clear();
        heard = {};
        fake()->setTakeSeconds(1.25);
        if (c.inTheCall)
            fake()->setResult("convert2adpcm", E_FAIL);
        else
            fake()->setConversionFailure(static_cast<HRESULT>(0x80070070)); // disk full
        makeFile("kept.wav", "an older file of that name");
        const ISoundTrackPtr sound = folderSound("kept.wav");
        startTake(sound);
        stopTake();
        processEventsUntil([] { return false; }, 200);

        EXPECT_EQ(manager().Sound(), sound) << "the sound stays current";
        EXPECT_EQ(contentOf("kept.wav"), QByteArray("an older file of that name"));
        const IFileInfoPtr kept = sound->getClassification();
        EXPECT_NE(kept->Name(), "kept.wav");
        EXPECT_TRUE(kept->Name().startsWith("kept")) << kept->Name().toStdString();
        const auto [seconds, codec] = probe(kept);
        EXPECT_EQ(codec, "pcm_s16le");
        EXPECT_NEAR(seconds, 1.25, 0.01);
        EXPECT_EQ(sound->getOriginal(), nullptr) << "the working copies go once the take is safe";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports.front().text.contains(kept->FullName())) << reports.front().text.toStdString();
        EXPECT_FALSE(reports.front().text.contains("Further Information"))
            << "where the take is, told as a sentence of its own: " << reports.front().text.toStdString();
        EXPECT_TRUE(heard.modifications.empty());
        fake()->setResult("convert2adpcm", S_OK);
        fake()->setConversionFailure(S_OK);
        QFile::remove(kept->FullName());
    }
}

TEST_F(SoundMgrStatesTest, WhenTheCopyFailsTooTheReportNamesTheWorkingWav)
{
    setMode(rmWav, true);
    fake()->setConversionFailure(static_cast<HRESULT>(0x80070070));
    const ISoundTrackPtr sound = folderSound("full.wav");
    startTake(sound);
    manager().stop();
    {
        testing_support::FileSizeLimit full(4096);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    }
    const IFileInfoPtr working = sound->getOriginal();
    ASSERT_TRUE(working->Exists());
    EXPECT_NEAR(probe(working).first, 1.0, 0.01) << "the take is whole in the working WAV";
    bool named = false;
    for (const Report& r : reports)
        named = named || r.text.contains(working->FullName());
    EXPECT_TRUE(named);
    EXPECT_EQ(manager().Sound(), sound);
    EXPECT_TRUE(filesInDir().filter("full").isEmpty()) << filesInDir().join(",").toStdString();
}

// The component's error during a take is told once and ends the take as Stop does: the take is
// stored with what it holds. Its file reaching the largest size of a WAV file is such an error,
// told in words of its own; so is a full disk, and any other failure of the recorder's files, told
// in words once the take has ended, with where it is.
TEST_F(SoundMgrStatesTest, AnErrorDuringATakeEndsItByItsNormalRoad)
{
    struct Case {
        const char* file;
        bool paused;
        HRESULT error;
        const char* told;
        bool toldOnceEnded;
    };
    const HRESULT diskFull = static_cast<HRESULT>(0x80070070u);
    const Case cases[] = {
        { "error.wav", false, E_FAIL, "$80004005", false },
        { "paused-error.wav", true, E_FAIL, "$80004005", false },
        // A system code that tells of no file of the recorder's keeps the recorder's box.
        { "invalid-argument.wav", false, E_INVALIDARG, "$80070057", false },
        { "largest.wav", false, static_cast<HRESULT>(0x800700DFu), "largest size of a WAV file (4 GB)",
            false },
        { "full.wav", false, diskFull, "is full. What was recorded until then is stored in", true },
        { "paused-full.wav", true, diskFull, "is full. What was recorded until then is stored in", true },
        // The recorder's files failing otherwise: a disk that cannot write (EIO), a folder or disk made
        // read-only (EACCES, EROFS), a file or folder removed (ENOENT, ENOTDIR).
        { "write-fault.wav", false, static_cast<HRESULT>(0x8007001Du),
            "because the disk it was written to failed to write it", true },
        { "read-fault.wav", false, static_cast<HRESULT>(0x8007001Eu),
            "because the disk it was written to failed to read it", true },
        { "read-only.wav", false, static_cast<HRESULT>(0x80070005u), "may no longer be written", true },
        { "removed.wav", false, static_cast<HRESULT>(0x80070002u), "was removed", true },
        { "paused-folder-removed.wav", true, static_cast<HRESULT>(0x80070003u), "was removed", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setMode(rmWav, true);
        reports.clear();
        heard = {};
        const ISoundTrackPtr sound = folderSound(c.file);
        startTake(sound);
        if (c.paused)
            manager().pause();
        fake()->raiseAudioError(c.error);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        fake()->waitForEvents(std::chrono::seconds(5));
        processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(manager().Sound(), sound);
        EXPECT_EQ(fake()->callsOf("stop").size(), 1u);
        EXPECT_NEAR(probe(sound->getClassification()).first, 1.0, 0.01);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains(QLatin1String(c.told))) << reports[0].text.toStdString();
        if (c.toldOnceEnded) {
            EXPECT_EQ(reports[0].toldIn, "SoundMgrIdle");
            EXPECT_TRUE(reports[0].text.contains(sound->getClassification()->FullName()))
                << reports[0].text.toStdString();
            EXPECT_FALSE(reports[0].text.contains(QLatin1String("$8"))) << reports[0].text.toStdString();
        }
        EXPECT_TRUE(heard.modifications.empty());
        EXPECT_EQ(sound->getOriginal(), nullptr) << "the working copies go once the take is stored";
        fake()->clearCalls();
    }
}

// The disk of the take's record fills while it records (or waits paused): the take is never moved
// to another disk, split or joined. It ends there with what it holds, by Stop's own road, is stored
// where it belongs, and the user reads once it has ended, in words, when and why it stopped and
// where it is; nothing of it is left in the journal or beside the voice folder.
TEST_F(SoundMgrStatesTest, ATakeWhoseDiskFillsEndsWithWhatItHoldsAndIsStored)
{
    struct Case {
        const char* file;
        bool paused;
    };
    const Case cases[] = { { "recording.wav", false }, { "paused.wav", true } };
    const HRESULT diskFull = static_cast<HRESULT>(0x80070070u);
    QStringList stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::SmallTmpfs journal(TakeJournal::takesFolder().toStdString(), 1024 * 1024);
        if (!journal.mounted())
            GTEST_SKIP() << "no small file system can be mounted here: " << journal.why();
        setMode(rmWav, true);
        fake()->setTakeSeconds(1.0);
        reports.clear();
        const ISoundTrackPtr sound = folderSound(c.file);
        startTake(sound);
        if (c.paused)
            manager().pause();
        fake()->setPositionMs(1000.0);
        fake()->raiseAudioError(diskFull);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        fake()->waitForEvents(std::chrono::seconds(5));
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(fake()->callsOf("prepareToRecord").size(), 1u) << "the take is never prepared anew";
        EXPECT_EQ(manager().Sound(), sound);
        EXPECT_EQ(sound->getClassification()->Name(), QString::fromLatin1(c.file));
        EXPECT_NEAR(probe(sound->getClassification()).first, 1.0, 0.01);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].toldIn, "SoundMgrIdle");
        EXPECT_TRUE(reports[0].text.contains(QLatin1String("because the disk that holds")))
            << reports[0].text.toStdString();
        EXPECT_TRUE(reports[0].text.contains(TakeJournal::takesFolder())) << reports[0].text.toStdString();
        EXPECT_TRUE(reports[0].text.contains(sound->getClassification()->FullName()))
            << reports[0].text.toStdString();
        stored << c.file;
        stored.sort();
        EXPECT_EQ(filesInDir(), stored) << "neither parts nor records are left";
        EXPECT_TRUE(QDir(TakeJournal::takesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        fake()->clearCalls();
    }
}

// A disk that was full before the take held any sound, or that could not write it: no file comes
// of the take, and the user reads why once it has ended, not a code.
TEST_F(SoundMgrStatesTest, AFullDiskBeforeTheTakeHeldAnySoundIsToldInWords)
{
    struct Case {
        const char* file;
        HRESULT error;
        const char* told;
    };
    for (const Case& c :
        { Case { "nothing.wav", static_cast<HRESULT>(0x80070070u), "is full, before it took in any sound" },
            Case { "nothing-written.wav", static_cast<HRESULT>(0x8007001Du),
                "failed to write it (an input/output error), before it took in any sound" } }) {
        SCOPED_TRACE(c.file);
        setMode(rmWav, true);
        reports.clear();
        fake()->setTakeSeconds(0.0);
        const ISoundTrackPtr sound = folderSound(c.file);
        startTake(sound);
        fake()->raiseAudioError(c.error);
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].toldIn, "SoundMgrIdle");
        EXPECT_TRUE(reports[0].text.contains(QLatin1String(c.told))) << reports[0].text.toStdString();
        EXPECT_FALSE(reports[0].text.contains(QLatin1String("$8"))) << reports[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(dir + u'/' + QLatin1String(c.file))) << "no file came of it";
        fake()->clearCalls();
    }
}

TEST_F(SoundMgrStatesTest, AFailedPreparationDropsTheSoundWithoutSamples)
{
    setMode(rmWav, true);
    fake()->setResult("prepareToRecord", E_FAIL);
    const ISoundTrackPtr sound = folderSound("never.wav");
    manager().doRecord(sound, false);
    ASSERT_TRUE(processEventsUntil([&] { return !heard.modifications.empty(); }));
    EXPECT_EQ(heard.modifications[0], std::make_pair(sound, 4));
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_EQ(manager().Sound(), nullptr);
}

TEST_F(SoundMgrStatesTest, RequestsAndOtherConversionsDuringATakeLeaveItWhole)
{
    setMode(rmWav, true);
    fake()->setTakeSeconds(2.0);
    const ISoundTrackPtr other = storedSound("other.wav");
    const ISoundTrackPtr sound = folderSound("whole.wav");
    startTake(sound);
    // An editing worker's conversion ends during the take and during its conversion.
    manager().onRecorderStateChanged(nullptr, rsIdle);
    EXPECT_EQ(manager().State(), SoundMgrRecording::instance());
    manager().pause();
    manager().onRecorderStateChanged(nullptr, rsIdle);
    EXPECT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    manager().pause();

    manager().stop();
    ASSERT_EQ(manager().State(), SoundMgrStoppingrecord::instance());
    manager().stop();
    manager().doRecord();
    manager().play(other);
    manager().onRecorderStateChanged(nullptr, rsIdle);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance())) << "the play request ran once the take ended";
    fake()->waitForEvents(std::chrono::seconds(5));
    processEventsUntil([] { return false; }, 200);

    const auto [seconds, codec] = probe(sound->getClassification());
    EXPECT_NEAR(seconds, 2.0, 0.01);
    EXPECT_EQ(fake()->callsOf("prepareToRecord").size(), 1u) << "no second take";
    EXPECT_EQ(fake()->callsOf("convert2adpcm").size(), 1u);
    EXPECT_TRUE(reports.empty());
}

// --- The listener lists ----------------------------------------------------------------------

TEST(ListenerList, RemoveDropsTheFirstEqualEntryAndFiringCallsThosePresentAtTheStart)
{
    struct Target {
        std::vector<std::string>* log;
        std::string name;
        ListenerList<void(int)>* list = nullptr;
        void a(int v) { log->push_back(name + "a" + std::to_string(v)); }
        void b(int v) { log->push_back(name + "b" + std::to_string(v)); }
        // Removes itself and adds b while the list fires.
        void meddle(int v)
        {
            log->push_back(name + "m" + std::to_string(v));
            list->removeListener(this, &Target::meddle);
            list->addListener(this, &Target::b);
        }
    };
    std::vector<std::string> log;
    ListenerList<void(int)> list;
    Target x { &log, "x", &list }, y { &log, "y", &list };
    list.addListener(&x, &Target::a);
    list.addListener(&y, &Target::a);
    list.addListener(&x, &Target::a);
    list.addListener(&x, &Target::b);
    list.removeListener(&x, &Target::a);
    list.removeListener(&y, &Target::b); // not there: nothing happens
    list.fireListeners(1);
    EXPECT_EQ(log, (std::vector<std::string> { "ya1", "xa1", "xb1" }));

    log.clear();
    ListenerList<void(int)> meddled;
    x.list = &meddled;
    meddled.addListener(&x, &Target::meddle);
    meddled.addListener(&y, &Target::a);
    meddled.fireListeners(2);
    meddled.fireListeners(3);
    EXPECT_EQ(log, (std::vector<std::string> { "xm2", "ya2", "ya3", "xb3" }));
}

TEST_F(SoundMgrStatesTest, PreviewPlaybackRunsOutsideTheStates)
{
    int finished = 0;
    manager().setOnEasyPlaybackFinished([&](QObject*) { ++finished; });
    const ISoundTrackPtr clip = storedSound("clip.wav");
    manager().setVolume(-1200);
    fake()->clearCalls();
    manager().easyPlayback(clip, true);
    EXPECT_TRUE(manager().EasyPlaybackBusy());
    EXPECT_EQ(takeCalls(), std::vector<std::string> {}) << "the main player is not touched";
    ASSERT_EQ(fake()->callsOf("clipInitPlayback").size(), 1u);
    EXPECT_EQ(fake()->callsOf("clipSetPlaybackVolume").at(0).args, std::vector<std::string> { "-1200" });
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    fake()->raisePlaybackCompleted(true);
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    EXPECT_FALSE(manager().EasyPlaybackBusy());

    manager().easyPlayback(clip, true);
    manager().stopEasyPlayback();
    EXPECT_FALSE(manager().EasyPlaybackBusy());
    EXPECT_EQ(fake()->callsOf("clipStopPlayback").size(), 1u);
}

TEST_F(SoundMgrStatesTest, AMissingEncoderReportedDuringATakeChangesTheSettingsAndKeepsTheTake)
{
    AppProps::setPreferredAudioFormat("default", tafMp3);
    setMode(rmWav, true);
    const ISoundTrackPtr sound = folderSound("lame.wav");
    startTake(sound);
    fake()->raiseAudioError(static_cast<HRESULT>(0xE7FB0126u));
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    fake()->waitForEvents(std::chrono::seconds(5));
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), tafWma);
    EXPECT_EQ(manager().Sound(), sound);
    EXPECT_NEAR(probe(sound->getClassification()).first, 1.0, 0.01);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SoundMgrStatesTest, DeferredActionsOfAnUnknownKindAreRefused)
{
    EXPECT_THROW(manager().executeAction(static_cast<ActionType>(9), nullptr, 0), Exception);
    // A pause request run from the queue reaches the state like any other.
    manager().executeAction(atPause, nullptr, 0);
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
}

// What each state answers the windows: one answer per question, from the state itself.
TEST_F(SoundMgrStatesTest, EachStateAnswersWhatItIs)
{
    struct Case {
        SoundMgrState* state;
        bool idle, inTake, takeRunning, playback, positionMoving;
    };
    manager(); // makes the states
    const std::vector<Case> cases = {
        { SoundMgrIdle::instance(), true, false, false, false, false },
        { SoundMgrInitializingRecord::instance(), false, true, true, false, false },
        { SoundMgrRecording::instance(), false, true, true, false, true },
        { SoundMgrPausingRecord::instance(), false, true, false, false, false },
        { SoundMgrStoppingrecord::instance(), false, true, true, false, false },
        { SoundMgrRecorderPlayback::instance(), false, true, false, true, true },
        { SoundMgrPlaying::instance(), false, false, false, true, true },
        { SoundMgrPausingPlay::instance(), false, false, false, true, false },
        { SoundMgrStoppingPlay::instance(), false, false, false, false, false },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.state, nullptr);
        SCOPED_TRACE(c.state->className());
        EXPECT_EQ(c.state->isIdle(), c.idle);
        EXPECT_EQ(c.state->isInTake(), c.inTake);
        EXPECT_EQ(c.state->isTakeRunning(), c.takeRunning);
        EXPECT_EQ(c.state->isPlayback(), c.playback);
        EXPECT_EQ(c.state->isPositionMoving(), c.positionMoving);
    }
    EXPECT_EQ(SoundMgr::liveState(), SoundMgrIdle::instance());
    EXPECT_TRUE(SoundMgr::isIdleNow());
}

// An office program that closes while a recorder error is on the screen frees the manager from
// inside the error's report; the manager stays until the report has returned, then goes.
TEST_F(SoundMgrStatesTest, FreedWhileItsErrorReportIsOpenTheManagerGoesWhenTheReportReturns)
{
    setMode(rmWav, true);
    fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
    int reportsSeen = 0;
    bool liveDuringReport = false;
    ErrorHandler::instance().setErrorListener([&](const QString&, int) {
        ++reportsSeen;
        SoundMgr::freeInstance();
        liveDuringReport = SoundMgr::getLiveInstance() != nullptr;
    });
    manager().doRecord(folderSound("never.wav"), false);
    ASSERT_TRUE(processEventsUntil([&] { return reportsSeen > 0; }));
    EXPECT_TRUE(liveDuringReport) << "freed under its own report";
    EXPECT_EQ(SoundMgr::getLiveInstance(), nullptr) << "not freed after the report";
    EXPECT_EQ(reportsSeen, 1);
}

// Inside an office program a take shows the initialising state and lets the waiting window
// messages run before the client, the options and the file name are taken up; the main
// program reads the options first. A waiting message that changes the recording mode shows
// the order.
TEST_F(SoundMgrStatesTest, InTheAddInATakeShowsInitialisingBeforeItReadsTheOptions)
{
    struct Case {
        SharedCodeVariant variant;
        int modeRecorded;
        const char* stateSeenByTheMessage;
    };
    const Case cases[] = {
        { SharedCodeVariant::MainProgram, rmWav, "SoundMgrInitializingRecord" },
        { SharedCodeVariant::AddIn, rmWma, "SoundMgrInitializingRecord" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        setMode(rmWav, true);
        setSharedCodeVariant(c.variant);
        std::string stateSeen;
        int preparationsSeen = -1;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                stateSeen = manager().State()->className();
                preparationsSeen = static_cast<int>(fake()->callsOf("prepareToRecord").size());
                manager().getRecordingOptions()->setRecMode(rmWma);
            },
            Qt::QueuedConnection);
        manager().doRecord(
            folderSound(QStringLiteral("order%1.wav").arg(static_cast<int>(c.variant))), false);
        ASSERT_TRUE(processEventsUntil([&] { return !fake()->callsOf("prepareToRecord").empty(); }));
        const auto prepared = fake()->callsOf("prepareToRecord");
        EXPECT_EQ(prepared.size(), 1u);
        EXPECT_EQ(prepared[0].args.at(1), std::to_string(c.modeRecorded));
        EXPECT_EQ(stateSeen, c.stateSeenByTheMessage);
        if (c.variant == SharedCodeVariant::AddIn) {
            EXPECT_EQ(preparationsSeen, 0) << "prepared before the waiting messages ran";
        }
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrPausingRecord::instance()
                || manager().State() == SoundMgrRecording::instance();
        }));
        stopTake();
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
    }
}

// However a take ends, its record in the take journal is settled with it: stored, without sound
// or with a failed preparation it goes with the take's working copies (and with the name the
// take reserved, when it holds nothing); a take that could not be put anywhere keeps it for the
// next start.
TEST_F(SoundMgrStatesTest, EveryEndOfATakeSettlesItsRecord)
{
    struct Case {
        const char* what;
        double seconds;
        HRESULT conversion;
        bool recorded;
        bool recordStays;
    };
    const auto records
        = [] { return QDir(TakeJournal::takesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    const std::vector<Case> cases {
        { "stored", 1.0, S_OK, true, false },
        { "stopped before it recorded", 0.0, S_OK, false, false },
        { "rescued beside its name", 1.0, static_cast<HRESULT>(0x80070070), true, false },
    };
    // Takes kept by the cases before this one in the same process are not this case's.
    QDir(TakeJournal::takesFolder()).removeRecursively();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMode(rmWav, true);
        fake()->setTakeSeconds(c.seconds);
        fake()->setConversionFailure(c.conversion);
        const ISoundTrackPtr sound = folderSound(QStringLiteral("settled.wav"));
        startTake(sound);
        const IFileInfoPtr working = sound->getOriginal();
        ASSERT_TRUE(working);
        EXPECT_EQ(records().size(), 1);
        stopTake();
        EXPECT_EQ(records().size(), c.recordStays ? 1 : 0);
        EXPECT_FALSE(working->Exists()) << "the working WAV goes";
        EXPECT_EQ(sound->getOriginal(), nullptr);
        const IFileInfoPtr stored = sound->getClassification();
        EXPECT_EQ(stored->Exists(), c.recorded);
        fake()->setConversionFailure(S_OK);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }

    setMode(rmWav, true);
    fake()->setResult("prepareToRecord", E_FAIL);
    const ISoundTrackPtr never = folderSound(QStringLiteral("never.wav"));
    heard = {};
    manager().doRecord(never, false);
    ASSERT_TRUE(processEventsUntil([&] { return !heard.modifications.empty(); }));
    EXPECT_TRUE(records().isEmpty()) << "a failed preparation leaves no record";
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/never.wav"))) << "nor its reservation";
}

// Inside an office program a take lives in its document until the document is saved. When the
// session ends and nobody can be asked to save, the takes go into the journal as they were
// stored, and the next start puts them into the voice-message folder.
TEST_F(SoundMgrStatesTest, TakesInDocumentsThatWillNotBeSavedReachTheNextStart)
{
    QDir(TakeJournal::takesFolder()).removeRecursively();
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    AppProps::createInstance(QStringLiteral("mso-word"));
    const QString voice
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("voice").string());
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    setMode(rmWav, true);
    fake()->setTakeSeconds(1.0);
    const IFileInfoPtr working = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Word"), QStringLiteral("comment"), QStringLiteral(".wav"));
    const ISoundTrackPtr sound
        = manager().getTrackFactory()->newSoundTrackForRecording(TGlob {}, working, nullptr);
    startTake(sound);
    stopTake();
    ASSERT_GT(QFileInfo(sound->getClassification()->FullName()).size(), 0);

    TakeJournal::keepStoredTakesForNextStart();
    QFile::remove(sound->getClassification()->FullName()); // the office program empties its folder
    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
    EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), voice);
    EXPECT_TRUE(result.recovered[0].endsWith(QStringLiteral("comment (recovered).wav")))
        << result.recovered[0].toStdString();
    EXPECT_NEAR(probe(FileInfo::create(result.recovered[0])).first, 1.0, 0.01);
    setSharedCodeVariant(SharedCodeVariant::MainProgram);
}
