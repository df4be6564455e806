#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "platform/files/InProgressFile.h"
#include "sounds/takes/HiddenTakes.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakeNames.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/TakeRecovery.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "sounds/tests/TakeRecordFixtures.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FileStepFaults.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The take journal's parts on files the tests make: names reserved for takes, records a live
// process holds, the PCM of a take whose writer died, and what a later start recovers.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::TestEnvironment;

namespace {

QString scratch(const char* hint)
{
    return QString::fromStdString(TestEnvironment::makeScratchDir(hint).string());
}

void touch(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Whether the file system of folder keeps extended attributes (the marks that prove a file ours).
bool keepsMarks(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/probe");
    touch(probe);
    const bool kept = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return kept;
}

// Runs work in a program of its own that then ends at once, as a kill ends it (nothing of it is
// cleaned up, its locks end; what work holds in statics stays as it was); whether work said it did
// what it was to do.
bool inAProgramThatEnds(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// A WAV file as the recorder leaves it when its program is killed: the header written at the
// start with sizes that lag behind the audio (here: none at all), then the samples.
fs::path killedCapture(const fs::path& folder, double seconds)
{
    const fs::path file = folder / "message.wav";
    testing_support::writeFileBytes(file, take_fixtures::killedCapture(seconds));
    return file;
}

double seconds(const QString& file)
{
    const auto result = testing_support::ffprobe(file.toStdString());
    if (!result || result->exitCode != 0)
        return -1;
    return std::stod(result->formatValue("duration"));
}

} // namespace

// A take is stored under the first name of its family no file holds: a taken name gives way to
// the next one, whatever holds it (a file, an empty file, a folder).
TEST(TakeNamesTest, ATakenNameGivesWayToTheNextOfItsFamily)
{
    const QString folder = scratch("names");
    struct Case {
        const char* wanted;
        std::vector<const char*> present;
        const char* free;
    };
    for (const Case& c : {
             Case { "message.wma", {}, "message.wma" },
             Case { "message.wma", { "message.wma" }, "message1.wma" },
             Case { "message7.wma", { "message7.wma" }, "message8.wma" },
             Case { "message7.wma", { "message7.wma", "message8.wma" }, "message9.wma" },
             Case { "talk.wav", { "talk.wav" }, "talk1.wav" },
             Case { "Talk.zav.wma", { "Talk.zav.wma" }, "Talk.1.zav.wma" },
             Case { "Call the plumber.wma", { "Call the plumber.wma" }, "Call the plumber1.wma" },
             Case { "empty.wma", { "empty.wma" }, "empty1.wma" },
         }) {
        SCOPED_TRACE(c.wanted);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char* name : c.present)
            touch(folder + u'/' + QLatin1String(name),
                QByteArray(name == std::string("empty.wma") ? "" : "user's"));
        EXPECT_EQ(
            TakeNames::firstFree(folder, QLatin1String(c.wanted)), folder + u'/' + QLatin1String(c.free));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), qsizetype(c.present.size()))
            << "nothing is made";
    }
}

