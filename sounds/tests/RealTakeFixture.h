#pragma once

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

// Takes through the sound manager and the real recorder component (libzav-rec.so, registered by
// zavregsvr in this process's private registry), recording in real time from the file-backed
// capture device; ffprobe judges what each take left.

namespace sound_takes {

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

struct Probe {
    double seconds = -1;
    std::string codec;
    std::string title;
    std::string comment; // where ffprobe shows the bext description
};

inline Probe probe(const IFileInfoPtr& file)
{
    const auto result = testing_support::ffprobe(file->FullName().toStdString());
    if (!result || result->exitCode != 0 || !result->stream("audio"))
        return {};
    return { std::stod(result->formatValue("duration")), result->stream("audio")->at("codec_name"),
        result->formatValue("TAG:title"), result->formatValue("TAG:comment") };
}

// A take's length in seconds as an independent reader reads it (sox for a WAV, ffprobe for
// another format); -1 when it does not read.
inline double secondsIn(const IFileInfoPtr& file)
{
    return testing_support::soundSeconds(file->FullName().toStdString());
}

class SoundMgrEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) {
            reports.push_back(msg);
            const SoundMgrState* state = SoundMgr::liveState();
            toldIn.push_back(state ? state->className() : "");
        });
        dir = testing_support::TestEnvironment::makeScratchDir("takes");
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    static SoundMgr& manager() { return SoundMgr::getInstance(); }

    ISoundTrackPtr folderSound(const std::string& name)
    {
        return manager().getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(QString::fromStdString((dir / name).string())), nullptr);
    }

    // The file-backed microphone, in the format the component captures in for mode.
    void useMicrophone(TRecorderMode mode, double seconds)
    {
        // The microphone in the format the component captures in: 22050 Hz for WAV takes,
        // 44100 Hz for WMA takes.
        const std::uint32_t rate = mode == rmWav ? 22050 : 44100;
        // One name for every take: the component knows its devices by name for the whole process.
        const fs::path voice
            = fs::path(testing_support::TestEnvironment::makeScratchDir("microphone")).parent_path()
            / "voice.wav";
        testing_support::writePcmWav(
            voice, rate, 1, testing_support::sineSamples(440.0, rate, seconds + 3.0, 9000.0));
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", voice.c_str(), 1), 0);
    }

    // Records sound in mode until the component has taken `seconds`, then stops.
    // With fileSizeLimit, files written from the start of the take on stop at that size, as on a
    // full disk, until fullDisk is reset.
    void record(const ISoundTrackPtr& sound, TRecorderMode mode, double seconds, rlim_t fileSizeLimit = 0)
    {
        useMicrophone(mode, seconds);
        RecordingOptions* options = manager().getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(mode);
        options->setInstantRecording(true);
        if (fileSizeLimit)
            fullDisk = std::make_unique<testing_support::FileSizeLimit>(fileSizeLimit);
        askRecord(sound, false);
        ASSERT_TRUE(processEventsUntil([&] { return manager().State() == SoundMgrRecording::instance(); }))
            << (reports.empty() ? std::string() : reports[0].toStdString());
        ASSERT_TRUE(stopOnceItHolds(seconds));
    }

    // Record on sound, as the user's click asks it; the moment is noted, since a take from the
    // microphone, which speaks in real time, can hold no more than the time since.
    void askRecord(const ISoundTrackPtr& sound, bool continued)
    {
        recordAsked = std::chrono::steady_clock::now();
        manager().doRecord(sound, continued);
    }

    // Asks Stop once the take holds `seconds` (or has ended by itself), and notes what it held
    // then: however late the recorder stops after that, the stored take holds at least that.
    bool stopOnceItHolds(double seconds)
    {
        const bool held = processEventsUntil([&] {
            return manager().State() != SoundMgrRecording::instance() || manager().getPosition() >= seconds;
        });
        heldAtStop = manager().getPosition();
        manager().stop();
        return held;
    }

    // The stored take's length against what it held when Stop was asked and what the microphone
    // can have spoken since Record: all of it, and no sound that was never recorded (an older copy,
    // a take doubled). `before`: the seconds the sound held before Record (a continued take).
    void expectAllItHeld(double stored, double before = 0.0) const
    {
        // A WMA take's last packet and first frame of silence, a position read between buffers.
        constexpr double kFraming = 0.2;
        const double spoken
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - recordAsked).count();
        EXPECT_GE(stored, heldAtStop - kFraming) << "all that the take held when Stop was asked";
        EXPECT_LE(stored, before + spoken + kFraming) << "no more than the microphone spoke since Record";
    }

    // The one sound of the folder's playlist, chosen there and made the manager's sound as a click
    // on it does, once what choosing it posted has been handled. Null, with a failure, when the
    // folder does not hold exactly one sound.
    ISoundTrackPtr chooseTheOneSoundIn(const fs::path& folder)
    {
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(folder.string())));
        EXPECT_EQ(playlist.Count(), 1);
        if (playlist.Count() != 1)
            return nullptr;
        playlist.setSelectedIndex(0);
        const ISoundTrackPtr sound = playlist.getSelectedItem();
        manager().setSound(sound);
        EXPECT_TRUE(testing_support::processPostedEvents());
        return sound;
    }

    bool waitForIdle()
    {
        return processEventsUntil([&] { return manager().State() == SoundMgrIdle::instance(); }, 30000);
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<QString> reports;
    // The manager's state when each report was told.
    std::vector<std::string> toldIn;
    fs::path dir;
    std::unique_ptr<testing_support::FileSizeLimit> fullDisk;
    // The last take's Record and what it held when its Stop was asked (expectAllItHeld).
    std::chrono::steady_clock::time_point recordAsked = std::chrono::steady_clock::now();
    double heldAtStop = 0.0;
};

} // namespace sound_takes
