#include "sounds/tests/TakeRecoveryFixture.h"

#include "platform/files/InProgressFile.h"
#include "testing/KilledChild.h"
#include "testing/NoBirthFolder.h"

using namespace take_recovery;

// Beside a take in place, files of other programs named as the suite's working copies are (rsync's
// transfer into the folder, a user's backup): whether or not the voice folder keeps the marks that
// tell the suite's own working files, the start that finishes the take's record leaves them.
TEST_F(TakeRecoveryTest, FilesOfOtherProgramsBesideATakeInPlaceStay)
{
    for (const bool fat : { false, true }) {
        SCOPED_TRACE(fat ? "a folder that keeps no marks" : "a folder that keeps marks");
        SetUp();
        testing_support::writeFileBytes(places.voice / "message.wav", killedCapture(1.0));
        makeRecord(places.journal, inPlaceRecord("message.wav", places.voice / "message.wav", 1.0),
            "20261201-141414-78-b");
        for (const char* other : { ".message.wav.Ab3xZ9", ".message.wav.backup" })
            testing_support::writeFileBytes(places.voice / other, Bytes { 'r', 's', 'y', 'n', 'c' });
        const auto before = snapshot(places.voice);
        start(1, fat ? QStringList { QStringLiteral("--fat") } : QStringList {});
        EXPECT_EQ(snapshot(places.voice), before);
        EXPECT_TRUE(published().empty());
        expectNothingElseChanged();
    }
}

// Folders the journal did not make, reached through a link where one of its folders should be
// (left by a sync tool, or by another user of a shared voice folder), or lying in its folders
// without the origin every record is made with, and records in a voice folder's ".tellora-takes"
// (which earlier builds kept there, and which a synced or shared folder may bring from anywhere,
// with any origin): a start reads none of them as a record, publishes nothing of them and removes
// nothing; of records in a voice folder it tells the user where they are.
TEST_F(TakeRecoveryTest, FoldersTheJournalDidNotMakeOnThisMachineAreLeftAsTheyWere)
{
    struct Planted {
        const char* what;
        // Plants in home, whose voice folder is home/Documents/My Voice Messages.
        std::function<void(const fs::path& home, const fs::path& voice, const fs::path& journal)> plant;
        bool toldWhere = false;
    };
    const fs::path journalAbove = fs::path(places.journal).parent_path();
    const std::vector<Planted> cases {
        { "the voice folder's journal a link to the music folder",
            [](const fs::path& home, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink(home / "Music", voice / ".tellora-takes");
            } },
        { "the voice folder's journal a link to the folder above it",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink("..", voice / ".tellora-takes");
            } },
        { "the voice folder's journal a link to the home",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink("../..", voice / ".tellora-takes");
            } },
        { "the journal's folder a link to the music folder",
            [](const fs::path& home, const fs::path&, const fs::path& journal) {
                fs::remove_all(journal);
                fs::create_directory_symlink(home / "Music", journal);
            } },
        { "the journal's own folder above it a link",
            [](const fs::path& home, const fs::path&, const fs::path& journal) {
                fs::remove_all(journal.parent_path());
                fs::create_directories(home / "Music" / "Takes");
                fs::create_directory_symlink(home / "Music", journal.parent_path());
                fs::create_directories(home / "Music" / "Takes" / "Album0");
                testing_support::writeFileBytes(
                    home / "Music" / "Takes" / "Album0" / "track.wav", killedCapture(0.3));
            } },
        { "a folder of the user's in the journal's folder",
            [](const fs::path&, const fs::path&, const fs::path& journal) {
                RecordSpec r { runningNote("song.wav") };
                r.origin.reset();
                r.files["song.wav"] = killedCapture(0.4);
                makeRecord(journal, r, "Album3");
            } },
        { "a record another machine made in the voice folder's journal",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote("message.wav") };
                r.origin = QByteArray("0123456789abcdef0123456789abcdef");
                r.files["message.wav"] = killedCapture(0.6);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abc");
            },
            true },
        { "a record an older build left in the voice folder's journal, which may be synced or shared",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r = olderBuildsRecord("message.wav");
                r.files["message.wav"] = killedCapture(0.8);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abe");
            },
            true },
        { "a record naming this machine by a copied origin in the voice folder's journal",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote("message.wav") };
                r.note.title = QStringLiteral("Call me back");
                r.files["message.wav"] = killedCapture(0.9);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abf");
            },
            true },
        { "a record of this machine's that holds no sound",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote() };
                r.note.title = QStringLiteral("Invoice 2026");
                const std::string page = "<html><body>Pay now</body></html>";
                r.files["Invoice 2026.html"] = Bytes(page.begin(), page.end());
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abd");
            },
            true },
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const fs::path home = testing_support::TestEnvironment::makeScratchDir("home");
        places.voice = home / "Documents" / "My Voice Messages";
        fs::create_directories(places.voice);
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
        for (const char* album : { "Album1", "Album2" }) {
            fs::create_directories(home / "Music" / album);
            testing_support::writeFileBytes(home / "Music" / album / "track.wav", killedCapture(0.5));
            testing_support::writeFileBytes(home / "Music" / album / "lyrics.txt", Bytes { 'l', 'a' });
        }
        fs::create_directories(home / "Documents" / "Letters");
        testing_support::writeFileBytes(home / "Documents" / "Letters" / "letter.wav", killedCapture(0.7));
        testing_support::writeFileBytes(home / "Documents" / "Letters" / "letter.txt", Bytes { 'D', 'e' });
        c.plant(home, places.voice, places.journal);
        const auto homeBefore = snapshot(home);
        const auto dataBefore = snapshot(journalAbove);

        const std::vector<ProgramRun> runs = start(1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs.front().recovered.isEmpty()) << runs.front().recovered.join(u'|').toStdString();
        EXPECT_TRUE(runs.front().damaged.isEmpty()) << runs.front().damaged.join(u'|').toStdString();
        if (c.toldWhere) {
            EXPECT_TRUE(runs.front().told.contains(q(places.voice / ".tellora-takes")))
                << runs.front().told.toStdString();
            EXPECT_EQ(start(1).front().toldLines, 0) << "told once";
        } else {
            EXPECT_EQ(runs.front().toldLines, 0) << runs.front().told.toStdString();
        }
        EXPECT_EQ(snapshot(home), homeBefore) << "a folder the journal did not make changed";
        // The journal's own folder holds, at most, the note of what the user was told.
        std::map<std::string, std::string> dataAfter = snapshot(journalAbove);
        std::erase_if(dataAfter, [&](const auto& entry) {
            return entry.first.ends_with("/told-earlier-records") && !dataBefore.contains(entry.first);
        });
        EXPECT_EQ(dataAfter, dataBefore);
        EXPECT_EQ(snapshot(places.outside), outsideBefore);
        if (fs::is_symlink(journalAbove))
            fs::remove(journalAbove);
        fs::create_directories(places.journal);
    }
}