// A folder where every name of a take's family is taken (a thousand recovered takes of one name, a
// thousand messages) still takes the take, under a name of its own; every file that was there
// stays as it was. Stored at Stop and recovered at a start alike.
TEST(TakeNamesTest, AFolderWhereTheWholeFamilyIsTakenStillTakesTheTake)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    struct Case {
        const char* what;
        // The n-th name of the family that is taken (n from 0 to 999).
        std::function<QString(int)> taken;
        const char* stem;
        bool recovered;
    };
    const Case cases[] = {
        { "a take stored at Stop",
            [](int n) {
                return n == 0 ? QStringLiteral("message.wav") : QStringLiteral("message%1.wav").arg(n);
            },
            "message ", false },
        { "a take recovered at a start",
            [](int n) {
                return n == 0 ? QStringLiteral("message (recovered).wav")
                              : QStringLiteral("message (recovered) %1.wav").arg(n + 1);
            },
            "message (recovered) ", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString voice = QFileInfo(scratch("family")).canonicalFilePath();
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        for (int n = 0; n < 1000; ++n)
            touch(voice + u'/' + c.taken(n), "user's");
        const QString source
            = QString::fromStdString(killedCapture(TestEnvironment::makeScratchDir("source"), 1.0).string());
        QString placed;
        if (c.recovered) {
            TakeNote note;
            note.stored = voice + QStringLiteral("/message.wma");
            {
                std::unique_ptr<TakeRecord> record = TakeRecord::begin(note, TakeJournal::takesFolder());
                const IFileInfoPtr capture
                    = record->newWorkingFile(QStringLiteral("message"), QStringLiteral(".wav"));
                fs::copy_file(source.toStdString(), capture->FullName().toStdString(),
                    fs::copy_options::overwrite_existing);
            } // its program ended
            const UnfinishedTakes::Result result = UnfinishedTakes::recover();
            EXPECT_TRUE(result.left.isEmpty()) << result.left.join(u',').toStdString();
            ASSERT_EQ(result.recovered.size(), 1);
            placed = result.recovered[0];
        } else {
            TakePublication::Source take;
            take.fill = [&](platform::files::InProgressFile& out, QString* why) {
                return writePcmTake(source, out.fd(), QString(), why);
            };
            const TakePublication::Result result = TakePublication::publish(
                take, { voice, QStringLiteral("message.wav"), std::nullopt, {} }, {});
            ASSERT_TRUE(result.placed()) << result.why.toStdString();
            placed = result.file;
        }
        EXPECT_EQ(QFileInfo(placed).absolutePath(), voice);
        EXPECT_TRUE(QFileInfo(placed).fileName().startsWith(QLatin1String(c.stem))) << placed.toStdString();
        EXPECT_TRUE(placed.endsWith(QLatin1String(".wav"))) << placed.toStdString();
        EXPECT_NEAR(seconds(placed), 1.0, 0.001);
        EXPECT_EQ(QDir(voice).entryList(QDir::Files).size(), 1001);
        for (int n = 0; n < 1000; n += 111) {
            QFile kept(voice + u'/' + c.taken(n));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("user's"));
        }
        EXPECT_TRUE(
            QDir(TakeJournal::takesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// Earlier builds reserved a take's name as an empty file carrying the suite's mark. The empty
// reservation of a take whose program ended before it stored anything, and every copy of one a
// restored home holds, goes at the next start instead of reading as a sound without audio at every
// start; the reservation of a take still running, an empty file of the user's and a filled file stay.
TEST(TakeLeftoversTest, AnEarlierBuildsReservationWhoseTakeEndedGoesAtTheNextStartAndNothingElse)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    QDir(TakeJournal::takesFolder()).removeRecursively();
    const QString voice = QFileInfo(scratch("reservations")).canonicalFilePath();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    QDir().mkpath(voice + QStringLiteral("/Family"));
    const QString probe = voice + QStringLiteral("/Family/probe");
    testing_support::writeFileBytes(probe.toStdString(), {});
    if (::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes: nothing is ever removed";
    QFile::remove(probe);
    // An earlier build's reservation, marked with the boot and the process that held it.
    const auto reserveFor = [](const QString& file, pid_t pid) {
        testing_support::writeFileBytes(file.toStdString(), {});
        QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        EXPECT_TRUE(bootId.open(QIODevice::ReadOnly));
        const QByteArray mark = bootId.read(64).trimmed() + ' ' + QByteArray::number(pid);
        EXPECT_EQ(::setxattr(QFile::encodeName(file).constData(), "user.tellora.reserved", mark.constData(),
                      static_cast<size_t>(mark.size()), 0),
            0);
    };
    // A program that reserved its take's name and was killed.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QString dead = voice + QStringLiteral("/message7.wma");
    reserveFor(dead, child);
    // Copies as a home restored with cp -a holds them, one filled since.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                  { QStringLiteral("-a"), dead, voice + QStringLiteral("/Family/message8.wma") }),
        0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                  { QStringLiteral("-a"), dead, voice + QStringLiteral("/filled.wma") }),
        0);
    testing_support::writeFileBytes((voice + QStringLiteral("/filled.wma")).toStdString(), { 'W', 'M' });
    const QString live = voice + QStringLiteral("/message9.wma");
    reserveFor(live, ::getpid());
    testing_support::writeFileBytes((voice + QStringLiteral("/__init__.py")).toStdString(), {});

    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    EXPECT_FALSE(QFile::exists(dead)) << "the reservation of a take that ended goes";
    EXPECT_FALSE(QFile::exists(voice + QStringLiteral("/Family/message8.wma"))) << "and a copy of it";
    EXPECT_TRUE(QFile::exists(live)) << "a take still running keeps its reservation";
    EXPECT_TRUE(QFile::exists(voice + QStringLiteral("/__init__.py"))) << "an empty file of the user's stays";
    EXPECT_TRUE(QFile::exists(voice + QStringLiteral("/filled.wma")));
    EXPECT_EQ(result.removed.size(), 2) << "the start knows what it removed";
}

// A record is the take's while its program lives: nobody else adopts it. Once the program is
// gone (here: the record let go without being finished) a later start adopts it, once.
TEST(TakeRecordTest, ARecordIsAdoptedOnlyOnceItsProgramHasLetGo)
{
    TakeNote note;
    note.stored = QStringLiteral("/somewhere/message.wma");
    note.capture = QStringLiteral("message.wav");
    std::unique_ptr<TakeRecord> live = TakeRecord::begin(note, TakeJournal::takesFolder());
    ASSERT_TRUE(live);
    EXPECT_EQ(TakeRecord::adopt(live->folder()), nullptr) << "a live take is left alone";
    const QString folder = live->folder();
    live.reset();
    std::unique_ptr<TakeRecord> adopted = TakeRecord::adopt(folder);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->note().stored, note.stored);
    EXPECT_EQ(adopted->note().capture, note.capture);
    EXPECT_EQ(TakeRecord::adopt(folder), nullptr) << "nor is one another start has adopted";
    adopted->finish();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(TakeJournal::takesFolder())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "nothing of the finished record is left";
}

