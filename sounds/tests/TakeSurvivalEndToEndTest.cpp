#include "sounds/tests/TakeSurvivalFixture.h"

using namespace take_survival;

// The name a take is stored under is the first of its family no file holds when the take is whole,
// in the extension its mode gives it: never a file that was there, whichever format the names were
// chosen in, nor a file another program put under the name while the take recorded. What was there
// stays byte for byte, and nothing of the take is left but its file.
TEST_F(TakeSurvival, ANewTakeNeverReplacesAFileOfTheFolder)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        std::vector<const char*> present;
        const char* expected;
        // A file another program puts under the take's name while it records.
        const char* meanwhile = nullptr;
    };
    const std::vector<Case> cases {
        { "WMA mode, MP3 preferred, message.wma there", rmWma, tafMp3, { "message.wma" }, "message1.wma" },
        { "WMA mode, MP3 preferred, a row of WMA takes there", rmWma, tafMp3,
            { "message.wma", "message1.wma", "message2.wma" }, "message3.wma" },
        { "WMA mode, WMA preferred, message.wma there", rmWma, tafWma, { "message.wma" }, "message1.wma" },
        { "WAV mode, WMA preferred, message.wma there", rmWav, tafWma, { "message.wma" }, "message1.wma" },
        { "WAV mode, WAV preferred, message.wav there", rmWav, tafWav, { "message.wav" }, "message1.wav" },
        { "WMA mode, a file put under its name meanwhile", rmWma, tafWma, {}, "message1.wma", "message.wma" },
        { "WAV mode, a file put under its name meanwhile", rmWav, tafMp3, {}, "message1.mp3", "message.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("names");
        for (const char* name : c.present)
            ASSERT_NO_FATAL_FAILURE(writeSoundFile(dir / name));
        // Another program's file, ready to be put there in a moment.
        const fs::path theirs = testing_support::TestEnvironment::makeScratchDir("theirs")
            / (c.meanwhile ? c.meanwhile : "unused.wav");
        if (c.meanwhile) {
            ASSERT_NO_FATAL_FAILURE(writeSoundFile(theirs));
        }
        auto before = contentsOf(dir);
        reports.clear();
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 1.0, [&] {
            if (!c.meanwhile)
                return;
            EXPECT_FALSE(fs::exists(dir / c.meanwhile)) << "nothing is made under the name before the end";
            fs::copy_file(theirs, dir / c.meanwhile);
            before = contentsOf(dir);
        });
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.expected);
        expectAllItHeld(secondsIn(sound->getClassification()));
        auto after = contentsOf(dir);
        after.erase(c.expected);
        EXPECT_EQ(after, before) << "every file that was there is as it was, and nothing else is new";
        EXPECT_EQ(sound->getOriginal(), nullptr) << "the working copies go once the take is stored";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// A second program recording into the same folder while a take runs: each finished take lies under
// a name of its own with its own length.
TEST_F(TakeSurvival, TwoProcessesRecordingIntoOneFolderKeepBothTakes)
{
    for (const TRecorderMode mode : { rmWma, rmWav }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        dir = testing_support::TestEnvironment::makeScratchDir("two-programs");
        useMicrophone(mode, 6.0);
        QString theirs;
        const auto child = startChild(mode, "wma", theirs);
        const ISoundTrackPtr ours = recordFromPlaylist(mode, tafWma, 1.0);
        // Both took the same name at Record: only a name until each take was whole.
        theirs = stopChildAndRead(*child).stored;
        ASSERT_NE(ours, nullptr);
        EXPECT_NE(ours->getClassification()->FullName(), theirs);
        const Probe mine = probe(ours->getClassification());
        const Probe other = probe(FileInfo::create(theirs));
        expectAllItHeld(mine.seconds);
        EXPECT_GT(other.seconds, mine.seconds)
            << "the other program recorded from before our take to after it";
        EXPECT_EQ(contentsOf(dir).size(), 2u);
    }
}

