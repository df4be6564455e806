#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "platform/files/FileCalls.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "sounds/tests/TakeRecordFixtures.h"
#include "testing/FileStepFaults.h"
#include "testing/RiffBuilder.h"
#include "testing/SmallTmpfs.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Where a take's files are made at Record: in a record of the private journal when the journal can
// keep the take (room for all it writes there, a folder of its own, a record that stays whole once
// named), else hidden beside the name the take is stored under, and the user told once that it is
// not protected. Over the fake component: a take of a second, stored at Stop.

namespace {

namespace fs = std::filesystem;
using namespace tellora;

constexpr double kTakeSeconds = 1.0;

// Every file under folder (never following a link) with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto bytes = entry.is_regular_file() && !entry.is_symlink()
            ? testing_support::readFileBytes(entry.path())
            : testing_support::Bytes {};
        files[entry.path().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

class TakePlace : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        voice = testing_support::TestEnvironment::makeScratchDir("voice");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(voice.string())));
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWav);
    }

    // Record pressed in the voice folder's playlist: the take runs.
    void record(TRecorderMode mode)
    {
        RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(mode);
        options->setInstantRecording(true);
        playlist = std::make_unique<DirectoryPlayList>(
            DirectoryInfo::create(QString::fromStdString(voice.string())));
        playlist->doRecord(false);
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return SoundMgr::getInstance().State() == SoundMgrRecording::instance(); }));
        fake()->setTakeSeconds(kTakeSeconds);
        QCoreApplication::processEvents();
    }

    // Stop: the take is stored; what the voice folder then holds that the user sees.
    std::vector<std::string> stop()
    {
        SoundMgr& manager = SoundMgr::getInstance();
        manager.stop();
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
        EXPECT_TRUE(testing_support::processPostedEvents());
        playlist.reset();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(voice))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::vector<fs::path> records()
    {
        std::vector<fs::path> found;
        const fs::path journal = TakeJournal::takesFolder().toStdString();
        if (fs::is_directory(journal))
            for (const auto& record : fs::directory_iterator(journal))
                found.push_back(record.path());
        return found;
    }

    // Whether the running take's files are in a record of the journal, not beside its name.
    bool takeIsInARecord() const
    {
        bool hiddenBeside = false;
        for (const auto& entry : fs::directory_iterator(voice))
            hiddenBeside = hiddenBeside || entry.path().filename().string().front() == '.';
        return records().size() == 1 && !hiddenBeside;
    }

    QString told() const
    {
        QStringList said;
        for (const auto& shown : dialogs->shown)
            said << shown.text;
        for (const auto& report : reports)
            said << report.text;
        return said.join(u'\n');
    }

    // A take without a record is told so at Record once per program (the first one), and never
    // again: the cases of this program may run in one process.
    void expectToldUnprotectedOnce()
    {
        static bool toldInThisProcess = false;
        EXPECT_EQ(told().contains(QLatin1String("not protected")), !toldInThisProcess)
            << told().toStdString();
        toldInThisProcess = true;
    }

    fs::path voice;
    std::unique_ptr<DirectoryPlayList> playlist;
};

