#include "sounds/tests/TakeRecoveryFixture.h"

#include "common/SystemInfo.h"
#include "testing/KilledChild.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace take_recovery;

// A take that cannot be put in the voice folder for a reason no start mends by itself (here a
// folder nothing may be created in, as a file system refuses what it cannot do) stays in its
// record, and the user is not told that the next start will put it in; once the folder takes it,
// a start does.
TEST_F(TakeRecoveryTest, ATakeThatCannotBePutInForGoodIsNotToldToWaitForTheNextStart)
{
    RecordSpec r { runningNote("message.wav") };
    r.files["message.wav"] = killedCapture(0.8);
    makeRecord(places.journal, r, "20261201-101010-4242-abc");
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), q(places.voice) }) != 0)
        GTEST_SKIP() << "no immutable folders here (not root, or a file system without them)";
    const std::vector<ProgramRun> runs = start(1);
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), q(places.voice) });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs.front().left.isEmpty()) << runs.front().left.join(u'|').toStdString();
    ASSERT_EQ(runs.front().stuck.size(), 1);
    EXPECT_TRUE(runs.front().stuck.front().contains(QStringLiteral("Operation not permitted")))
        << runs.front().stuck.front().toStdString();
    EXPECT_FALSE(runs.front().told.contains(QStringLiteral("next start"))) << runs.front().told.toStdString();
    EXPECT_TRUE(runs.front().told.contains(QString::fromStdString(places.journal.string())))
        << runs.front().told.toStdString();
    EXPECT_TRUE(published().empty());

    const std::vector<ProgramRun> again = start(1);
    EXPECT_EQ(published(), (std::vector<std::string> { "message (recovered).wav" }));
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.8, 0.001);
}

namespace {

// What a tone's samples say of it: the number of times a 16-bit mono PCM block crosses zero, which
// tells 440, 880 and 1320 Hz apart in a tenth of a second.
int crossingsIn(const Bytes& wav, double fromSeconds, double seconds)
{
    // Our WAV files: the samples after a 44-byte header or a "data" chunk.
    const std::string text(wav.begin(), wav.end());
    const std::size_t data = text.find("data");
    if (data == std::string::npos)
        return -1;
    const std::size_t start = data + 8 + std::size_t(fromSeconds * 22050) * 2;
    const std::size_t end = std::min(wav.size(), start + std::size_t(seconds * 22050) * 2);
    int crossings = 0;
    for (std::size_t at = start + 2; at + 1 < end; at += 2) {
        const auto sample = [&](std::size_t i) { return std::int16_t(wav[i] | (wav[i + 1] << 8)); };
        if ((sample(at - 2) < 0) != (sample(at) < 0))
            ++crossings;
    }
    return crossings;
}

} // namespace

// An earlier build let a take whose disk filled go on in a record of its own, its note naming the
// records of the earlier parts; its program was killed. A start puts the parts in as one take in the
// order the note names them (never the order the folders are listed in), once, also when a start
// before it was killed at any step. A part whose record lies outside the private journal is never
// read on the note's word: in a folder of the user's it is left as it is; in a voice folder's
// ".tellora-takes" it is told, not published.
TEST_F(TakeRecoveryTest, AnEarlierBuildsTakeInSeveralRecordsIsPutInOnceInTheRecordsOrder)
{
    // Listed a, b, c; recorded c (440 Hz), then a (880 Hz), then b (1320 Hz), whose note names c and a.
    const auto plant = [&](const fs::path& firstRoot) {
        RecordSpec first { runningNote("message.wav") };
        reserve(first.note, places.voice / "message.wav");
        first.files["message.wav"] = killedCapture(0.6, 440.0);
        const fs::path firstFolder = makeRecord(firstRoot, first, "20261201-121250-77-c");
        RecordSpec second = first;
        second.files["message.wav"] = killedCapture(0.5, 880.0);
        second.note.earlier = QStringList { q(firstFolder) };
        const fs::path secondFolder = makeRecord(places.journal, second, "20261201-121212-77-a");
        RecordSpec third = second;
        third.files["message.wav"] = killedCapture(0.4, 1320.0);
        third.note.earlier = QStringList { q(firstFolder), q(secondFolder) };
        makeRecord(places.journal, third, "20261201-121230-77-b");
    };
    for (const char* step : { "", "sound-written", "note-updated", "published", "reservation-removed" }) {
        SCOPED_TRACE(*step ? std::string("a start killed at ") + step : std::string("one start"));
        SetUp();
        plant(places.journal);
        if (*step)
            start(1, { QStringLiteral("--kill-at"), QString::fromLatin1(step) }, true);
        start(1);
        ASSERT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
        const fs::path recovered = places.voice / "message (recovered).wav";
        EXPECT_NEAR(secondsOf(recovered), 1.5, 0.001);
        const Bytes bytes = testing_support::readFileBytes(recovered);
        const int at440 = crossingsIn(bytes, 0.2, 0.1);
        const int at880 = crossingsIn(bytes, 0.8, 0.1);
        const int at1320 = crossingsIn(bytes, 1.3, 0.1);
        EXPECT_NEAR(at440, 88, 4) << "440 Hz first";
        EXPECT_NEAR(at880, 176, 4) << "880 Hz second";
        EXPECT_NEAR(at1320, 264, 4) << "1320 Hz last";
        EXPECT_EQ(namesInVoice(), (std::vector<std::string> { "link", "message (recovered).wav" }))
            << "no reservation, no working file, no record";
        expectNothingElseChanged();
    }

    SCOPED_TRACE("the first part named outside the journal, in a folder of the user's");
    SetUp();
    const fs::path planted = places.outside / "20261201-121250-77-c";
    plant(places.outside);
    outsideBefore = snapshot(places.outside);
    start(1);
    EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.9, 0.001) << "its own parts only";
    EXPECT_TRUE(fs::exists(planted));
    expectNothingElseChanged();

    SCOPED_TRACE("the first part in the voice folder's .tellora-takes");
    SetUp();
    const fs::path beside = TakeJournal::earlierBuildsFolderIn(q(places.voice)).toStdString();
    plant(beside);
    const auto besideBefore = snapshot(beside);
    const std::vector<ProgramRun> runs = start(1);
    EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.9, 0.001) << "its own parts only";
    EXPECT_EQ(snapshot(beside), besideBefore) << "what a voice folder holds is only told of";
    EXPECT_TRUE(runs.front().told.contains(q(beside))) << runs.front().told.toStdString();
}