// The room a record keeps for its note is given up only when the journal's disk is full: a note
// that cannot be written for another reason (an input/output error, a read-only disk) leaves it
// for a full disk to come.
TEST(TakeRecordTest, TheRoomForTheNoteIsGivenUpOnlyForAFullDisk)
{
    struct Case {
        const char* what;
        int error;
        bool written;
        bool roomLeft;
    };
    for (const Case& c : {
             Case { "a full disk", ENOSPC, true, false },
             Case { "a quota reached", EDQUOT, true, false },
             Case { "an input/output error", EIO, false, true },
             Case { "a read-only disk", EROFS, false, true },
         }) {
        SCOPED_TRACE(c.what);
        TakeNote note;
        note.stored = QStringLiteral("/somewhere/message.wma");
        std::unique_ptr<TakeRecord> record = TakeRecord::begin(note, TakeJournal::takesFolder());
        ASSERT_TRUE(record);
        const QString room = record->folder() + QStringLiteral("/room");
        ASSERT_TRUE(QFileInfo::exists(room));
        TakeNote titled = note;
        titled.title = QStringLiteral("Shopping list");
        testing_support::FileStepFaults faults;
        // The first write of the note's new copy fails.
        faults.arm();
        ASSERT_TRUE(record->update(titled));
        const auto steps = faults.steps();
        const auto write = std::find_if(steps.begin(), steps.end(),
            [](const auto& step) { return step.call == platform::files::FileCall::Write; });
        ASSERT_NE(write, steps.end());
        titled.title = QStringLiteral("Shopping list, second");
        faults.arm(static_cast<int>(write - steps.begin()), c.error);
        EXPECT_EQ(record->update(titled), c.written);
        EXPECT_TRUE(faults.struck());
        EXPECT_EQ(QFileInfo::exists(room), c.roomLeft);
        faults.disarm();
        EXPECT_EQ(TakeRecord::peekNote(record->folder())->title,
            c.written ? titled.title : QStringLiteral("Shopping list"));
        record->finish();
    }
}