// The room the journal must have at Record counts every whole file the take writes into its record
// while it runs: in WAV mode the working WAV and the recorder's unprocessed twin of it, in WMA mode
// the one file. With less, the take runs beside its name and the user is told so; either way Stop
// stores it.
TEST_F(TakePlace, TheRoomAtRecordCountsEveryFileTheTakeWrites)
{
    struct Row {
        const char* what;
        TRecorderMode mode;
        std::size_t journalMiB;
        bool inARecord;
    };
    const Row rows[] = {
        { "WAV mode, room for one whole file of a long take, not for its twin", rmWav, 384, false },
        { "WMA mode, room for its one file", rmWma, 384, true },
        { "WAV mode, room for both", rmWav, 640, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(TakeJournal::takesFolder()).removeRecursively();
        testing_support::SmallTmpfs journal(TakeJournal::takesFolder().toStdString(), row.journalMiB * 1024);
        if (!journal.mounted())
            GTEST_SKIP() << "no file system of its own can be mounted here: " << journal.why();
        dialogs->shown.clear();
        ASSERT_NO_FATAL_FAILURE(record(row.mode));
        EXPECT_EQ(takeIsInARecord(), row.inARecord);
        if (!row.inARecord)
            expectToldUnprotectedOnce();
        const std::vector<std::string> stored = stop();
        // (The fake component writes PCM whatever the mode: only a WAV mode take is a sound to keep.)
        if (row.mode == rmWav)
            EXPECT_EQ(stored.size(), 1u) << "stored at Stop";
        for (const std::string& name : stored)
            EXPECT_NE(name.front(), '.') << name << " left beside it";
        EXPECT_TRUE(records().empty());
        for (const std::string& name : stored)
            fs::remove(voice / name);
    }
}

// The journal's folder, or the "Tellora" folder above it, is a link to the user's music folder (a
// user's own arrangement, a sync tool's): the journal is not used. A take runs beside its name, told
// that it is not protected, and is stored at Stop; a start that finds records an earlier build left
// in the voice folder tells the user where they are, at every start since it cannot write down that
// it told. Nothing is made in, written to or replaced in the folder the link leads to.
class TakePlaceThroughALink : public TakePlace, public ::testing::WithParamInterface<const char*> { };

TEST_P(TakePlaceThroughALink, NothingIsWrittenThroughALinkInTheJournalsPlace)
{
    const fs::path journal = TakeJournal::takesFolder().toStdString();
    const fs::path linked = std::string(GetParam()) == "Takes" ? journal : journal.parent_path();
    const fs::path music = testing_support::TestEnvironment::makeScratchDir("home") / "Music";
    fs::create_directories(music / "Album1");
    testing_support::writeFileBytes(music / "Album1" / "track.wav", take_fixtures::killedCapture(0.2));
    testing_support::writeFileBytes(
        music / "told-earlier-records", testing_support::Bytes { 'm', 'i', 'n', 'e' });
    fs::remove_all(linked);
    fs::create_directory_symlink(music, linked);
    // A record an earlier build left in the voice folder, to be told of.
    take_fixtures::RecordSpec earlier;
    earlier.note.capture = QStringLiteral("message.wav");
    earlier.files["message.wav"] = take_fixtures::killedCapture(0.3);
    take_fixtures::makeRecord(voice / ".tellora-takes", earlier, "20261201-101010-4242-abc");
    const auto before = snapshot(music);

    ASSERT_NO_FATAL_FAILURE(record(rmWav));
    EXPECT_FALSE(TakeRecord::isJournalRoot(TakeJournal::takesFolder()));
    expectToldUnprotectedOnce();
    EXPECT_EQ(snapshot(music), before) << "the take made something through the link";
    std::vector<std::string> stored = stop();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string> { ".tellora-takes", "message.wav" }));
    EXPECT_EQ(snapshot(music), before) << "Stop wrote through the link";

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_EQ(
            result.elsewhere, QStringList { QString::fromStdString((voice / ".tellora-takes").string()) });
        EXPECT_EQ(snapshot(music), before) << "the start wrote through the link";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, TakePlaceThroughALink, ::testing::Values("Takes", "Tellora"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// As a FAT stick through fusefat does, the journal's file system loses a folder's files when the
// folder is renamed: a record named into sight is empty, no start would know it for a record, and a
// take killed then would wait there for ever.
class LosingRenamedFolders final : public platform::files::FileCallHook {
public:
    LosingRenamedFolders(fs::path journal, bool forGood)
        : fJournal(std::move(journal))
        , fForGood(forGood)
    {
        platform::files::setFileCallHook(this);
    }
    ~LosingRenamedFolders() override { platform::files::setFileCallHook(nullptr); }

    int before(platform::files::FileCall, const char*) override { return kMake; }
    void after(platform::files::FileCall call, const char* path) override
    {
        const fs::path to(path);
        if (call != platform::files::FileCall::Rename || to.parent_path() != fJournal
            || !fs::is_directory(to))
            return;
        for (const auto& entry : fs::directory_iterator(to))
            fs::remove_all(entry.path());
        // What the folder is left with refuses the record's files made again.
        if (fForGood)
            fs::create_directory(to / "origin");
        ++fLost;
    }
    int lost() const { return fLost; }

private:
    fs::path fJournal;
    bool fForGood;
    int fLost = 0;
};

// A record that lost its files when it was named is made whole again under its name (its lock,
// its origin and its note): the take is protected as on any other disk. Where it cannot be made
// whole, the take runs beside its name and the user is told at Record that it is not protected;
// no record that no start would adopt is left. Stop stores the take either way.
TEST_F(TakePlace, ARecordThatLosesItsFilesWhenNamedIsMadeWholeOrNotUsed)
{
    struct Row {
        const char* what;
        bool forGood;
    };
    for (const Row& row : { Row { "made whole again", false }, Row { "cannot be made whole", true } }) {
        SCOPED_TRACE(row.what);
        QDir(TakeJournal::takesFolder()).removeRecursively();
        LosingRenamedFolders losing(TakeJournal::takesFolder().toStdString(), row.forGood);
        ASSERT_NO_FATAL_FAILURE(record(rmWav));
        ASSERT_GE(losing.lost(), 1) << "the record was never named";
        if (row.forGood) {
            EXPECT_FALSE(takeIsInARecord());
            EXPECT_TRUE(records().empty()) << records().front();
            expectToldUnprotectedOnce();
        } else {
            ASSERT_TRUE(takeIsInARecord());
            const fs::path record = records().front();
            for (const char* part : { "lock", "origin", "take.json" })
                EXPECT_TRUE(fs::is_regular_file(record / part)) << part;
            const auto origin = testing_support::readFileBytes(record / "origin");
            EXPECT_EQ(
                QByteArray(reinterpret_cast<const char*>(origin.data()), qsizetype(origin.size())).trimmed(),
                TakeRecord::thisMachine());
            EXPECT_EQ(TakeRecord::adopt(QString::fromStdString(record.string())), nullptr)
                << "its lock is held by the take";
            EXPECT_TRUE(told().isEmpty()) << told().toStdString();
        }
        const std::vector<std::string> stored = stop();
        EXPECT_EQ(stored.size(), 1u);
        for (const std::string& name : stored)
            fs::remove(voice / name);
    }
}

// Writes (and kernel copies) of a copy made off the window's thread wait until the test lets them go, as a
// slow disk or a network folder holds a copy up; a write on the window's thread goes through (a copy made
// there never waits, and the window never answers while it runs).
class HeldUpWrites final : public platform::files::FileCallHook {
public:
    HeldUpWrites() { platform::files::setFileCallHook(this); }
    ~HeldUpWrites() override
    {
        letGo();
        platform::files::setFileCallHook(nullptr);
    }

    int before(platform::files::FileCall call, const char*) override
    {
        // Bytes reach a file by a write or by the kernel's copy.
        if (call != platform::files::FileCall::Write && call != platform::files::FileCall::CopyRange)
            return kMake;
        std::unique_lock lock(fLock);
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return kMake;
        fWaiting = true;
        // A wait with an end: a test that fails never hangs.
        fLetGo.wait_for(lock, std::chrono::seconds(60), [&] { return fGo; });
        return kMake;
    }
    void letGo()
    {
        {
            std::lock_guard lock(fLock);
            fGo = true;
        }
        fLetGo.notify_all();
    }
    bool waiting() const
    {
        std::lock_guard lock(fLock);
        return fWaiting;
    }

private:
    mutable std::mutex fLock;
    std::condition_variable fLetGo;
    bool fGo = false;
    bool fWaiting = false;
};

// Record on a selected sound: the take records on into a copy of the sound in its record. The copy
// is made off the window's thread, which answers while it waits; the take starts once it is made,
// and Stop stores the sound continued.
TEST_F(TakePlace, AContinuedTakeCopiesItsSoundOffTheWindowsThread)
{
    const auto tone = testing_support::pcmWav(22050, 1, testing_support::sineSamples(440.0, 22050, 2.0));
    testing_support::writeFileBytes(voice / "message.wav", tone);
    const fs::path working = testing_support::TestEnvironment::makeScratchDir("working") / "message.wav";
    testing_support::writeFileBytes(working, tone);
    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    ASSERT_NE(options, nullptr);
    options->setRecMode(rmWav);
    options->setInstantRecording(true);
    SoundMgr& manager = SoundMgr::getInstance();
    const ISoundTrackPtr sound = manager.getTrackFactory()->newSoundTrackForRecording(
        TGlob {}, FileInfo::create(QString::fromStdString((voice / "message.wav").string())), nullptr);
    sound->setOriginal(FileInfo::create(QString::fromStdString(working.string())));

    HeldUpWrites heldUp;
    manager.doRecord(sound, true);
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return answered && heldUp.waiting(); }))
        << "the copy did not begin off the window's thread";
    EXPECT_EQ(manager.State(), SoundMgrInitializingRecord::instance()) << "the take began before its copy";
    ASSERT_EQ(records().size(), 1u);
    EXPECT_NE(testing_support::readFileBytes(records().front() / "message.wav"), tone)
        << "the copy was made before the window went on";
    heldUp.letGo();
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return manager.State() == SoundMgrRecording::instance(); }));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(testing_support::readFileBytes(records().front() / "message.wav"), tone)
        << "the take records on into a whole copy of its sound";
    fake()->setTakeSeconds(kTakeSeconds);
    manager.stop();
    ASSERT_TRUE(
        testing_support::processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }));
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_TRUE(fs::exists(voice / "message.wav"));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(told().isEmpty()) << told().toStdString();
}

} // namespace