// Records another machine made in the private journal (a home copied to a new computer, the system
// installed anew with a new machine id): one nothing changed in for two days, its lock free, is put
// in once like any other and told; one that changed an hour ago, or whose lock a live program holds
// (a take that runs on another machine sharing the home), is left as it is, and the user is told
// once where it is. A folder whose origin is none the journal writes (another program's, a line
// that names no machine) is no record at all, however long it was quiet: never put in, never told.
TEST_F(TakeRecoveryTest, AnotherMachinesRecordsArePutInOnceQuietAndToldWhereOtherwise)
{
    const QByteArray anotherMachine("app:0123456789abcdef0123456789abcdef");
    struct Row {
        const char* what;
        QByteArray origin;
        std::chrono::hours age;
        bool locked;
        bool recovered;
        bool toldWhere = true;
    };
    const Row rows[] = {
        { "quiet for two days", anotherMachine, std::chrono::hours(48), false, true },
        { "changed an hour ago", anotherMachine, std::chrono::hours(1), false, false },
        { "quiet for two days, locked by a live program", anotherMachine, std::chrono::hours(48), true,
            false },
        { "an origin no journal writes, quiet for two days", QByteArray("synced by CloudBox 4.2"),
            std::chrono::hours(48), false, false, false },
        { "an origin that names no machine, quiet for two days", QByteArray("app:"), std::chrono::hours(48),
            false, false, false },
        { "an empty origin, quiet for two days", QByteArray(), std::chrono::hours(48), false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        RecordSpec r { runningNote("message.wav") };
        r.note.stored = q(places.voice / "message.wma");
        r.origin = row.origin;
        r.files["message.wav"] = killedCapture(0.6);
        const fs::path record = makeRecord(places.journal, r, "20261201-101010-4242-abc");
        int lock = -1;
        if (row.locked) {
            lock = ::open((record / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        const auto then = std::chrono::system_clock::now() - row.age;
        const timespec at { std::chrono::system_clock::to_time_t(then), 0 };
        const timespec times[2] = { at, at };
        for (const auto& entry : fs::directory_iterator(record))
            ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        const auto before = snapshot(record);

        const ProgramRun run = start(1).front();
        if (row.recovered) {
            EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
            EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.6, 0.001);
            EXPECT_FALSE(fs::exists(record));
            EXPECT_EQ(run.recovered.size(), 1) << "and told";
            EXPECT_GT(run.toldLines, 0);
        } else {
            EXPECT_TRUE(published().empty());
            EXPECT_EQ(snapshot(record), before) << "a record a program may still write is left as it is";
            if (row.toldWhere)
                EXPECT_TRUE(run.told.contains(q(places.journal))) << "told where: " << run.told.toStdString();
            else
                EXPECT_EQ(run.toldLines, 0) << "no record, nothing to tell: " << run.told.toStdString();
        }
        const ProgramRun again = start(1).front();
        EXPECT_TRUE(again.recovered.isEmpty());
        EXPECT_EQ(again.toldLines, 0) << "told once: " << again.told.toStdString();
        if (lock >= 0)
            ::close(lock);
    }
}
