#include <gtest/gtest.h>

#include "common/AppProps.h"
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
#include "testing/recorder/WithoutFfmpeg.h"
#include "zavrec/ZavRecErrors.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

// Takes through the sound manager and the real recorder component (libzav-rec.so, registered by
// zavregsvr in this process's private registry), recording in real time from the file-backed
// capture device; ffprobe judges what each take left in the sound's folder.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

using namespace sound_takes;

namespace {

// A take of the folder's playlist started as Record starts it, in mode; the playlist it runs in.
std::unique_ptr<DirectoryPlayList> startFolderTake(const fs::path& folder, TRecorderMode mode, bool instant)
{
    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    EXPECT_NE(options, nullptr);
    if (options) {
        options->setRecMode(mode);
        options->setInstantRecording(instant);
    }
    auto playlist
        = std::make_unique<DirectoryPlayList>(DirectoryInfo::create(QString::fromStdString(folder.string())));
    playlist->doRecord(false);
    return playlist;
}

std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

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
        expectAllItHeld(stored.seconds);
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

// An empty file in the voice folder (a reservation a killed take left, one on a stick that keeps
// no reservation mark, an empty file of the user's) holds no sound: chosen in the folder's
// playlist and played, it is a message 0 seconds long, with no error box and no beep; the file
// stays. A damaged file that is not empty is still told as it is today.
TEST_F(SoundMgrEndToEnd, AnEmptySoundFileIsAMessageWithoutSoundWhileADamagedOneIsStillTold)
{
    struct Case {
        const char* name;
        std::size_t bytes;
        // How a damaged WAV is told: a beep, without a box.
        bool beeps;
    };
    const Case cases[] = {
        { "message.wav", 0, false },
        { "message (2).mp3", 0, false },
        { "message (3).wma", 0, false },
        { "damaged.wav", 4000, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("voice");
        testing_support::writeFileBytes(folder / c.name, testing_support::Bytes(c.bytes, 0x5a));
        reports.clear();
        dialogs->beeps = 0;
        const ISoundTrackPtr sound = chooseTheOneSoundIn(folder);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(dialogs->beeps > 0, c.beeps) << dialogs->beeps;
        // Play is offered for a file with bytes to try, not for an empty one.
        EXPECT_EQ((manager().State()->getEnabled() & sbPlay) != 0, c.bytes != 0);
        if (c.bytes != 0)
            continue;
        EXPECT_EQ(sound->getDuration(), 0.0);
        manager().play(sound);
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(dialogs->beeps, 0);
        EXPECT_EQ(fs::file_size(folder / c.name), 0u) << "the file stays as it was";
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

// A recording cut to its first 3000 bytes (a copy broken off, a disk that filled), within its
// tags: chosen, its damaged header is told once; each Play after that tells once, in words, that
// the file cannot be read, and the manager is idle again.
TEST_F(SoundMgrEndToEnd, EachPlayOfADamagedMp3IsTold)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    const ISoundTrackPtr take = folderSound("take.mp3");
    take->setTitle("Greeting");
    take->setAuthor("Ann");
    // A transcript with its time marks: the tags alone take more than the 3000 bytes kept.
    QString transcript;
    for (int i = 0; i < 200; ++i)
        transcript += QStringLiteral("word {%1.0sec} ").arg(i % 2);
    take->setTranscript(transcript);
    record(take, rmWav, 2.0);
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(probe(take->getClassification()).codec, "mp3")
        << (reports.empty() ? "" : reports[0].toStdString());
    const fs::path file = take->getClassification()->FullName().toStdString();
    testing_support::Bytes bytes = testing_support::readFileBytes(file);
    ASSERT_GT(bytes.size(), 3000u);
    bytes.resize(3000);
    testing_support::writeFileBytes(file, bytes);

    reports.clear();
    const ISoundTrackPtr damaged = manager().getTrackFactory()->newSoundTrack(
        TGlob {}, FileInfo::create(QString::fromStdString(file.string())), nullptr);
    manager().setSound(damaged);
    // A second report would come as a posted event: give it time to arrive.
    processEventsUntil([&] { return reports.size() > 1; }, 1500);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains("header")) << reports[0].toStdString();
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        reports.clear();
        manager().play(damaged);
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_EQ(reports.size(), 1u) << (reports.empty() ? "nothing told" : reports[0].toStdString());
        EXPECT_TRUE(reports[0].contains(QStringLiteral("Error reading audio file")))
            << reports[0].toStdString();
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
        const auto playlist = startFolderTake(folder, mode, false);
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrPausingRecord::instance() || manager().State()->isIdle();
        })) << (reports.empty() ? std::string() : reports[0].toStdString());
        ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
        ASSERT_FALSE(manager().State()->hasRecordingStarted());
        manager().stop();
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(manager().RecordingAborted());
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        const std::vector<std::string> left = entriesOf(folder);
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// Without FFmpeg a take in a WMA mode cannot be written: Record is refused with the component's
// own sentence about FFmpeg, once, and nothing is left in the folder.
TEST_F(SoundMgrEndToEnd, WithoutFfmpegAWmaTakeIsRefusedInTheComponentsOwnWords)
{
    if (!testing_support::runningWithoutFfmpeg())
        return;
    for (const TRecorderMode mode : { rmWma, rmWmaDubbing }) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("no-ffmpeg-takes");
        useMicrophone(rmWma, 2.0);
        reports.clear();
        const auto playlist = startFolderTake(folder, mode, true);
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_EQ(reports.size(), 1u) << reports.front().toStdString();
        EXPECT_TRUE(reports[0].contains(QString::fromLatin1(zavrec::ZAVREC_FFMPEG_LOAD_TEXT)))
            << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("read-only"))) << "the file is not to blame";
        const std::vector<std::string> left = entriesOf(folder);
        EXPECT_TRUE(left.empty()) << left.front();
    }
}