// A program killed in the middle of a take leaves its record; the next start finds the take and
// puts it into the folder, mended, under a name that says it was recovered, and nothing of the
// take is left behind.
// A voice folder on a FAT stick (no hard links, no marks, no rename that refuses a name) is no
// different.
TEST_F(TakeSurvival, ATakeWhoseProgramWasKilledIsRecoveredAtTheNextStart)
{
    struct Case {
        TRecorderMode mode;
        const char* recovered;
        bool onStick;
    };
    for (const Case& c :
        { Case { rmWav, "message (recovered).wav", false }, Case { rmWma, "message (recovered).wma", false },
            Case { rmWav, "message (recovered).wav", true },
            Case { rmWma, "message (recovered).wma", true } }) {
        SCOPED_TRACE(std::string(c.recovered) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("killed", c.onStick, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(c.mode, 8.0);
        QString stored;
        const auto child = startChild(c.mode, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        ASSERT_FALSE(recordsLeft().empty()) << "the killed take left its record";

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
        // The child had recorded a second; a WMA take loses at most the packet it was writing.
        EXPECT_GE(secondsIn(FileInfo::create(result.recovered[0])), 0.75);
        EXPECT_EQ(namesIn(QString::fromStdString(dir.string())), std::vector<std::string> { c.recovered })
            << "no reservation and no half-written file is left";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is recovered once";
    }
}

// A take whose record is removed while it records and whose program is then killed: its audio
// went with the program, so the next start has nothing to recover and says nothing of it.
TEST_F(TakeSurvival, AKilledTakeWhoseRecordWasRemovedLeavesNothingToRecover)
{
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        dir = testing_support::TestEnvironment::makeScratchDir("killed-removed");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(mode, 8.0);
        QString stored;
        const auto child = startChild(mode, "wma", stored);
        ASSERT_NO_FATAL_FAILURE(killWithoutItsRecord(*child));

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u',').toStdString();
        EXPECT_TRUE(result.damaged.isEmpty()) << result.damaged.join(u',').toStdString();
        EXPECT_TRUE(result.left.isEmpty() && result.stuck.isEmpty()) << result.left.join(u',').toStdString();
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// Nothing of a running take is in its voice folder, on a FAT stick as anywhere: no name made for
// it, no hidden file. A take killed with its record gone (its audio went with its program) leaves
// nothing there either; the next start has nothing to tell.
TEST_F(TakeSurvival, ARunningOrKilledTakeLeavesNothingInItsVoiceFolder)
{
    struct Case {
        TRecorderMode mode;
        const char* format;
        bool onStick;
    };
    for (const Case& c : { Case { rmWav, "wav", false }, Case { rmWav, "mp3", true },
             Case { rmWma, "wma", false }, Case { rmWma, "wma", true } }) {
        SCOPED_TRACE(std::string(c.format) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("nothing-in-voice", c.onStick, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        QString name;
        const auto child = startChild(c.mode, c.format, name);
        EXPECT_FALSE(QFileInfo::exists(name)) << "only a name until the take is whole";
        EXPECT_TRUE(namesIn(voice).empty()) << namesIn(voice).front();
        ASSERT_NO_FATAL_FAILURE(killWithoutItsRecord(*child));

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.recovered.isEmpty() && result.damaged.isEmpty());
        EXPECT_TRUE(UnfinishedTakes::message(result).isEmpty())
            << UnfinishedTakes::message(result).toStdString();
        EXPECT_TRUE(namesIn(voice).empty()) << namesIn(voice).front();
    }
}

// A take that cannot be put into the sound's folder (new, or continued from the sound as the
// sound-edit wizard does): a file the sound had stays as it was; the take goes into the
// voice-message folder when that takes it, else stays in its record where no clean-up reaches it;
// one message says where, and the next start with room recovers it whole.
TEST_F(TakeSurvival, ATakeThatCannotBeStoredIsKeptWhereTheUserFindsIt)
{
    struct Case {
        const char* what;
        bool continued;
        bool voiceFolderElsewhere;
    };
    for (const Case& c : { Case { "new take, voice folder elsewhere", false, true },
             Case { "new take, voice folder read-only too", false, false },
             Case { "continued take, voice folder elsewhere", true, true },
             Case { "continued take, voice folder read-only too", true, false } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unstorable");
        const fs::path voice
            = c.voiceFolderElsewhere ? testing_support::TestEnvironment::makeScratchDir("voice") : dir;
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(voice.string())));
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
        ISoundTrackPtr sound = folderSound("talk.wma");
        double seconds = 1.5;
        double heldBefore = 0.0;
        if (c.continued) {
            sound = recordFromPlaylist(rmWav, tafWma, 1.0);
            ASSERT_NE(sound, nullptr);
            heldBefore = secondsIn(sound->getClassification());
            // What the sound-edit wizard does before it continues a take: the sound as PCM.
            sound->setOriginal(tempWavFileFor(sound->getClassification()));
            bool decoded = false;
            manager().convertWmaOrMp3ToWav(sound->getClassification(), sound->getOriginal(), &decoded);
            ASSERT_TRUE(decoded);
            seconds = 2.5;
        }
        const auto before = contentsOf(dir);
        reports.clear();
        {
            useMicrophone(rmWav, seconds);
            manager().getRecordingOptions()->setRecMode(rmWav);
            manager().getRecordingOptions()->setInstantRecording(true);
            askRecord(sound, c.continued);
            ASSERT_TRUE(
                processEventsUntil([&] { return manager().State() == SoundMgrRecording::instance(); }));
            // From now on the folder takes nothing.
            testing_support::ReadOnlyFolder readOnly(dir);
            ASSERT_TRUE(stopOnceItHolds(seconds));
            ASSERT_TRUE(waitForIdle());
        }
        EXPECT_EQ(contentsOf(dir), before) << "what the folder held is as it was";
        ASSERT_EQ(reports.size(), 1u) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        if (c.voiceFolderElsewhere) {
            const IFileInfoPtr rescued = sound->getClassification();
            EXPECT_EQ(rescued->Directory()->FullName(), QString::fromStdString(voice.string()));
            EXPECT_TRUE(reports[0].contains(rescued->FullName())) << reports[0].toStdString();
            const Probe kept = probe(rescued);
            EXPECT_EQ(kept.codec, "wmav2");
            expectAllItHeld(kept.seconds, heldBefore);
            EXPECT_TRUE(recordsLeft().empty());
            continue;
        }
        EXPECT_TRUE(reports[0].contains(TakeJournal::takesFolder())) << reports[0].toStdString();
        ASSERT_EQ(recordsLeft().size(), 1u);
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), QString::fromStdString(dir.string()));
        EXPECT_TRUE(result.recovered[0].endsWith(" (recovered).wma")) << result.recovered[0].toStdString();
        expectAllItHeld(secondsIn(FileInfo::create(result.recovered[0])), heldBefore);
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// Without FFmpeg a WAV-mode take cannot be converted into the WMA it was to be stored as: the
// take ends (the program returns to idle and quits when asked), it is kept as PCM beside its name,
// and the user reads the component's own sentence about FFmpeg.
TEST_F(TakeSurvival, WithoutFfmpegATakeEndsKeptAsPcmAndSaysWhy)
{
    // A folder first on the library path whose FFmpeg libraries are no libraries at all.
    const fs::path broken = testing_support::TestEnvironment::makeScratchDir("no-ffmpeg");
    for (const auto library : { platform::wmf::ff::Library::Avutil, platform::wmf::ff::Library::Swresample,
             platform::wmf::ff::Library::Avcodec, platform::wmf::ff::Library::Avformat })
        testing_support::writeFileBytes(
            broken / platform::wmf::ff::soname(library), testing_support::Bytes(64, 0));
    useMicrophone(rmWav, 4.0);
    QString reserved;
    const auto child = startChild(rmWav, "wma", reserved, QString::fromStdString(broken.string()));
    const Ending ending = stopChildAndRead(*child);
    ASSERT_FALSE(ending.stored.isEmpty()) << "the take ended and the program quit";
    EXPECT_TRUE(ending.stored.endsWith(QLatin1String(".wav"))) << ending.stored.toStdString();
    const Probe kept = probe(FileInfo::create(ending.stored));
    EXPECT_EQ(kept.codec, "pcm_s16le");
    EXPECT_GT(kept.seconds, 0.9);
    ASSERT_EQ(ending.reports.size(), 1) << ending.reports.join(u'|').toStdString();
    EXPECT_TRUE(ending.reports[0].contains(QLatin1String("FFmpeg"))) << ending.reports[0].toStdString();
    EXPECT_TRUE(ending.reports[0].contains(ending.stored)) << ending.reports[0].toStdString();
    EXPECT_FALSE(QFile::exists(reserved)) << "nothing was made under the name it was to have";
}

// A WMA take that meets a file-size limit (a disk full while the writer cannot keep room ahead): the
// take ends with what its writer finished, mended into a whole file, stored under its own name at
// once or, without the room for the mend, kept for the next start, which puts it in; one message
// says where the take is, and nothing of it is left in hidden working files.
TEST_F(TakeSurvival, AWmaTakeThatMeetsAFullDiskKeepsWhatWasWritten)
{
    const ISoundTrackPtr sound = folderSound("full.wma");
    // About four seconds of the voice profile's 24 kbit/s.
    record(sound, rmWma, 8.0, 12 * 1024);
    ASSERT_TRUE(waitForIdle());
    fullDisk.reset();
    ASSERT_FALSE(reports.empty());
    const bool storedAtOnce = QFileInfo::exists(QString::fromStdString((dir / "full.wma").string()));
    EXPECT_TRUE(reports.back().contains(
        storedAtOnce ? QString::fromStdString((dir / "full.wma").string()) : TakeJournal::takesFolder()))
        << reports.back().toStdString();
    UnfinishedTakes::recover();
    const std::vector<std::string> names = namesIn(QString::fromStdString(dir.string()));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front(), storedAtOnce ? "full.wma" : "full (recovered).wma");
    const Probe kept = probe(FileInfo::create(QString::fromStdString((dir / names.front()).string())));
    EXPECT_EQ(kept.codec, "wmav2");
    EXPECT_GT(kept.seconds, 1.5);
    EXPECT_LT(kept.seconds, 6.0);
    EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
}

// An office program killed after a take went into a document it never saved: the take waits in
// the journal, and the next start puts it into the voice-message folder.
TEST_F(TakeSurvival, ATakeInADocumentOfAKilledOfficeProgramIsRecovered)
{
    useMicrophone(rmWav, 4.0);
    QString stored;
    const auto child = startChild(rmWav, "wma", stored, {}, true);
    QFile(stopFile()).open(QIODevice::WriteOnly);
    ASSERT_TRUE(processEventsUntil([&] {
        child->waitForReadyRead(10);
        return child->canReadLine() || child->state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(QString::fromUtf8(child->readLine()).startsWith(QLatin1String("stored ")))
        << "the take was stored";
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    QFile::remove(stopFile());
    // The next boot empties the temporary folders, the office program's working files with them.
    QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName()).removeRecursively();

    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
    // The office program's working folder is no folder of the user's: the take goes into the
    // voice-message folder (the one take_child set).
    EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), QString::fromStdString(dir.string()));
    EXPECT_GT(secondsIn(FileInfo::create(result.recovered[0])), 0.9);
    EXPECT_TRUE(recordsLeft().empty());
}

// The private journal cannot protect a take at Record: it cannot be written (a read-only home), or
// its file system has less room than a long take needs. The take is recorded all the same, hidden
// beside the name it is to be stored under, and the user is told once, at Record, that it is not
// protected; Stop stores it whole, and nothing of it is left beside it. Nothing of the journal is
// ever made in the voice folder instead.
TEST_F(TakeSurvival, AnUnprotectedTakeIsToldOnceAtRecordAndStoredWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        const char* format;
        bool nearlyFull;
    };
    for (const Case& c : { Case { "WAV mode, the journal read-only", rmWav, "mp3", false },
             Case { "WMA mode, the journal read-only", rmWma, "wma", false },
             Case { "WAV mode, the journal nearly full", rmWav, "wav", true },
             Case { "WMA mode, the journal nearly full", rmWma, "wma", true } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unprotected");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        std::optional<testing_support::SmallTmpfs> small;
        if (c.nearlyFull) {
            small.emplace(TakeJournal::takesFolder().toStdString(), 112);
            if (!small->mounted())
                GTEST_SKIP() << "no small file system can be mounted here: " << small->why();
        } else {
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        }
        QString stored;
        const auto child = startChild(c.mode, c.format, stored);
        ASSERT_EQ(earlyReports.size(), 1) << earlyReports.join(u'|').toStdString();
        EXPECT_TRUE(earlyReports[0].contains(QLatin1String("not protected")))
            << earlyReports[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(stored)) << "only a name until the take is whole";
        const Ending ending = stopChildAndRead(*child);
        EXPECT_TRUE(ending.reports.isEmpty()) << ending.reports.join(u'|').toStdString();
        ASSERT_FALSE(ending.stored.isEmpty());
        EXPECT_GT(secondsIn(FileInfo::create(ending.stored)), 0.9);
        EXPECT_EQ(
            namesIn(voice), std::vector<std::string> { QFileInfo(ending.stored).fileName().toStdString() })
            << "nothing of the take is left beside it";
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// A title the user types while a take runs is the title of the take a later start recovers, in its
// name and in the file.
TEST_F(TakeSurvival, ATitleTypedDuringAKilledTakeIsTheRecoveredTakesTitle)
{
    struct Case {
        TRecorderMode mode;
        const char* recovered;
        bool onStick;
    };
    for (const Case& c : { Case { rmWav, "Shopping list (recovered).wav", false },
             Case { rmWma, "Shopping list (recovered).wma", false },
             Case { rmWma, "Shopping list (recovered).wma", true } }) {
        SCOPED_TRACE(std::string(c.recovered) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("titled", c.onStick, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(c.mode, 8.0);
        QString stored;
        const auto child = startChild(c.mode, "wma", stored, {}, false, QStringLiteral("Shopping list"));
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
        const Probe recovered = probe(FileInfo::create(result.recovered[0]));
        EXPECT_EQ(c.mode == rmWav ? recovered.comment : recovered.title, "Shopping list");
    }
}

// A killed take whose folder cannot be written when the next program starts (a folder nothing may
// be written in, a disk mounted read-only) stays in its record; the user is told where it is kept
// and that the first start that finds the folder writable puts it in, never that no start can. A
// start once the folder is writable again does.
TEST_F(TakeSurvival, AKilledTakeWhoseFolderCannotBeWrittenWaitsForAStartThatCanWriteIt)
{
    struct Case {
        const char* what;
        bool mounted;
    };
    for (const Case& c :
        { Case { "a folder nothing may be written in", false }, Case { "a disk mounted read-only", true } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unwritable");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(rmWma, 8.0);
        QString stored;
        const auto child = startChild(rmWma, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        ASSERT_EQ(recordsLeft().size(), 1u);
        {
            std::optional<testing_support::ReadOnlyFolder> readOnly;
            std::optional<testing_support::ReadOnlyMount> mount;
            if (c.mounted) {
                mount.emplace(dir);
                if (!mount->mounted())
                    GTEST_SKIP() << "no read-only mount can be made here: " << mount->why();
            } else {
                readOnly.emplace(dir);
            }
            const UnfinishedTakes::Result result = UnfinishedTakes::recover();
            EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u',').toStdString();
            EXPECT_TRUE(result.left.isEmpty() && result.stuck.isEmpty())
                << result.left.join(u',').toStdString() << result.stuck.join(u',').toStdString();
            EXPECT_EQ(result.waiting.size(), 1);
            const QString told = UnfinishedTakes::message(result);
            EXPECT_TRUE(told.contains(TakeJournal::takesFolder())) << told.toStdString();
            EXPECT_TRUE(
                told.contains(QLatin1String("the first start that finds the folder writable puts it in")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QLatin1String("cannot mend"))) << told.toStdString();
            EXPECT_EQ(namesIn(voice), std::vector<std::string> {}) << "nothing was made in the folder";
            EXPECT_EQ(recordsLeft().size(), 1u);
        }
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), voice);
        // What the writer had finished when the take was killed, a second's sound less its last pieces.
        EXPECT_GT(secondsIn(FileInfo::create(result.recovered[0])), 0.5);
        EXPECT_TRUE(UnfinishedTakes::message(result).contains(QLatin1String("has been recovered")));
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// A program starting while another records into the same folder finds nothing of the other's take
// there to read (nothing is made before the take is whole); an empty sound file holds no sound,
// while a damaged one is reported as before.
TEST_F(TakeSurvival, AnotherProgramsRunningTakeIsNothingToReadAndAnEmptyFileNoDamagedSound)
{
    useMicrophone(rmWma, 8.0);
    QString theirs;
    const auto child = startChild(rmWma, "wma", theirs);
    EXPECT_FALSE(QFileInfo::exists(theirs)) << "the other take is only a name while it runs";
    reports.clear();
    DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(dir.string())));
    EXPECT_EQ(playlist.Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    stopChild(*child);
    EXPECT_GT(secondsIn(FileInfo::create(theirs)), 0.9) << "and whole once it ended";

    QFile(QString::fromStdString((dir / "stray.wma").string())).open(QIODevice::WriteOnly);
    const ISoundTrackPtr stray = folderSound("stray.wma");
    stray->getHeaderEditor()->loadHeaderInfo(stray, true);
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_TRUE(reports.empty()) << "an empty sound file: " << reports.front().toStdString();

    testing_support::writeFileBytes(dir / "damaged.wma", testing_support::Bytes(4000, 0x5a));
    const ISoundTrackPtr damaged = folderSound("damaged.wma");
    damaged->getHeaderEditor()->loadHeaderInfo(damaged, true);
    EXPECT_TRUE(processEventsUntil([&] { return !reports.empty(); }, 10000))
        << "a damaged sound file is reported as unreadable";
}

// A take into a voice-message folder that fills up during the take: the take is recorded whole
// into its record, stays there when the folder cannot take it, and one message says which folder's
// disk is full and that the take waits for the next start (never the name of a working file of the
// journal as what is full); the next start with room puts all of it into the voice-message folder.
TEST_F(TakeSurvival, ATakeIntoAFullVoiceFolderIsKeptWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* name;
    };
    for (const Case& c : { Case { "WMA mode", rmWma, tafWma, "long.wma" },
             Case { "WAV mode, stored as WAV", rmWav, tafWav, "long.wav" } }) {
        SCOPED_TRACE(c.what);
        testing_support::SmallTmpfs small(
            testing_support::TestEnvironment::makeScratchDir("small") / "voice", 16);
        if (!small.mounted())
            GTEST_SKIP() << "no small file system can be mounted here: " << small.why();
        dir = small.folder();
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), c.format);
        reports.clear();
        const ISoundTrackPtr sound = folderSound(c.name);
        record(sound, c.mode, 8.0);
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(reports.size(), 1u) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        const QString& said = reports[0];
        EXPECT_TRUE(said.contains(QStringLiteral("the disk that holds %1 is full").arg(voice)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("next start"))) << said.toStdString();
        EXPECT_TRUE(said.contains(TakeJournal::takesFolder())) << "where it waits: " << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String(": No space left on device"))) << said.toStdString();
        ASSERT_EQ(recordsLeft().size(), 1u) << "the take stays in its record";

        const fs::path roomy = testing_support::TestEnvironment::makeScratchDir("roomy");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(roomy.string())));
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        expectAllItHeld(secondsIn(FileInfo::create(result.recovered[0])));
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// A voice folder on a FAT stick (no hard links, no marks, no rename that refuses a name): a take
// stopped as usual is stored whole, and a title given to it later renames it and tags it.
TEST_F(TakeSurvival, ATakeOnAFatStickIsStoredAndTakesItsTitleAsItsName)
{
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("stick", true, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        reports.clear();
        const ISoundTrackPtr sound = recordFromPlaylist(mode, tafMp3, 1.0);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        const QString extension = mode == rmWav ? QStringLiteral(".mp3") : QStringLiteral(".wma");
        EXPECT_EQ(sound->getClassification()->Name(), QStringLiteral("message") + extension);
        expectAllItHeld(secondsIn(sound->getClassification()));

        sound->setTitle(QStringLiteral("Call the plumber"));
        const IFileInfoPtr titled = FileInfo::create(
            QString::fromStdString(dir.string()) + QStringLiteral("/Call the plumber") + extension);
        sound->getHeaderEditor()->writeHeaderInfo(sound, titled);
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(namesIn(QString::fromStdString(dir.string())),
            std::vector<std::string> { titled->Name().toStdString() });
        const auto tagged = testing_support::ffprobe(titled->FullName().toStdString());
        ASSERT_TRUE(tagged && tagged->exitCode == 0);
        EXPECT_EQ(tagged->formatValue("TAG:title"), "Call the plumber");
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// The record of a take removed while it records (as the start of a program on another computer
// does to a shared voice-message folder, or a user's rm -rf): the recorder goes on writing into
// the file whose name went, which the take holds open, so the take is stored whole under its name
// with nothing said, and no record is left behind.
TEST_F(TakeSurvival, ATakeWhoseRecordIsRemovedWhileItRecordsIsStoredWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* stored;
    };
    for (const Case& c : { Case { "WAV mode, WAV preferred", rmWav, tafWav, "message.wav" },
             Case { "WAV mode, MP3 preferred", rmWav, tafMp3, "message.mp3" },
             Case { "WMA mode", rmWma, tafWma, "message.wma" } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("record-removed");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        reports.clear();
        QStringList removed;
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 2.0, [&] {
            for (const QString& name :
                QDir(TakeJournal::takesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (QDir(TakeJournal::takesFolder() + u'/' + name).removeRecursively())
                    removed << name;
        });
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(removed.size(), 1) << "the take's record was removed while it recorded";
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored);
        const auto files = contentsOf(dir);
        ASSERT_EQ(files.size(), 1u) << "the take, and nothing else";
        EXPECT_EQ(files.begin()->first, c.stored);
        expectAllItHeld(secondsIn(FileInfo::create(QString::fromStdString((dir / c.stored).string()))));
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// Files the suite wrote (a WAV take stored as WAV, a copy, a file given new content) carry no
// working mark, so the user's backups of them under names of a working file's shape, made by mv,
// cp -a and rsync -X, survive the next start's sweep of the folder.
TEST_F(TakeSurvival, BackupsOfTheSuitesFilesSurviveTheNextStartsSweep)
{
    dir = testing_support::TestEnvironment::makeScratchDir("backups");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    const ISoundTrackPtr sound = recordFromPlaylist(rmWav, tafWav, 1.0);
    ASSERT_NE(sound, nullptr);
    const QString take = sound->getClassification()->FullName();
    const QString folder = QString::fromStdString(dir.string());
    ASSERT_TRUE(posix_files::copyFile(take, folder + QStringLiteral("/copied.wav"), false, nullptr));
    ASSERT_TRUE(posix_files::replaceContent(folder + QStringLiteral("/notes.txt"), "new notes", nullptr));

    struct Backup {
        const char* what;
        std::vector<std::string> command;
        const char* made;
    };
    const std::string d = dir.string() + "/";
    const Backup backups[] = {
        { "the take moved aside", { "mv", d + "message.wav", d + ".message.wav.backup" },
            ".message.wav.backup" },
        { "the copy copied with cp -a", { "cp", "-a", d + "copied.wav", d + ".copied.wav.copy-2" },
            ".copied.wav.copy-2" },
        { "the notes copied with rsync -X", { "rsync", "-X", d + "notes.txt", d + ".notes.txt.Old001" },
            ".notes.txt.Old001" },
    };
    for (const Backup& b : backups) {
        SCOPED_TRACE(b.what);
        const auto done = testing_support::runProgram(b.command);
        ASSERT_EQ(done.exitCode, 0) << done.err;
        EXPECT_EQ(platform::files::workingMark(d + b.made), std::nullopt);
    }
    const auto before = contentsOf(dir);
    EXPECT_TRUE(TakeLeftovers::removeAbandoned(folder).isEmpty());
    EXPECT_EQ(contentsOf(dir), before) << "every backup is as it was";
}

// A journal whose file system cannot tell its free room (FAT through FUSE reports no blocks at all)
// is not taken for a full one: the take is kept there, protected wherever the driver keeps a named
// record whole, and nobody is told otherwise; stored whole at Stop either way.
TEST_F(TakeSurvival, AJournalThatCannotTellItsRoomProtectsTheTake)
{
    testing_support::FatStick stick(TakeJournal::takesFolder().toStdString());
    ASSERT_TRUE(stick.mounted()) << stick.why();
    struct statvfs fs { };
    ASSERT_EQ(::statvfs(stick.folder().c_str(), &fs), 0);
    if (fs.f_blocks != 0)
        GTEST_SKIP() << "this FAT driver tells its room";
    dir = testing_support::TestEnvironment::makeScratchDir("fat-journal");
    const QString voice = QString::fromStdString(dir.string());
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    useMicrophone(rmWav, 8.0);
    QString stored;
    const auto child = startChild(rmWav, "wav", stored);
    expectARecordWholeOrTheTakeToldUnprotected();
    const Ending ending = stopChildAndRead(*child);
    EXPECT_TRUE(ending.reports.isEmpty()) << ending.reports.join(u'|').toStdString();
    EXPECT_GT(secondsIn(FileInfo::create(ending.stored)), 0.9);
    EXPECT_TRUE(recordsLeft().empty());
}

// The journal on a FAT stick through fusefat, which loses a folder's files when the folder is
// renamed, as a record is when it is named, and takes no new files in it after: no record that no
// start would adopt is left, the take runs beside its name and the user is told so at Record; killed,
// it is put in by the next start.
TEST_F(TakeSurvival, ATakeKilledWithItsJournalOnAFatStickIsPutInByTheNextStart)
{
    // Room for all a WAV mode take writes in its record, where the driver tells its room.
    testing_support::FatStick stick(TakeJournal::takesFolder().toStdString(), 640);
    ASSERT_TRUE(stick.mounted()) << stick.why();
    dir = testing_support::TestEnvironment::makeScratchDir("fat-journal");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    useMicrophone(rmWav, 8.0);
    QString stored;
    const auto child = startChild(rmWav, "wav", stored);
    expectARecordWholeOrTheTakeToldUnprotected();
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    ASSERT_EQ(result.recovered.size(), 1) << "the killed take is put in by the next start";
    EXPECT_GT(secondsIn(FileInfo::create(result.recovered[0])), 0.0);
    EXPECT_TRUE(recordsLeft().empty());
}
