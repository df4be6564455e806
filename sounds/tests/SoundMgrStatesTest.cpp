/*
 * Runs the sound manager's recording, playback, preview and deletion over a fake recorder
 * component and checks what each request leads to. A test usually sets the mode, starts a sound
 * and then compares three records: the states and modifications gathered in heard, the calls the
 * fake received, and the errors kept in reports. The fake raises errors, levels and playback ends
 * on its own threads, so a result that depends on them is awaited by running the event loop.
 * Setting the mode also clears the fake's call list, so it has to come before the calls a test
 * wants to count.
 */
#include "sounds/tests/SoundMgrStatesFixture.h"

using namespace sound_mgr_states;

// All four takes go through the same manager one after the other, so each round also shows that
// the previous take left it ready for a new one. States and component calls are compared as whole
// lists: an extra, missing or reordered entry fails.
TEST_F(SoundMgrStatesTest, TakesRunThroughTheStatesAndEndInTheirStoredFiles)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        bool instant;
        const char* file;
        // Class names in the order the state listener heard them. An instant take announces
        // SoundMgrRecording twice, while a take that is paused first has SoundMgrPausingRecord in
        // the place of the first of the two.
        std::vector<std::string> states;
        // Only calls named in kTakeMethods appear here. The conversion depends on mode and file: a
        // WAV take ends with convert2adpcm, a WAV take into an .mp3 file with wav2mp3, and a WMA
        // take with no conversion at all.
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
        // The take's length and the reported position are set to the same value, 1.5 seconds and
        // 1500 ms, to agree with the 1.5 seconds expected of the sound below.
        fake()->setTakeSeconds(1.5);
        fake()->setPositionMs(1500);
        // The listeners were registered with the address of heard, so assigning a fresh value
        // empties the record and keeps them connected.
        heard = {};
        reports.clear();
        const ISoundTrackPtr sound = folderSound(c.file);
        startTake(sound);
        stopTake();
        EXPECT_EQ(heard.states, c.states);
        EXPECT_EQ(takeCalls(), c.calls);
        // A take that ends normally sends no modification; an empty take and a deleted one do, as
        // later tests show.
        EXPECT_TRUE(heard.modifications.empty());
        EXPECT_EQ(manager().Sound(), sound);
        EXPECT_FALSE(manager().RecordingAborted());
        EXPECT_NEAR(sound->getDuration(), 1.5, 0.01);
        ASSERT_TRUE(sound->getClassification()->Exists())
            << sound->getClassification()->FullName().toStdString();
        // Only for WAV files is the length measured in the stored file; for the other formats it
        // is enough that the file exists.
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
    // Stored before the helper asks for the recorder, so that the client's set-up already has a
    // name it could hand over too early.
    AppProps::setCaptureDevice("Test Microphone");
    // The helper writes "(set up)" after it has collected the calls of the client's creation. With
    // that mark first in the list, the set-up itself named no device. Two preparations with a
    // single put_CaptureDevice before them show that the second take does not name it again.
    EXPECT_EQ(microphoneCallsOfTwoTakes(),
        (std::vector<std::string> {
            "(set up)", "put_CaptureDevice Test Microphone", "prepareToRecord", "prepareToRecord" }));
}

TEST_F(SoundMgrStatesTest, WithoutAStoredMicrophoneTheFirstTakeAsksForTheDefault)
{
    // With no device set, the component is given the word DEFAULT in place of a name, at the same
    // point and just as often as a stored one.
    EXPECT_EQ(microphoneCallsOfTwoTakes(),
        (std::vector<std::string> {
            "(set up)", "put_CaptureDevice DEFAULT", "prepareToRecord", "prepareToRecord" }));
}

