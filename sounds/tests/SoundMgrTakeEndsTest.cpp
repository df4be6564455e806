#include "sounds/tests/SoundMgrStatesFixture.h"

#include <cmath>

using namespace sound_mgr_states;

// Never lose a take: however a take ends (a failed conversion, an error of the component, a full
// disk, a document never saved), what it holds is kept and its record settled.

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

// A take ends on its conversion's failure, which the component tells as an error and then as the
// conversion's end (rsIdle), both from its converter's thread: the end can come late, only once
// the next take is being prepared (held here after the error). That take goes on: the end of a
// conversion is no failed preparation, which is told by its error.
TEST_F(SoundMgrStatesTest, AFailedConversionsEndToldLateLeavesTheNextTakeStarting)
{
    setMode(rmWav, true);
    reports.clear();
    fake()->setConversionFailure(static_cast<HRESULT>(0x80070070)); // disk full
    fake()->holdConversionEnd();
    startTake(folderSound("first.wav"));
    manager().stop();
    ASSERT_TRUE(fake()->waitUntilConversionEndHeld(std::chrono::seconds(10)));
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance())) << "the failure ended the take";
    ASSERT_TRUE(testing_support::processPostedEvents());
    ASSERT_EQ(reports.size(), 1u) << "where the first take is";
    fake()->setConversionFailure(S_OK);

    // Reached past the client, whose lock the held preparation keeps.
    const auto component = fake();
    component->holdNextCall("prepareToRecord");
    const ISoundTrackPtr next = folderSound("next.wav");
    manager().doRecord(next, false);
    ASSERT_TRUE(component->waitUntilHeld(std::chrono::seconds(10)));
    component->releaseConversionEnd();
    ASSERT_TRUE(component->waitForEvents(std::chrono::seconds(10)));
    ASSERT_TRUE(testing_support::processPostedEvents());
    const SoundMgrState* whilePrepared = manager().State();
    component->releaseHeld();
    ASSERT_EQ(whilePrepared, SoundMgrInitializingRecord::instance()) << whilePrepared->className();

    ASSERT_TRUE(processEventsUntil([&] { return manager().State() == SoundMgrRecording::instance(); }));
    stopTake();
    EXPECT_EQ(manager().Sound(), next);
    EXPECT_EQ(next->getClassification()->Name(), "next.wav");
    EXPECT_NEAR(probe(next->getClassification()).first, 1.0, 0.01) << "the next take is stored whole";
    EXPECT_EQ(reports.size(), 1u) << reports.back().text.toStdString();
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
