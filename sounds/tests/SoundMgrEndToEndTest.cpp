#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/tests/RealTakeFixture.h"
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

using namespace sound_takes;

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
    EXPECT_EQ(sound->getOriginal(), nullptr) << "the working copies go once what was written is stored";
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

// Play on a file the component cannot open (a WMA whose packets are noise, a sound whose folder
// was removed since it was listed): the user hears of it once, not once more for a player started
// on nothing, and the manager is idle again.
TEST_F(SoundMgrEndToEnd, APlayWhoseFileCannotBeOpenedIsReportedOnce)
{
    const ISoundTrackPtr noisy = folderSound("noisy.wma");
    record(noisy, rmWma, 1.0);
    ASSERT_TRUE(waitForIdle());
    const fs::path noisyFile = noisy->getClassification()->FullName().toStdString();
    testing_support::writeFileBytes(
        noisyFile, file_fixtures::withNoisePackets(testing_support::readFileBytes(noisyFile)));

    const fs::path gone = testing_support::TestEnvironment::makeScratchDir("removed voice folder");
    testing_support::writePcmWav(
        gone / "message.wav", 22050, 1, testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
    const ISoundTrackPtr removed = manager().getTrackFactory()->newSoundTrack(
        TGlob {}, FileInfo::create(QString::fromStdString((gone / "message.wav").string())), nullptr);
    manager().setSound(removed);
    ASSERT_GT(removed->getDuration(), 0.5);
    fs::remove_all(gone);

    for (const ISoundTrackPtr& sound : { noisy, removed }) {
        SCOPED_TRACE(sound->getClassification()->Name().toStdString());
        reports.clear();
        manager().play(sound);
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(testing_support::processPostedEvents());
        QStringList told;
        for (const QString& report : reports)
            told << report;
        EXPECT_EQ(reports.size(), 1u) << told.join(QStringLiteral(" | ")).toStdString();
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