// Follows a paused WAV take through seeking, a review and a stop. The review position is the link
// between them: play starts from it, the end of the review drops it, and stop cuts the take there
// if one is set.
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
    // The component is given the position in units of 100 nanoseconds: 0.5 s times 10,000,000 is
    // 5000000.
    EXPECT_EQ(fake()->callsOf("startPlayback").back().args, std::vector<std::string> { "5000000" });
    // The argument tells which player has ended: false for the main one, true for the preview
    // clip.
    fake()->raisePlaybackCompleted(false);
    ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
    EXPECT_NE(manager().getPosition(), 0.5) << "the review position is forgotten";

    // The position has to be set again because the finished review dropped it; without it the stop
    // below would have no review position to end the take at.
    manager().setPosition(0.5);
    fake()->clearCalls();
    stopTake();
    const auto continued = fake()->callsOf("continueRecordingAt");
    ASSERT_EQ(continued.size(), 1u);
    EXPECT_EQ(continued[0].args, (std::vector<std::string> { "5000000", "1" }));
    const std::vector<std::string> calls = takeCalls();
    // The order matters here: the player lets go of the take's file, then recording is moved to
    // the review position, then the take is stopped. Later calls, such as the conversion, are left
    // out of the comparison.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
        (std::vector<std::string> { "stopPlaybackAndReleaseFile", "continueRecordingAt", "stop" }));
}

TEST_F(SoundMgrStatesTest, InWmaModeAPausedTakeCannotBeReviewed)
{
    setMode(rmWma, true);
    startTake(folderSound("wma.wma"));
    manager().pause();
    EXPECT_FALSE(manager().State()->isRecordOver());
    // The request is ignored rather than refused with an error: the state stays paused and no
    // playback is prepared.
    manager().play();
    EXPECT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    EXPECT_TRUE(fake()->callsOf("initPlayback").empty());
    stopTake();
}

TEST_F(SoundMgrStatesTest, AnEmptyTakeIsReportedAbortedAndNotConverted)
{
    setMode(rmWav, true);
    // Zero seconds of sound makes this an empty take, although it goes through recording and
    // stopping like the others.
    fake()->setTakeSeconds(0.0);
    const ISoundTrackPtr sound = folderSound("empty.wav");
    startTake(sound);
    stopTake();
    EXPECT_TRUE(manager().RecordingAborted());
    ASSERT_EQ(heard.modifications.size(), 1u);
    // An empty take sends exactly one modification, of event type 3, whereas the deletion of a
    // take ends with type -1.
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
    // The plain stop is used instead of stopTake, which would wait for Idle; the requests below
    // have to arrive while the take is still stopping.
    manager().stop();
    ASSERT_EQ(manager().State(), SoundMgrStoppingrecord::instance()) << "the take's conversion runs";
    // Neither request can run yet. The second replaces the first, so they do not queue up behind
    // each other.
    manager().play(first);
    manager().play(second);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    EXPECT_EQ(manager().Sound(), second);
    // One initPlayback naming the second file proves that the first request was dropped, and not
    // played briefly and then replaced.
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

    // A sound that is not the one being recorded is deleted without touching the take, so the
    // state has to stay Recording.
    manager().deleteSound(other);
    EXPECT_FALSE(other->getClassification()->Exists()) << "another sound goes at once";
    EXPECT_EQ(manager().State(), SoundMgrRecording::instance());

    // Without an argument the current sound is meant, which is the running take. It has to stop
    // before it can be deleted, hence the wait for Idle and then a separate wait for the
    // modification, which may come later.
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
    // Emptied after play so that the list below holds only what the change of sound announced.
    heard = {};
    manager().setSound(b);
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_EQ(manager().Sound(), b);
    // Idle is announced a second time although the state is the same, so a listener must not take
    // each announcement for a change of state.
    EXPECT_EQ(
        heard.states, (std::vector<std::string> { "SoundMgrStoppingPlay", "SoundMgrIdle", "SoundMgrIdle" }));
    EXPECT_EQ(fake()->callsOf("stopPlayback").size(), 1u);

    // Pause and resume while playing, and the end of the playback.
    manager().play(b);
    // In playback pause is a toggle: the first call pauses and the second continues.
    manager().pause();
    EXPECT_EQ(manager().State(), SoundMgrPausingPlay::instance());
    manager().pause();
    EXPECT_EQ(manager().State(), SoundMgrPlaying::instance());
    fake()->raisePlaybackCompleted(false);
    EXPECT_TRUE(waitForState(SoundMgrIdle::instance()));
}