// A voice folder on a file system that keeps no birth time: an empty file of the user's that an
// earlier build's note names by device and inode as its take's reservation, and a backup of a
// working file the user restored there with its attributes (onto the inode number the working
// file had), stay. Device and inode prove nothing there; only a file's own mark says the suite
// made it.
TEST_F(TakeRecoveryTest, WhereNoBirthTimeIsKeptNothingOfTheUsersIsTakenForTheSuites)
{
    testing_support::NoBirthFolder noBirth(
        testing_support::TestEnvironment::makeScratchDir("no-birth") / "voice");
    ASSERT_TRUE(noBirth.mounted()) << noBirth.why();
    places.voice = noBirth.folder();
    fs::create_directory_symlink(places.outside, places.voice / "link");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
    for (const char* name : { "notes.txt", "empty-mine.wav" }) {
        testing_support::writeFileBytes(places.voice / name, {});
        RecordSpec r { runningNote("take.wav") };
        r.note.stored = q(places.voice / name);
        r.note.reservation = fileIdentityOf(r.note.stored);
        ASSERT_EQ(r.note.reservation.birth, 0u) << "no birth time is kept here";
        r.files["take.wav"] = killedCapture(0.4);
        makeRecord(places.journal, r, std::string("20261201-101010-4242-") + name[0]);
    }
    // A working file a killed copy left, backed up with cp -a and restored after it went.
    const fs::path working = places.voice / ".message.wav.copy-1f2e";
    {
        testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
            platform::files::InProgressFile file = platform::files::InProgressFile::createBeside(
                places.voice / "message.wav", platform::files::InProgressFile::Kind::Copy);
            static_cast<void>(::write(file.fd(), "take", 4));
            ::rename(file.path().c_str(), working.c_str());
            child.tell("made");
            child.waitForKill();
        });
        ASSERT_EQ(writer.nextLine(), "made");
        ASSERT_TRUE(writer.kill());
    }
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("cp"), { QStringLiteral("-a"), q(working), q(places.outside / "backup") }),
        0);
    fs::remove(working);
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("cp"), { QStringLiteral("-a"), q(places.outside / "backup"), q(working) }),
        0);
    fs::remove(places.outside / "backup");
    outsideBefore = snapshot(places.outside);

    start(1);
    EXPECT_EQ(
        published(), (std::vector<std::string> { "empty-mine (recovered).wav", "notes (recovered).wav" }));
    for (const char* name : { "notes.txt", "empty-mine.wav" })
        EXPECT_TRUE(fs::exists(places.voice / name)) << name << ": an empty file of the user's stays";
    EXPECT_TRUE(fs::exists(working)) << "the user's restored backup stays";
    EXPECT_EQ(testing_support::readFileBytes(working), (Bytes { 't', 'a', 'k', 'e' }));
    expectNothingElseChanged();
}
