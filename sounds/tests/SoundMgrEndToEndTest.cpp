#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

// Takes through the sound manager and the real recorder component (libzav-rec.so, registered by
// zavregsvr in this process's private registry), recording in real time from the file-backed
// capture device; ffprobe judges what each take left in the sound's folder.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

namespace {

struct Probe {
    double seconds = -1;
    std::string codec;
    std::string title;
    std::string comment; // where ffprobe shows the bext description
};

Probe probe(const IFileInfoPtr& file)
{
    const auto result = testing_support::ffprobe(file->FullName().toStdString());
    if (!result || result->exitCode != 0 || !result->stream("audio"))
        return {};
    return { std::stod(result->formatValue("duration")), result->stream("audio")->at("codec_name"),
        result->formatValue("TAG:title"), result->formatValue("TAG:comment") };
}

class SoundMgrEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports.push_back(msg); });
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
        manager().doRecord(sound, false);
        ASSERT_TRUE(processEventsUntil([&] { return manager().State() == SoundMgrRecording::instance(); }))
            << (reports.empty() ? std::string() : reports[0].toStdString());
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() != SoundMgrRecording::instance() || manager().getPosition() >= seconds;
        }));
        manager().stop();
    }

    bool waitForIdle()
    {
        return processEventsUntil([&] { return manager().State() == SoundMgrIdle::instance(); }, 30000);
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<QString> reports;
    fs::path dir;
    std::unique_ptr<testing_support::FileSizeLimit> fullDisk;
};

} // namespace

TEST_F(SoundMgrEndToEnd, TakesEndInTheirStoredFilesWithTheirTitles)
{
    struct Case {
        TRecorderMode mode;
        const char* file;
        const char* stored;
        const char* codec;
    };
    for (const Case& c : { Case { rmWma, "take.wma", "Greeting.wma", "wmav2" },
             Case { rmWav, "take.wav", "Greeting.wav", "adpcm_ms" } }) {
        SCOPED_TRACE(c.file);
        reports.clear();
        const ISoundTrackPtr sound = folderSound(c.file);
        sound->setTitle("Greeting");
        record(sound, c.mode, 3.0);
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(manager().Sound(), sound);
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored) << "named after its title";
        const Probe stored = probe(sound->getClassification());
        EXPECT_EQ(stored.codec, c.codec);
        EXPECT_NEAR(stored.seconds, 3.0, 0.25);
        EXPECT_EQ(c.mode == rmWav ? stored.comment : stored.title, "Greeting");
    }
}

TEST_F(SoundMgrEndToEnd, AFullDiskEndsTheTakeWithAnErrorAndKeepsWhatWasWritten)
{
    const ISoundTrackPtr sound = folderSound("full.wav");
    // About a second and a half of 16-bit samples at 22050 Hz.
    record(sound, rmWav, 4.0, 64 * 1024);
    ASSERT_TRUE(waitForIdle());
    fullDisk.reset();
    processEventsUntil([] { return false; }, 300);
    EXPECT_GE(reports.size(), 1u);
    EXPECT_EQ(manager().Sound(), sound) << "the sound stays current";
    const Probe stored = probe(sound->getClassification());
    EXPECT_GT(stored.seconds, 0.5) << sound->getClassification()->FullName().toStdString();
    EXPECT_LT(stored.seconds, 2.0);
    EXPECT_TRUE(sound->getOriginal()->Exists()) << "the working WAV is kept";
}

TEST_F(SoundMgrEndToEnd, AConversionTheComponentCannotFinishLeavesThePcmTake)
{
    // The stored file's name is taken by a folder, so the converted file cannot be put there.
    fs::create_directory(dir / "busy.wav");
    const ISoundTrackPtr sound = folderSound("busy.wav");
    record(sound, rmWav, 1.5);
    ASSERT_TRUE(waitForIdle());
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(manager().Sound(), sound);
    EXPECT_EQ(sound->getClassification()->Name(), "busy1.wav");
    const Probe kept = probe(sound->getClassification());
    EXPECT_EQ(kept.codec, "pcm_s16le");
    EXPECT_NEAR(kept.seconds, 1.5, 0.25);
    EXPECT_EQ(reports.size(), 1u);
}

// A damaged WMA or MP3 chosen in a folder playlist is reported once, though the playlist and the
// sound manager both look at its tags.
TEST_F(SoundMgrEndToEnd, ADamagedWmaOrMp3ChosenInAPlaylistIsReportedOnce)
{
    for (const char* name : { "damaged.mp3", "damaged.wma" }) {
        SCOPED_TRACE(name);
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("damaged");
        testing_support::writeFileBytes(folder / name, testing_support::Bytes(4000, 0x5a));
        reports.clear();
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(folder.string())));
        ASSERT_EQ(playlist.Count(), 1);
        playlist.setSelectedIndex(0);
        manager().setSound(playlist.getSelectedItem());
        // A second report would come as a posted event: give it time to arrive.
        processEventsUntil([&] { return reports.size() > 1; }, 1500);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].contains("header")) << reports[0].toStdString();
        EXPECT_FALSE(playlist.getSelectedItem()->getImplementation()->isHeaderLoaded());
    }
}

// A new take from the folder's playlist, stopped while it was still ready to record, holds no
// sound: it ends as aborted and leaves nothing in the folder, whichever file the mode records into.
TEST_F(SoundMgrEndToEnd, ATakeStoppedBeforeItRecordedLeavesNoFile)
{
    for (const TRecorderMode mode : { rmWma, rmWav }) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("empty-takes");
        useMicrophone(mode, 2.0);
        RecordingOptions* options = manager().getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(mode);
        options->setInstantRecording(false);
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(folder.string())));
        playlist.doRecord(false);
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrPausingRecord::instance() || manager().State()->isIdle();
        })) << (reports.empty() ? std::string() : reports[0].toStdString());
        ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
        ASSERT_FALSE(manager().State()->hasRecordingStarted());
        manager().stop();
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(manager().RecordingAborted());
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}