namespace {

// The warnings the take logs that its note stays as it was, counted while it is installed.
class NoteWarnings {
public:
    NoteWarnings() { sPrevious = fPrevious = qInstallMessageHandler(&NoteWarnings::heard); }
    ~NoteWarnings() { qInstallMessageHandler(fPrevious); }
    NoteWarnings(const NoteWarnings&) = delete;
    NoteWarnings& operator=(const NoteWarnings&) = delete;
    static int count() { return sCount; }

private:
    static void heard(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && text.contains(QLatin1String("note of the take")))
            ++sCount;
        if (sPrevious)
            sPrevious(type, context, text);
    }
    static inline int sCount = 0;
    static inline QtMessageHandler sPrevious = nullptr;
    QtMessageHandler fPrevious = nullptr;
};

} // namespace

// A title typed while the take's note cannot be written (its record's folder refuses new files, as
// a full or read-only journal does) is tried once: the log says once that the note stays as it was,
// however often the window asks for the take's position, and nothing is tried again until
// something changed. A title typed once the note can be written again is in the note, and the
// take is stored under it.
TEST_F(TakePlace, ATitleTheNoteCannotTakeIsTriedAgainOnlyWhenSomethingChanged)
{
    QDir(TakeJournal::takesFolder()).removeRecursively();
    ASSERT_NO_FATAL_FAILURE(record(rmWav));
    ASSERT_TRUE(takeIsInARecord());
    const QString record = QString::fromStdString(records().front().string());
    SoundMgr& manager = SoundMgr::getInstance();
    const ISoundTrackPtr sound = manager.Sound();
    ASSERT_NE(sound, nullptr);
    // The take holds its file before the journal turns it down.
    for (int pass = 0; pass < 3; ++pass)
        manager.getPosition();
    const int before = NoteWarnings::count();
    NoteWarnings warnings;
    {
        testing_support::FileStepFaults refused;
        refused.refuseUnder(record.toStdString());
        struct Typed {
            const char* title;
            int told;
        };
        for (const Typed typed : { Typed { "Call the plumber", 1 }, Typed { "Call the plumber now", 1 } }) {
            SCOPED_TRACE(typed.title);
            sound->setTitle(QString::fromLatin1(typed.title));
            for (int pass = 0; pass < 50; ++pass) {
                manager.getPosition();
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(NoteWarnings::count() - before, typed.told) << "told once, not at every pass";
            const std::optional<TakeNote> note = TakeRecord::peekNote(record);
            ASSERT_TRUE(note.has_value());
            EXPECT_NE(note->title, QString::fromLatin1(typed.title)) << "the note stays as it was";
        }
    }
    sound->setTitle(QStringLiteral("Water the plants"));
    manager.getPosition();
    const std::optional<TakeNote> note = TakeRecord::peekNote(record);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->title, QStringLiteral("Water the plants"));
    EXPECT_EQ(NoteWarnings::count() - before, 1);
    EXPECT_EQ(stop(), std::vector<std::string> { "Water the plants.wav" });
}