TEST_F(SoundMgrStatesTest, ASoundWithoutLengthIsSelectedButNotPlayed)
{
    // Zero seconds gives a file without samples and a sound whose duration is 0.
    const ISoundTrackPtr silent = storedSound("silent.wav", 0.0);
    manager().play(silent);
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    EXPECT_EQ(manager().Sound(), silent);
    EXPECT_TRUE(fake()->callsOf("initPlayback").empty());
    // Listeners get a state announcement for the newly selected sound even though nothing is
    // played.
    EXPECT_EQ(heard.states.back(), "SoundMgrIdle");
}

TEST_F(SoundMgrStatesTest, AnErrorWhilePlayingStopsThePlayer)
{
    const ISoundTrackPtr a = storedSound("a.wav");
    manager().play(a);
    // The error is raised on a thread of the fake and reaches the manager through the main
    // thread's event loop, so the state changes only during the wait.
    fake()->raiseAudioError(E_FAIL);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_EQ(fake()->callsOf("stopPlayback").size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(heard.modifications.empty()) << "no take was dropped";
    EXPECT_TRUE(a->getClassification()->Exists());
}

// A listener returns true to say it has dealt with the error. One such answer keeps the error from
// ErrorHandler, but it does not keep the other listeners from being called.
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
    // With only the listener that answers false left, the next error is reported, which brings the
    // count from 0 to 1.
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
    // The player is requested before the loop, so that it is there to receive setPlaybackVolume
    // from the first case on.
    manager().getPlayer();
    // The cases build on each other. 5 is cut to 0 and -20000 to -10000; the third case then gives
    // the value already stored, so it is neither announced nor sent to the component. Reordering
    // the cases would change the expected counts.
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
    // One millionth away from a rate of 1 counts as no change, while 1.5 is stored exactly and
    // announced once.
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
        // Both values are sets of button bits, as in the test of getEnabled() against sbPlay, and
        // are compared whole: one button more or less changes the number.
        int enabled;
        int selected;
        const char* name;
    };
    // These states answer the same whatever the manager is doing, so they are asked directly
    // without being entered. Idle and the paused take are missing because their buttons depend on
    // the current sound or mode. Initializing and both stopping states enable nothing, so no
    // button can interrupt them.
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
    // A sound still to be recorded leaves the value at 97, as with no sound at all. This one has a
    // file on disk, which adds 146 and gives 243.
    manager().setSound(storedSound("file.wav"));
    EXPECT_EQ(idle->getEnabled(), 243);
    EXPECT_EQ(idle->getLocalizedName(), "Idle");

    // Paused takes: review and seeking only in WAV mode once the take has started.
    struct Paused {
        TRecorderMode mode;
        bool started;
        int enabled;
    };
    // Only the started WAV take gains the extra buttons, 1166 instead of 1036. A WAV take not yet
    // started and a started WMA take stay at the same value.
    for (const Paused& p :
        { Paused { rmWav, false, 1036 }, Paused { rmWav, true, 1166 }, Paused { rmWma, true, 1036 } }) {
        SCOPED_TRACE(p.mode * 10 + p.started);
        // Instant recording is off, so doRecord stops at the paused state before any sound has
        // been taken.
        setMode(p.mode, false);
        manager().doRecord(folderSound(p.mode == rmWav ? "paused.wav" : "paused.wma"), false);
        ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
        if (p.started) {
            // The first pause starts the recording and the second pauses it again. The state is
            // the same as before, but hasRecordingStarted now answers true.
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
    // This has to happen before anything needs the client, which is made on first need. The fake
    // cannot be reached afterwards, so this test does without setMode, which uses it.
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
    // The levels come from the fake's threads, so both are awaited before the list is compared.
    ASSERT_TRUE(processEventsUntil([&] { return levels.size() == 2; }));
    EXPECT_EQ(levels, (std::vector<double> { 1200.0, 300.0 }));
    // The sound keeps the highest level, 1200, although 300 came after it.
    EXPECT_EQ(sound->getPeakLevelTransient(), 1200.0);
    stopTake();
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
    // The preview player takes over the manager's volume: the -1200 set before it started is
    // passed on to the clip.
    EXPECT_EQ(fake()->callsOf("clipSetPlaybackVolume").at(0).args, std::vector<std::string> { "-1200" });
    EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    fake()->raisePlaybackCompleted(true);
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    EXPECT_FALSE(manager().EasyPlaybackBusy());

    manager().easyPlayback(clip, true);
    manager().stopEasyPlayback();
    EXPECT_FALSE(manager().EasyPlaybackBusy());
    // Both previews are covered by this count. The first one ended by itself and needed no stop,
    // so the single call belongs to the second.
    EXPECT_EQ(fake()->callsOf("clipStopPlayback").size(), 1u);
}

TEST_F(SoundMgrStatesTest, DeferredActionsOfAnUnknownKindAreRefused)
{
    // A kind the manager does not know raises an exception instead of being skipped silently.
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
        // The answers overlap on purpose. A paused take is in a take but not running, a review is
        // both in a take and a playback, and a paused playback is still a playback though its
        // position stands still. SoundMgrStoppingPlay answers no to all five, so a state that is
        // not idle need not be a take or a playback.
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
    // The highest bit is set, which marks a failed HRESULT, so the preparation fails and doRecord
    // leads to an error report.
    fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
    int reportsSeen = 0;
    bool liveDuringReport = false;
    // Takes the place of the fixture's listener, so errors are counted here and not added to
    // reports.
    ErrorHandler::instance().setErrorListener([&](const QString&, int) {
        ++reportsSeen;
        SoundMgr::freeInstance();
        // Asked while the report is still on the call stack, straight after the request to free
        // the manager.
        liveDuringReport = SoundMgr::getLiveInstance() != nullptr;
    });
    manager().doRecord(folderSound("never.wav"), false);
    ASSERT_TRUE(processEventsUntil([&] { return reportsSeen > 0; }));
    EXPECT_TRUE(liveDuringReport) << "freed under its own report";
    // getLiveInstance is used because it can answer null; getInstance would make a new manager and
    // hide the result.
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
        // Needed in each round: the queued message of the previous round left the mode at WMA, and
        // the preparations counted below must start from none.
        setMode(rmWav, true);
        setSharedCodeVariant(c.variant);
        std::string stateSeen;
        int preparationsSeen = -1;
        // Queued before doRecord but run only when the event loop takes it up. In the add-in that
        // happens inside doRecord, before the options are read; in the main program the options
        // have been read by then.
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
        // The second argument is the recording mode. The main program still prepares WAV because
        // it read the mode before the message changed it, while the add-in prepares WMA.
        EXPECT_EQ(prepared[0].args.at(1), std::to_string(c.modeRecorded));
        EXPECT_EQ(stateSeen, c.stateSeenByTheMessage);
        if (c.variant == SharedCodeVariant::AddIn) {
            EXPECT_EQ(preparationsSeen, 0) << "prepared before the waiting messages ran";
        }
        // Either state will do: the take has to be past its preparation before it is stopped.
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrPausingRecord::instance()
                || manager().State() == SoundMgrRecording::instance();
        }));
        stopTake();
        // The variant applies beyond this test and TearDown does not reset it, so it is put back
        // here for the tests that follow.
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
    }
}