// A finished record whose rename out of sight is refused (the journal's folder turned read-only
// for renames, an immutable entry) is removed where it is: its sound first and its note last, so
// that a program ending at any step of the removal leaves no record whose sound a next start
// would find without the note that says where the take went, and put in a second time.
TEST(TakeRecordTest, ARecordRemovedInPlaceKeepsItsNoteUntilItsSoundIsGone)
{
    // Refuses the record's rename, and ends the program (every later removal refused) after
    // `removals` removals.
    class EndAfterRemovals final : public platform::files::FileCallHook {
    public:
        explicit EndAfterRemovals(int removals)
            : fLeft(removals)
        {
            platform::files::setFileCallHook(this);
        }
        ~EndAfterRemovals() override { platform::files::setFileCallHook(nullptr); }
        int before(platform::files::FileCall call, const char*) override
        {
            if (call == platform::files::FileCall::Rename)
                return EBUSY;
            if (call != platform::files::FileCall::Unlink)
                return kMake;
            return fLeft-- > 0 ? kMake : EIO;
        }

    private:
        int fLeft;
    };
    // The record's take: its capture, the converted take and a copy of the capture.
    const QStringList sounds { QStringLiteral("message.wav"), QStringLiteral("message.wma"),
        QStringLiteral("message.1.wav") };
    for (int removals = 0; removals <= sounds.size() + 4; ++removals) {
        SCOPED_TRACE(removals);
        TakeNote note;
        note.stored = QStringLiteral("/somewhere/message.wma");
        std::unique_ptr<TakeRecord> record = TakeRecord::begin(note, TakeJournal::takesFolder());
        ASSERT_TRUE(record);
        const QString folder = record->folder();
        for (const QString& name : sounds)
            touch(folder + u'/' + name, "RIFF sound");
        note.capture = sounds.front();
        ASSERT_TRUE(record->update(note));
        {
            EndAfterRemovals end(removals);
            record->finish();
        }
        QStringList soundsLeft;
        for (const QString& name : sounds)
            if (QFileInfo::exists(folder + u'/' + name))
                soundsLeft << name;
        if (!soundsLeft.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/take.json")))
                << "the note went before " << soundsLeft.join(u',').toStdString();
        record.reset();
        QDir(folder).removeRecursively();
    }
}

// Two starts walk the journal together: one finishes a record while the other, which opened it
// before it was renamed out of sight, makes its lock file in it as it goes. Nothing of either is
// left in the journal, whether the other start lets go at once or was ended with the lock made
// (the next start removes what it left, unless a start still holds it).
TEST(TakeRecordTest, AStartMeetingARecordAsItGoesLeavesNothingInTheJournal)
{
    const QString journal = TakeJournal::takesFolder();
    const auto journalNames
        = [&] { return QDir(journal).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    // A start's lock on the record in folder, as it takes one: the lock file made where missing and
    // locked; -1 when another holds it.
    const auto lockIn = [](const QString& folder) {
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/lock")).constData(),
            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    // Before the record's origin goes (its lock went already), the other start makes its lock in
    // the record's folder, now under the name it goes by.
    class OtherStartLocks final : public platform::files::FileCallHook {
    public:
        explicit OtherStartLocks(std::function<int(const QString&)> lockIn)
            : fLockIn(std::move(lockIn))
        {
            platform::files::setFileCallHook(this);
        }
        ~OtherStartLocks() override
        {
            platform::files::setFileCallHook(nullptr);
            if (lock >= 0)
                ::close(lock);
        }
        int before(platform::files::FileCall call, const char* path) override
        {
            if (call == platform::files::FileCall::Unlink && path && std::string_view(path) == "origin"
                && lock < 0) {
                const QStringList going = QDir(folder).entryList(
                    { QStringLiteral(".done-*") }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
                if (going.size() == 1) {
                    leaving = folder + u'/' + going.front();
                    lock = fLockIn(leaving);
                }
            }
            return kMake;
        }
        QString folder;
        QString leaving;
        int lock = -1;

    private:
        std::function<int(const QString&)> fLockIn;
    };

    for (const bool otherLetsGo : { true, false }) {
        SCOPED_TRACE(otherLetsGo ? "the other start lets go" : "the other start was ended");
        std::unique_ptr<TakeRecord> record = TakeRecord::begin(TakeNote {}, journal);
        ASSERT_TRUE(record);
        QString leaving;
        {
            OtherStartLocks other(lockIn);
            other.folder = journal;
            record->finish();
            ASSERT_GE(other.lock, 0) << "the other start made no lock in the record as it went";
            leaving = other.leaving;
            if (!otherLetsGo) {
                // Ended with its lock made: as the lock file it leaves, a file nobody holds.
                const QByteArray lockFile = QFile::encodeName(leaving + QStringLiteral("/lock"));
                if (::mkdir(QFile::encodeName(leaving).constData(), 0700) == 0 || errno == EEXIST)
                    touch(QString::fromLocal8Bit(lockFile));
            }
        }
        if (otherLetsGo) {
            EXPECT_TRUE(journalNames().isEmpty()) << journalNames().join(u' ').toStdString();
            continue;
        }
        ASSERT_TRUE(QFileInfo::exists(leaving + QStringLiteral("/lock")));
        // Held by a start that is still on its way: left to it.
        const int held = lockIn(leaving);
        ASSERT_GE(held, 0);
        EXPECT_FALSE(TakeRecord::removeIfEmptyAndLeaving(leaving));
        EXPECT_TRUE(QFileInfo::exists(leaving + QStringLiteral("/lock")));
        ::close(held);
        // Nobody holds it: the next start removes the folder, and nothing but it.
        UnfinishedTakes::recover();
        EXPECT_TRUE(journalNames().isEmpty()) << journalNames().join(u' ').toStdString();
    }
}

// A record's origin names this machine by an id made for the suite, never by the machine's id
// itself (machine-id(5)); a record of an earlier build that named it by the raw id is still this
// machine's, in the private journal. A journal that cannot be written says why.
TEST(TakeRecordTest, ARecordsOriginNeverHoldsTheMachineIdItself)
{
    std::unique_ptr<TakeRecord> record = TakeRecord::begin(TakeNote {}, TakeJournal::takesFolder());
    ASSERT_TRUE(record);
    QFile origin(record->folder() + QStringLiteral("/origin"));
    ASSERT_TRUE(origin.open(QIODevice::ReadOnly));
    const QByteArray written = origin.readAll().trimmed();
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
        const QByteArray raw = machineId.readAll().trimmed();
        if (!raw.isEmpty()) {
            EXPECT_FALSE(written.contains(raw)) << written.toStdString();
            EXPECT_TRUE(TakeRecord::isThisMachine(raw)) << "an earlier build's origin";
        }
    }
    EXPECT_TRUE(TakeRecord::isThisMachine(written));
    EXPECT_FALSE(TakeRecord::isThisMachine(QByteArray("app:0123456789abcdef0123456789abcdef")));
    record->finish();

    // A journal folder under a plain file can be made by nobody, root included.
    const QString file = scratch("file-in-the-way") + QStringLiteral("/file");
    touch(file, "x");
    try {
        TakeRecord::begin(TakeNote {}, file + QStringLiteral("/Takes"));
        ADD_FAILURE() << "a record was made under a file";
    } catch (const std::exception& ex) {
        EXPECT_TRUE(QString::fromLocal8Bit(ex.what()).contains(file)) << ex.what() << ": names the folder";
    }
}

// The PCM of a take whose writer died before it completed the header is the audio up to the end
// of the file, in whole frames, put into a WAV any reader takes, with room for a title.
TEST(PcmTakeCopyTest, ACaptureCutByAKillIsCopiedWithTheSizesOfItsAudio)
{
    const fs::path folder = TestEnvironment::makeScratchDir("pcm");
    const fs::path capture = killedCapture(folder, 1.5);
    // A torn last frame: one byte of a sample that was never finished.
    {
        auto bytes = testing_support::readFileBytes(capture);
        bytes.push_back(0x11);
        testing_support::writeFileBytes(capture, bytes);
    }
    const QString copy = QString::fromStdString((folder / "copy.wav").string());
    QString error;
    ASSERT_TRUE(copyPcmTake(QString::fromStdString(capture.string()), copy, false, &error))
        << error.toStdString();
    EXPECT_NEAR(seconds(copy), 1.5, 0.001);
    const auto sox = testing_support::runProgram({ "soxi", "-D", copy.toStdString() });
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    EXPECT_NEAR(std::stod(sox.out), 1.5, 0.001);
    EXPECT_FALSE(copyPcmTake(QString::fromStdString(capture.string()), copy, false, &error))
        << "a file that is there is replaced only when asked";
    const QString none = QString::fromStdString((folder / "none.wav").string());
    touch(none, "RIFF\0\0\0\0WAVE");
    EXPECT_EQ(pcmTakeBytes(none), 0u);
    EXPECT_FALSE(copyPcmTake(none, copy + QStringLiteral("2"), false, &error));
    // No working file of the copies is left beside them.
    EXPECT_EQ(QDir(QString::fromStdString(folder.string())).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// What a later start finds: a take whose program died goes into the voice folder its note names
// (the voice-message folder, the voice diary or a folder below them), else into the
// voice-message folder, as "(recovered)"; its record, its working files and its empty reservation
// go. Nothing recorded leaves nothing.
TEST(UnfinishedTakesTest, ATakeIsRecoveredIntoItsVoiceFolderOrTheVoiceMessageFolder)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    const QString voice = QFileInfo(scratch("voice")).canonicalFilePath();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    const QString below = voice + QStringLiteral("/Family");
    QDir().mkpath(below);
    const QString userFolder = scratch("talks");
    const QString working = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Word"))->FullName();
    struct Case {
        const char* what;
        QString storedFolder;
        bool recorded;
        QString expected; // empty: nothing recovered
    };
    for (const Case& c : {
             Case { "a take of a folder below the voice-message folder", below, true,
                 below + QStringLiteral("/message7 (recovered).wav") },
             Case { "a take of a folder of the user's", userFolder, true,
                 voice + QStringLiteral("/message7 (recovered).wav") },
             Case { "a take of an office program", working, true,
                 voice + QStringLiteral("/message7 (recovered).wav") },
             Case { "a take that recorded nothing", userFolder, false, QString() },
         }) {
        SCOPED_TRACE(c.what);
        const QString stored = c.storedFolder + QStringLiteral("/message7.wma");
        TakeNote note;
        take_fixtures::reserve(note, stored.toStdString());
        {
            std::unique_ptr<TakeRecord> record = TakeRecord::begin(note, TakeJournal::takesFolder());
            const IFileInfoPtr capture
                = record->newWorkingFile(QStringLiteral("message7"), QStringLiteral(".wav"));
            if (c.recorded)
                fs::copy_file(killedCapture(TestEnvironment::makeScratchDir("capture"), 2.0),
                    capture->FullName().toStdString(), fs::copy_options::overwrite_existing);
            note.capture = capture->Name();
            record->update(note);
        } // the program dies with the take running
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.left.isEmpty()) << result.left.join(u',').toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(result.recovered.isEmpty());
        } else {
            ASSERT_EQ(result.recovered, QStringList { c.expected });
            EXPECT_NEAR(seconds(c.expected), 2.0, 0.001);
            EXPECT_FALSE(UnfinishedTakes::message(result).isEmpty());
            QFile::remove(c.expected);
        }
        // A note's reservation is removed only where takes go: the voice folders and the suite's
        // working folder; one anywhere else may be a file of the user's.
        EXPECT_EQ(QFile::exists(stored), c.storedFolder == userFolder) << "the empty reservation goes";
        QFile::remove(stored);
        EXPECT_TRUE(
            QDir(TakeJournal::takesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// A record of the private journal whose origin names another machine (a home copied from another
// computer, a journal on a shared home): a program there may still write it, so a start never
// adopts it on its own, whatever it holds; one of this machine's beside it is put in.
TEST(UnfinishedTakesTest, ARecordAnotherMachineMadeIsNeverAdoptedByAStart)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    const QString voice = QFileInfo(scratch("voice-origins")).canonicalFilePath();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    QDir(TakeJournal::takesFolder()).removeRecursively();
    struct Case {
        const char* what;
        std::optional<QByteArray> origin;
        bool adopted;
    };
    for (const Case& c : { Case { "foreign", QByteArray("0123456789abcdef0123456789abcdef"), false },
             Case { "ours", TakeRecord::thisMachine(), true } }) {
        SCOPED_TRACE(c.what);
        take_fixtures::RecordSpec record;
        record.note.capture = QStringLiteral("message.wav");
        record.files["message.wav"] = take_fixtures::killedCapture(0.5);
        record.origin = c.origin;
        const fs::path folder
            = take_fixtures::makeRecord(TakeJournal::takesFolder().toStdString(), record, c.what);
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_EQ(result.recovered.size(), c.adopted ? 1 : 0) << result.recovered.join(u',').toStdString();
        EXPECT_EQ(fs::exists(folder / "message.wav"), !c.adopted)
            << "the other machine's take is left as it was";
        for (const QString& file : result.recovered)
            QFile::remove(file);
    }
    QDir(TakeJournal::takesFolder()).removeRecursively();
}

// However many takes a start recovers, the user reads a few lines: how many, and where.
TEST(UnfinishedTakesTest, TheMessageSaysHowManyAndWhereInAFewLines)
{
    UnfinishedTakes::Result many;
    for (int i = 0; i < 10000; ++i)
        many.recovered
            << QStringLiteral("/home/u/Documents/My Voice Messages/message%1 (recovered).wav").arg(i);
    many.damaged << QStringLiteral("/home/u/Documents/My Voice Messages/message (damaged).wma");
    many.left << QStringLiteral("No space left on device") << QStringLiteral("No space left on device");
    const QString text = UnfinishedTakes::message(many);
    EXPECT_TRUE(text.contains(QStringLiteral("10000 recordings"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/home/u/Documents/My Voice Messages"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(damaged)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 recordings could not be recovered yet")))
        << text.toStdString();
    EXPECT_LE(text.count(u'\n'), 5);
    EXPECT_LT(text.size(), 600);
    EXPECT_EQ(UnfinishedTakes::folderToShow(many), QStringLiteral("/home/u/Documents/My Voice Messages"));

    UnfinishedTakes::Result spread;
    for (int i = 0; i < 6; ++i)
        spread.recovered << QStringLiteral("/f%1/a (recovered).wav").arg(i);
    EXPECT_TRUE(UnfinishedTakes::message(spread).contains(QStringLiteral("/f0, /f1, /f2 and 3 more folders")))
        << UnfinishedTakes::message(spread).toStdString();
    EXPECT_TRUE(UnfinishedTakes::message({}).isEmpty());
}

// The clean-up of the voice-message folder removes only working files the suite made and can
// prove it made (its mark), once nobody writes them: not a hidden file of the user's that looks
// like one, not another program's working file, not a copy being written, not the part of a take.
// An unprotected take on a disk that keeps no marks (a FAT stick), whose working WAV a sync tool
// replaced by an older, shorter copy while it recorded, and whose program then ended: the whole
// take is in the recorder's twin of the WAV. The next start, which cannot prove the files the
// suite's, names the file that holds the take among those it tells of, and touches none of them.
TEST(HiddenTakesTest, ATakeOnADiskWithoutMarksIsToldByTheFileThatHoldsIt)
{
    const QString folder = scratch("hidden-fat");
    const QString stale = folder + QStringLiteral("/.message.take-1a2b3c.wav");
    const QString whole = folder + QStringLiteral("/.message.take-1a2b3c.trans.wav");
    testing_support::writeFileBytes(stale.toStdString(), take_fixtures::killedCapture(0.2));
    testing_support::writeFileBytes(whole.toStdString(), take_fixtures::killedCapture(2.0));
    testing_support::FileStepFaults faults;
    faults.fatLikeUnder(folder.toStdString());
    const HiddenTakes::Found found = HiddenTakes::recoverIn(folder);
    EXPECT_TRUE(found.recovered.isEmpty());
    EXPECT_TRUE(found.unproven.contains(whole)) << found.unproven.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(stale) && QFileInfo::exists(whole)) << "nothing unproven is touched";
}

// A WMA take whose record was removed while it ran, and which could not get another, copies its
// finished WMA hidden beside its name under a key of its own (".message.take-<hex>.wma", with its
// lock file), as a take without a record does. Its program killed before the take had its name
// leaves that file and its lock: the next start puts the take in, once, and its hidden files go.
TEST(HiddenTakesTest, AWmaCopiedBesideItsNameByAProgramThatEndedIsPutInOnce)
{
    const QString folder = QFileInfo(scratch("hidden-wma")).canonicalFilePath();
    if (!keepsMarks(folder))
        GTEST_SKIP() << "this file system keeps no extended attributes: nothing proves a hidden take";
    const take_fixtures::Bytes wma = take_fixtures::finishedWma(1.0);
    // The take's end makes the copy and fills it; the program ends there, its lock file left.
    ASSERT_TRUE(inAProgramThatEnds([&] {
        QString key;
        // Held to the program's end: its lock files stay, as a kill leaves them.
        static HiddenTakes::Locks locks;
        int fd = -1;
        const QString path = HiddenTakes::makeBeside(
            folder, QStringLiteral("message"), QStringLiteral(".wma"), key, locks, &fd);
        return !path.isEmpty() && ::write(fd, wma.data(), wma.size()) == static_cast<ssize_t>(wma.size())
            && ::fsync(fd) == 0;
    }));
    ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the copy and its lock";

    const HiddenTakes::Found found = HiddenTakes::recoverIn(folder);
    ASSERT_EQ(found.recovered.size(), 1) << found.unproven.join(u'|').toStdString();
    EXPECT_EQ(QFileInfo(found.recovered[0]).fileName(), QStringLiteral("message (recovered).wma"));
    EXPECT_NEAR(
        take_fixtures::decodedSeconds(testing_support::readFileBytes(found.recovered[0].toStdString())), 1.0,
        0.1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("message (recovered).wma") })
        << "no hidden file of the take is left";
    EXPECT_TRUE(HiddenTakes::recoverIn(folder).recovered.isEmpty()) << "the take is put in once";
}

// An unprotected take whose program was killed while it copied the take into a working file beside
// its name (".message.wav.copy-<hex>": a take kept as the PCM it recorded is written anew there),
// on a disk too full to mark that file as a working file of the suite's: the next start puts the
// take in from its hidden files and removes that copy, which the take's lock names, with them. A
// file of the same shape the lock does not name, or one that was there before the take began,
// stays.
TEST(HiddenTakesTest, TheWorkingCopyOfAKilledUnprotectedTakeGoesOnTheWordOfItsLock)
{
    const QString folder = QFileInfo(scratch("hidden-copy")).canonicalFilePath();
    if (!keepsMarks(folder))
        GTEST_SKIP() << "this file system keeps no extended attributes: nothing proves a hidden take";
    struct Case {
        const char* name;
        // The copy's name is written down on the take's lock.
        bool writtenDown;
        // The file under that name was there before the take began.
        bool madeBefore;
        bool goes;
    };
    const Case cases[] = {
        { "the copy the lock names", true, false, true },
        { "a copy of that shape the lock does not name", false, false, false },
        { "a file under the named name from before the take", true, true, false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString voice = folder + QStringLiteral("/voice") + QString::number(n++);
        QDir().mkpath(voice);
        const QString copy = voice + QStringLiteral("/.message.wav.copy-1a2b");
        if (c.madeBefore)
            touch(copy, "older");
        ASSERT_TRUE(inAProgramThatEnds([&] {
            QString key;
            static HiddenTakes::Locks locks;
            int fd = -1;
            const QString hidden = HiddenTakes::makeBeside(
                voice, QStringLiteral("message"), QStringLiteral(".wav"), key, locks, &fd);
            const take_fixtures::Bytes wav = take_fixtures::killedCapture(1.0);
            if (hidden.isEmpty() || ::write(fd, wav.data(), wav.size()) != static_cast<ssize_t>(wav.size()))
                return false;
            if (c.writtenDown && !HiddenTakes::writeDownWorkingFile(hidden, copy, {}))
                return false;
            // The copy made unmarked, cut off by the kill.
            const int out = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            return out >= 0 && ::write(out, wav.data(), 100) == 100;
        }));

        const HiddenTakes::Found found = HiddenTakes::recoverIn(voice);
        ASSERT_EQ(found.recovered.size(), 1) << found.unproven.join(u'|').toStdString();
        EXPECT_EQ(QFileInfo::exists(copy), !c.goes);
        QStringList left = QDir(voice).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QFileInfo(copy).fileName());
        EXPECT_EQ(left, QStringList { QStringLiteral("message (recovered).wav") })
            << "the take's hidden files go";
    }
}

TEST(TakeLeftoversTest, OnlyAbandonedWorkingFilesOfTheSuiteGo)
{
    using platform::files::InProgressFile;
    const QString voice = scratch("leftovers");
    const auto path = [&](const char* name) { return voice + u'/' + QLatin1String(name); };
    touch(path("interview.wav"), "the user's take");
    touch(path(".interview.wav.backup"), "the user's backup");
    touch(path(".notes.docx.Backup"), "another backup");
    touch(path(".song.wav.Ab3xZ9"), "another program's working file");
    touch(path(".message7.wma.copy-1f2e"), "a copy of another program's");
    const auto made = [&](const char* target, InProgressFile::Kind kind, bool abandoned) {
        InProgressFile file
            = InProgressFile::createBeside(QFile::encodeName(path(target)).toStdString(), kind);
        ::write(file.fd(), "x", 1);
        const QString name = QFile::decodeName(file.path().c_str());
        if (abandoned)
            file.release();
        return std::make_pair(name, std::move(file));
    };
    auto killedCopy = made("message8.wma", InProgressFile::Kind::Copy, true);
    auto killedConversion = made("message9.mp3", InProgressFile::Kind::Whole, true);
    auto killedTake = made("message10.wma", InProgressFile::Kind::Take, true);
    auto copying = made("message11.wma", InProgressFile::Kind::Copy, false);
    if (!platform::files::workingMark(QFile::encodeName(killedCopy.first).toStdString()))
        GTEST_SKIP() << "this file system keeps no extended attributes: nothing is ever removed";

    const QStringList removed = TakeLeftovers::removeAbandoned(voice);
    EXPECT_EQ(removed, QStringList({ killedCopy.first, killedConversion.first }));
    for (const QString& stays :
        { path("interview.wav"), path(".interview.wav.backup"), path(".notes.docx.Backup"),
            path(".song.wav.Ab3xZ9"), path(".message7.wma.copy-1f2e"), killedTake.first, copying.first })
        EXPECT_TRUE(QFile::exists(stays)) << stays.toStdString();
    copying.second.remove();
}

// Another program copying into the voice-message folder while a program of the suite starts:
// its working file, which has a name of the shape ours have, is left alone and the copy arrives.
TEST(TakeLeftoversTest, ACopyOfAnotherProgramIntoTheFolderArrivesWhole)
{
    const fs::path source = TestEnvironment::makeScratchDir("rsync-source") / "long talk.wav";
    testing_support::writePcmWav(source, 22050, 1, testing_support::sineSamples(300.0, 22050, 10.0, 8000.0));
    const fs::path voice = TestEnvironment::makeScratchDir("rsync-voice");
    QProcess rsync;
    // Slow enough that its working file stands in the folder while the clean-up runs.
    rsync.start(QStringLiteral("rsync"),
        { QStringLiteral("--bwlimit=100"), QString::fromStdString(source.string()),
            QString::fromStdString(voice.string()) + u'/' });
    ASSERT_TRUE(rsync.waitForStarted(10000));
    QString working;
    const QDeadlineTimer deadline(30000);
    while (working.isEmpty() && !deadline.hasExpired() && rsync.state() != QProcess::NotRunning) {
        for (const QString& name :
            QDir(QString::fromStdString(voice.string())).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(u'.'))
                working = name;
        rsync.waitForFinished(20);
    }
    ASSERT_FALSE(working.isEmpty()) << "rsync's working file never showed";
    EXPECT_TRUE(TakeLeftovers::removeAbandoned(QString::fromStdString(voice.string())).isEmpty());
    ASSERT_TRUE(rsync.waitForFinished(120000));
    EXPECT_EQ(rsync.exitCode(), 0) << rsync.readAllStandardError().toStdString();
    EXPECT_EQ(
        testing_support::readFileBytes(voice / "long talk.wav"), testing_support::readFileBytes(source));
}

namespace {

// The recovery's steps, held up by the test: where they run, and a gate the test opens.
std::atomic<bool> gGateOpen { false };
std::atomic<bool> gStepReached { false };
std::atomic<bool> gStepOnMainThread { false };

void heldStep(TakeRecovery::Step)
{
    gStepOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    gStepReached = true;
    while (!gGateOpen)
        QThread::usleep(100);
}

} // namespace

namespace {

// A fresh voice-message folder (named after hint) and a journal holding only count takes of a
// killed program, each a little longer than the one before.
QString voiceFolderWithKilledTakes(const char* hint, int count)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    QDir(TakeJournal::takesFolder()).removeRecursively();
    const QString voice = QFileInfo(scratch(hint)).canonicalFilePath();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    for (int i = 0; i < count; ++i) {
        take_fixtures::RecordSpec record;
        record.note.capture = QStringLiteral("message.wav");
        record.files["message.wav"] = take_fixtures::killedCapture(0.2 + 0.1 * i);
        take_fixtures::makeRecord(
            TakeJournal::takesFolder().toStdString(), record, "take-" + std::to_string(i));
    }
    return voice;
}

} // namespace

// A program's start does not wait for the recovery: it runs on a thread of its own while the
// window's events go on, and when it is done the user is told once, in one box that offers to open
// the folder the takes went to.
TEST(UnfinishedTakesTest, TheRecoveryRunsBesideTheWindowAndTellsOnce)
{
    const QString voice = voiceFolderWithKilledTakes("beside", 3);
    const auto dialogs = RecordingUserDialogs::install();
    dialogs->answers = { DialogButton::No };
    TakeRecovery::setStepObserver(heldStep);

    const auto beside = UnfinishedTakes::recoverBesideWindow();
    bool windowTicked = false;
    QTimer::singleShot(0, [&] { windowTicked = true; });
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return gStepReached.load() && windowTicked; }))
        << "the window's events run while a take is being recovered";
    EXPECT_FALSE(gStepOnMainThread.load());
    EXPECT_TRUE(dialogs->asked.empty() && dialogs->shown.empty()) << "nothing is told before the end";
    gGateOpen = true;
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return beside->isDone(); }, 30000));
    TakeRecovery::setStepObserver(nullptr);

    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(dialogs->asked[0].text.contains(QStringLiteral("3 recordings")))
        << dialogs->asked[0].text.toStdString();
    EXPECT_TRUE(dialogs->asked[0].text.contains(voice)) << dialogs->asked[0].text.toStdString();
    EXPECT_EQ(QDir(voice).entryList(QDir::Files).size(), 3);
    UserDialogs::setInstance(nullptr);
}

// A program's window comes first: the recovery begins once it has been painted, and then puts the
// takes in and tells the user once, as beside any window.
TEST(UnfinishedTakesTest, TheRecoveryAfterTheWindowsFirstPaintPutsTheTakesIn)
{
    const QString voice = voiceFolderWithKilledTakes("after-paint", 2);
    const auto dialogs = RecordingUserDialogs::install();
    dialogs->answers = { DialogButton::No };
    QWidget window;
    window.resize(200, 100);
    bool shown = false;
    const auto after = UnfinishedTakes::recoverAfterFirstPaint(
        &window, [&](const UnfinishedTakes::Result& result) { shown = result.recovered.size() == 2; });
    window.show();
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return after->isDone(); }, 30000));
    EXPECT_TRUE(shown);
    ASSERT_EQ(dialogs->asked.size(), 1u) << "told once";
    EXPECT_EQ(QDir(voice).entryList(QDir::Files).size(), 2);
    UserDialogs::setInstance(nullptr);
}
