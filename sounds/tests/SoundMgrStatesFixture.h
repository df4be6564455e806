#pragma once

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

namespace sound_mgr_states {

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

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
inline const std::set<std::string> kTakeMethods { "prepareToRecord", "pause", "resume", "stop",
    "continueRecordingAt", "convert2adpcm", "wav2wma", "wav2mp3", "initPlayback", "startPlayback",
    "stopPlayback", "stopPlaybackAndReleaseFile", "setPlaybackPosition", "pausePlayback", "continuePlaying" };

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

} // namespace sound_mgr_states
