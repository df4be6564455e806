#include "platform/files/InProgressFile.h"
#include "platform/files/NameWithoutReplacing.h"
#include "platform/files/NamingSteps.h"
#include "testing/FatStick.h"
#include "testing/KilledChild.h"
#include "testing/NoBirthFolder.h"
#include "testing/TestEnvironment.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::files::abandonedBeside;
using platform::files::abandonedIn;
using platform::files::InProgressFile;
using platform::files::isAbandoned;
using platform::files::workingFileTarget;
using platform::files::workingMark;

void touch(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << file;
    ::close(fd);
}

void writeText(const fs::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << file;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

std::string readText(const fs::path& file)
{
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs a program by its arguments; its exit status.
int runProgram(std::vector<std::string> args)
{
    std::string line;
    for (const std::string& a : args)
        line += "'" + a + "' ";
    return std::system(line.c_str());
}

TEST(InProgressFile, WorkingNamesTellTheirTarget)
{
    struct Case {
        const char* name;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        { ".message7.wma.Ab3xZ9", "message7.wma" },
        { ".message7.wma.copy-1f2e", "message7.wma" },
        { ".message7.wma.copy-0badf00d", "message7.wma" },
        { ".no extension.abcdef", "no extension" },
        { ".a.copy-abcdef", "a" }, // six hex digits after the copy marker: a copy
        { "message7.wma", std::nullopt }, // not hidden
        { ".message7.wma", std::nullopt }, // a hidden file of its own, no working suffix
        { ".message7.wma.Ab3xZ", std::nullopt }, // five letters
        { ".message7.wma.Ab3xZ99", std::nullopt }, // seven letters
        { ".message7.wma.Ab-xZ9", std::nullopt },
        { ".message7.wma.copy-1F2E", std::nullopt }, // upper-case hex is none of ours
        { ".message7.wma.copy-123456789", std::nullopt }, // nine digits
        { ".message7.wma.copy-", std::nullopt },
        { ".copy-12", std::nullopt }, // no target name
        { "..abcdef", std::nullopt },
        { "...abcdef", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workingFileTarget(c.name), c.target);
    }
}

// Both families are made locked, private, under a fresh name of their family every time, and the
// name leads back to the target.
TEST(InProgressFile, CreatesLockedPrivateFilesOfBothFamilies)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("inprogress");
    const fs::path target = dir / "message7.wma";
    for (const auto kind : { InProgressFile::Kind::Whole, InProgressFile::Kind::Copy }) {
        SCOPED_TRACE(kind == InProgressFile::Kind::Whole ? "whole" : "copy");
        InProgressFile first = InProgressFile::createBeside(target, kind);
        InProgressFile second = InProgressFile::createBeside(target, kind);
        ASSERT_TRUE(first.isHeld());
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(first.path().parent_path(), dir);
        EXPECT_EQ(workingFileTarget(first.path().filename().string()), "message7.wma");
        const std::string name = first.path().filename().string();
        EXPECT_EQ(name.find(kind == InProgressFile::Kind::Copy ? ".copy-" : ".copy"),
            kind == InProgressFile::Kind::Copy ? std::string(".message7.wma").size() : std::string::npos);
        struct stat st { };
        ASSERT_EQ(::stat(first.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(::write(first.fd(), "abc", 3), 3);
        EXPECT_EQ(fs::file_size(first.path()), 3u);
        EXPECT_FALSE(isAbandoned(first.path()));
        first.remove();
        second.remove();
    }
    EXPECT_TRUE(fs::is_empty(dir));

    // A name without a folder is made in the current one.
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    {
        InProgressFile plain = InProgressFile::createBeside("take.wav");
        EXPECT_EQ(plain.path().parent_path(), ".");
        EXPECT_TRUE(fs::exists(dir / plain.path().filename()));
        plain.remove();
    }
    fs::current_path(here);

    EXPECT_THROW(InProgressFile::createBeside(dir / "missing" / "a.wma"), std::system_error);
    EXPECT_THROW(InProgressFile::createBeside(dir / ""), std::system_error);
    EXPECT_TRUE(fs::is_empty(dir));
}

// The lock lives as long as the writer holds the file: letting go of it on purpose or being
// killed both leave it abandoned, removing it leaves nothing; asking never breaks a live lock.
TEST(InProgressFile, AFileIsAbandonedOnceItsWriterLetsGoOrDies)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("abandoned");
    const fs::path target = dir / "take.wma";

    InProgressFile kept = InProgressFile::createBeside(target);
    const fs::path keptPath = kept.path();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(isAbandoned(keptPath)) << "asked " << i + 1 << " times";
    EXPECT_TRUE(abandonedBeside(target).empty());
    kept.release();
    EXPECT_FALSE(kept.isHeld());
    EXPECT_TRUE(isAbandoned(keptPath));
    EXPECT_EQ(abandonedBeside(target), std::vector<fs::path> { keptPath });

    InProgressFile removed = InProgressFile::createBeside(target, InProgressFile::Kind::Copy);
    const fs::path removedPath = removed.path();
    removed.remove();
    EXPECT_FALSE(fs::exists(removedPath));
    EXPECT_FALSE(isAbandoned(removedPath));

    {
        // Going out of scope is letting go too: the file stays.
        InProgressFile dropped = InProgressFile::createBeside(target);
        InProgressFile moved = std::move(dropped);
        EXPECT_FALSE(dropped.isHeld());
        EXPECT_FALSE(isAbandoned(moved.path()));
    }
    EXPECT_EQ(abandonedBeside(target).size(), 2u);

    for (const auto kind : { InProgressFile::Kind::Whole, InProgressFile::Kind::Copy }) {
        SCOPED_TRACE(kind == InProgressFile::Kind::Whole ? "whole" : "copy");
        testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
            InProgressFile file = InProgressFile::createBeside(target, kind);
            child.tell(file.path().string());
            child.waitForKill();
        });
        const fs::path held = writer.nextLine().value_or("");
        ASSERT_FALSE(held.empty()) << "the writer process made no file";
        EXPECT_FALSE(isAbandoned(held)) << "another process writes it";
        const auto before = abandonedBeside(target);
        EXPECT_EQ(std::count(before.begin(), before.end(), held), 0);
        EXPECT_TRUE(writer.kill());
        EXPECT_TRUE(isAbandoned(held)) << "its writer was killed";
        const auto after = abandonedBeside(target);
        EXPECT_EQ(std::count(after.begin(), after.end(), held), 1);
    }
}

// A folder's abandoned working files of every target, and nothing else: not a file being written,
// not an ordinary or merely hidden file, not a folder or a link under a working name.
TEST(InProgressFile, AbandonedFilesOfAFolderAreFoundByName)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("folder");
    InProgressFile wma = InProgressFile::createBeside(dir / "message1.wma");
    InProgressFile copy = InProgressFile::createBeside(dir / "message2.wav", InProgressFile::Kind::Copy);
    InProgressFile live = InProgressFile::createBeside(dir / "message3.wma");
    const fs::path wmaPath = wma.path();
    const fs::path copyPath = copy.path();
    wma.release();
    copy.release();

    touch(dir / "message1.wma");
    touch(dir / ".hidden");
    touch(dir / "plain.wma.Ab3xZ9"); // not hidden
    fs::create_directory(dir / ".folder.wma.Ab3xZ9");
    fs::create_symlink(wmaPath, dir / ".link.wma.Ab3xZ9");
    fs::create_directory(dir / "sub");
    InProgressFile below = InProgressFile::createBeside(dir / "sub" / "message4.wma");
    below.release();

    EXPECT_EQ(abandonedIn(dir), (std::vector<fs::path> { wmaPath, copyPath }));
    EXPECT_EQ(abandonedBeside(dir / "message1.wma"), std::vector<fs::path> { wmaPath });
    EXPECT_EQ(abandonedBeside(dir / "message2.wav"), std::vector<fs::path> { copyPath });
    EXPECT_TRUE(abandonedBeside(dir / "message3.wma").empty());
    EXPECT_TRUE(abandonedIn(dir / "no-such-folder").empty());
    live.remove();
}

// A name that exists is never replaced nor followed, on a file system with hard links and on a
// FAT stick without them (nor extended attributes, nor a rename that refuses an existing name):
// the file stays held under its working name and can be published under a free name after.
TEST(InProgressFile, PublishAsRefusesANameThatExists)
{
    const fs::path local = testing_support::TestEnvironment::makeScratchDir("publish");
    testing_support::FatStick stick(
        testing_support::TestEnvironment::makeScratchDir("publish-fat") / "stick");
    ASSERT_TRUE(stick.mounted()) << stick.why();
    struct Place {
        const char* what;
        fs::path folder;
        bool links;
    };
    for (const Place& place :
        { Place { "hard links", local, true }, Place { "a FAT stick", stick.folder(), false } }) {
        SCOPED_TRACE(place.what);
        const fs::path elsewhere = place.folder / "elsewhere.txt";
        writeText(elsewhere, "elsewhere");
        writeText(place.folder / "taken.wav", "the user's");
        touch(place.folder / "empty.wav");
        fs::create_directory(place.folder / "folder.wav");
        std::vector<const char*> taken { "taken.wav", "empty.wav", "folder.wav" };
        if (place.links) {
            fs::create_symlink(elsewhere, place.folder / "link.wav");
            fs::create_symlink(place.folder / "nowhere", place.folder / "dangling.wav");
            taken.insert(taken.end(), { "link.wav", "dangling.wav" });
        }
        InProgressFile out = InProgressFile::createBeside(place.folder / "free.wav");
        ASSERT_EQ(::write(out.fd(), "take", 4), 4);
        const fs::path working = out.path();
        for (const char* name : taken) {
            SCOPED_TRACE(name);
            EXPECT_EQ(out.publishAs(place.folder / name), std::make_error_code(std::errc::file_exists));
            EXPECT_TRUE(out.isHeld());
            EXPECT_EQ(out.path(), working);
            EXPECT_EQ(readText(working), "take");
        }
        EXPECT_EQ(readText(place.folder / "taken.wav"), "the user's");
        EXPECT_EQ(fs::file_size(place.folder / "empty.wav"), 0u);
        EXPECT_TRUE(fs::is_directory(place.folder / "folder.wav"));
        EXPECT_EQ(readText(elsewhere), "elsewhere");
        EXPECT_FALSE(fs::exists(place.folder / "nowhere"));

        EXPECT_EQ(out.publishAs(place.folder / "free.wav"), std::error_code());
        EXPECT_FALSE(out.isHeld());
        EXPECT_EQ(readText(place.folder / "free.wav"), "take");
        EXPECT_FALSE(fs::exists(working));
    }
}

// A finished file carries no working mark, whichever way it got its name, so a user's backup of
// it under a working file's name (mv, cp -a, rsync -X) is never taken for an abandoned working
// file; a file that could not be named keeps its mark.
TEST(InProgressFile, AFinishedFileAndItsBackupsCarryNoMark)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("finished");
    struct Road {
        const char* what;
        InProgressFile::Kind kind;
        bool replace;
    };
    const Road roads[] = {
        { "a whole file published", InProgressFile::Kind::Whole, false },
        { "a whole file renamed over its target", InProgressFile::Kind::Whole, true },
        { "a copy published", InProgressFile::Kind::Copy, false },
        { "a copy renamed over its target", InProgressFile::Kind::Copy, true },
        { "a take published", InProgressFile::Kind::Take, false },
        { "a take renamed over its target", InProgressFile::Kind::Take, true },
    };
    int n = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        const fs::path target = dir / ("message" + std::to_string(++n) + ".wav");
        if (road.replace)
            writeText(target, "old");
        InProgressFile out = InProgressFile::createBeside(target, road.kind);
        ASSERT_EQ(workingMark(out.path()), road.kind) << "a working file is marked";
        ASSERT_EQ(::write(out.fd(), "take", 4), 4);
        // A name that cannot be given leaves the mark.
        EXPECT_TRUE(road.replace ? out.replace(dir / "missing" / "x.wav") : out.publishAs(dir));
        EXPECT_EQ(workingMark(out.path()), road.kind);
        EXPECT_FALSE(road.replace ? out.replace(target) : out.publishAs(target));
        EXPECT_EQ(workingMark(target), std::nullopt);

        const std::string name = target.filename().string();
        const fs::path moved = dir / ("." + name + ".Old001");
        const fs::path copied = dir / ("." + name + ".copy-1f2e");
        const fs::path synced = dir / ("." + name + ".Bak002");
        EXPECT_EQ(runProgram({ "cp", "-a", target.string(), copied.string() }), 0);
        EXPECT_EQ(runProgram({ "rsync", "-X", target.string(), synced.string() }), 0);
        fs::rename(target, moved);
        EXPECT_TRUE(abandonedIn(dir).empty());
        EXPECT_TRUE(abandonedBeside(target).empty());
        for (const fs::path& backup : { moved, copied, synced })
            EXPECT_EQ(readText(backup), "take") << backup;
    }
}

// The sweep takes a file only on a mark that names the file itself: a copy of a working file made
// with its attributes while its writer ran (cp -a, cp --preserve=all, rsync -X, under names of the
// working shapes) is another file and stays after the writer is gone, as does a file carrying the
// mark of an older build, which named no file; the abandoned working file itself goes.
TEST(InProgressFile, OnlyAFileWhoseMarkNamesItselfIsTakenForALeftover)
{
    struct Row {
        const char* what;
        const char* suffix; // after ".<target>"
        std::vector<std::string> copy; // the program that copies the working file, or empty
        const char* olderMark; // the mark an older build gave, or nullptr
        bool leftover;
    };
    const Row rows[] = {
        { "the abandoned working file itself", nullptr, {}, nullptr, true },
        { "cp -a", ".copy-2", { "cp", "-a" }, nullptr, false },
        { "cp --preserve=all", ".Old001", { "cp", "--preserve=all" }, nullptr, false },
        { "rsync -X", ".Bak002", { "rsync", "-X" }, nullptr, false },
        { "an older build's whole mark", ".Abc123", {}, "whole", false },
        { "an older build's copy mark", ".copy-3", {}, "copy", false },
        { "an older build's take mark", ".Take01", {}, "take", false },
    };
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("marks");
    for (const auto kind :
        { InProgressFile::Kind::Whole, InProgressFile::Kind::Copy, InProgressFile::Kind::Take }) {
        const std::string name = "message" + std::to_string(static_cast<int>(kind)) + ".wav";
        SCOPED_TRACE(name);
        const fs::path target = dir / name;
        testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
            InProgressFile file = InProgressFile::createBeside(target, kind);
            static_cast<void>(::write(file.fd(), "take", 4));
            child.tell(file.path().string());
            child.waitForKill();
        });
        const fs::path original = writer.nextLine().value_or("");
        ASSERT_FALSE(original.empty()) << "the writer process made no file";
        ASSERT_EQ(workingMark(original), kind);

        std::vector<fs::path> paths;
        for (const Row& row : rows) {
            if (!row.suffix) {
                paths.push_back(original);
                continue;
            }
            const fs::path path = dir / ("." + name + row.suffix);
            paths.push_back(path);
            if (!row.copy.empty()) {
                std::vector<std::string> args = row.copy;
                args.insert(args.end(), { original.string(), path.string() });
                ASSERT_EQ(runProgram(args), 0) << row.what;
            } else {
                writeText(path, "take");
                ASSERT_EQ(::setxattr(path.c_str(), "user.tellora.working", row.olderMark,
                              std::char_traits<char>::length(row.olderMark), 0),
                    0);
            }
        }
        EXPECT_TRUE(abandonedBeside(target).empty()) << "its writer still runs";
        ASSERT_TRUE(writer.kill());

        const auto beside = abandonedBeside(target);
        const auto inFolder = abandonedIn(dir);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].what);
            const bool disposable = kind != InProgressFile::Kind::Take;
            EXPECT_EQ(workingMark(paths[i]).has_value(), rows[i].leftover);
            EXPECT_EQ(std::count(beside.begin(), beside.end(), paths[i]), rows[i].leftover ? 1 : 0);
            EXPECT_EQ(std::count(inFolder.begin(), inFolder.end(), paths[i]),
                rows[i].leftover && disposable ? 1 : 0);
            EXPECT_EQ(readText(paths[i]), "take");
        }
    }
}

// A working file whose writer is killed while it is given its name is found afterwards either
// under that name or, still marked, as an abandoned working file the next start's sweep takes: the
// mark comes off only after its bytes reached the disk, just before the name.
TEST(InProgressFile, AKillWhileAFileIsNamedLeavesItMarkedOrNamed)
{
    struct Step {
        const char* what;
        platform::files::NamingStep step;
        bool marked;
    };
    const Step steps[] = {
        { "once its bytes reached the disk", platform::files::NamingStep::Synced, true },
        { "just before the name", platform::files::NamingStep::Unmarked, false },
    };
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("killed-naming");
    int n = 0;
    for (const bool replace : { false, true }) {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (replace ? ", renamed over its target" : ", named anew"));
            const fs::path target = dir / ("message" + std::to_string(++n) + ".wav");
            if (replace)
                writeText(target, "old");
            static platform::files::NamingStep stopAt;
            static testing_support::KilledChild* self;
            stopAt = s.step;
            testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
                self = &child;
                InProgressFile file = InProgressFile::createBeside(target, InProgressFile::Kind::Copy);
                static_cast<void>(::write(file.fd(), "take", 4));
                child.tell(file.path().string());
                platform::files::setNamingObserver([](platform::files::NamingStep step) {
                    if (step == stopAt) {
                        self->tell("reached");
                        testing_support::KilledChild::waitForKill();
                    }
                });
                static_cast<void>(replace ? file.replace(target) : file.publishAs(target));
            });
            const fs::path working = writer.nextLine().value_or("");
            ASSERT_FALSE(working.empty());
            ASSERT_EQ(writer.nextLine(), "reached");
            ASSERT_TRUE(writer.kill());
            ASSERT_TRUE(fs::exists(working)) << "not named yet";
            EXPECT_EQ(readText(target), replace ? "old" : "<missing>");
            EXPECT_EQ(workingMark(working).has_value(), s.marked);
            const auto swept = abandonedIn(dir);
            EXPECT_EQ(std::count(swept.begin(), swept.end(), working), s.marked ? 1 : 0);
            fs::remove(working);
        }
    }
}

// Where the file system keeps no birth time, device and inode prove nothing: a file's mark that
// names them could be a backup's, restored onto the inode number the working file had. Such a file
// is never taken for a leftover, abandoned or not; it stays.
TEST(InProgressFile, WhereNoBirthTimeIsKeptAMarkProvesNothing)
{
    testing_support::NoBirthFolder noBirth(
        testing_support::TestEnvironment::makeScratchDir("no-birth") / "fs");
    ASSERT_TRUE(noBirth.mounted()) << noBirth.why();
    const fs::path dir = noBirth.folder();
    const fs::path target = dir / "message.wav";
    testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
        InProgressFile file = InProgressFile::createBeside(target, InProgressFile::Kind::Copy);
        static_cast<void>(::write(file.fd(), "take", 4));
        child.tell(file.path().string());
        child.waitForKill();
    });
    const fs::path working = writer.nextLine().value_or("");
    ASSERT_FALSE(working.empty());
    ASSERT_TRUE(writer.kill());
    struct stat before { };
    ASSERT_EQ(::stat(working.c_str(), &before), 0);

    // The user's backup of it, made with its attributes, restored after the original went.
    const fs::path backup = dir / "backup";
    ASSERT_EQ(runProgram({ "cp", "-a", working.string(), backup.string() }), 0);
    fs::remove(working);
    ASSERT_EQ(runProgram({ "cp", "-a", backup.string(), working.string() }), 0);
    fs::remove(backup);
    struct stat restored { };
    ASSERT_EQ(::stat(working.c_str(), &restored), 0);
    EXPECT_EQ(restored.st_ino, before.st_ino) << "the restored copy took the freed inode number";

    EXPECT_EQ(workingMark(working), std::nullopt);
    EXPECT_TRUE(abandonedIn(dir).empty());
    EXPECT_TRUE(abandonedBeside(target).empty());
    EXPECT_EQ(readText(working), "take");
}

// Where the file system has neither a rename that refuses a name nor hard links (FAT through
// FUSE), a file another writer renames under the final name while it is being given to ours keeps
// the name: ours is never renamed onto it, and stays whole under its old name.
TEST(NameWithoutReplacing, AFileAnotherWriterPutsUnderTheNameMeanwhileKeepsIt)
{
    testing_support::FatStick stick(testing_support::TestEnvironment::makeScratchDir("race-fat") / "stick");
    ASSERT_TRUE(stick.mounted()) << stick.why();
    static fs::path theirs;
    static fs::path wanted;
    const fs::path ours = stick.folder() / ".ours.copy-1";
    theirs = stick.folder() / ".theirs.tmp";
    wanted = stick.folder() / "message.wav";
    writeText(ours, "our take");
    writeText(theirs, "their file");
    // The other writer (a sync tool) renames its own copy into place just as the name is made.
    platform::files::setNamingObserver([](platform::files::NamingStep step) {
        if (step == platform::files::NamingStep::NameMade)
            fs::rename(theirs, wanted);
    });
    const std::error_code named = platform::files::nameWithoutReplacing(ours, wanted);
    platform::files::setNamingObserver(nullptr);
    EXPECT_EQ(named, std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(readText(wanted), "their file");
    EXPECT_EQ(readText(ours), "our take");

    // Given a free name, the file arrives whole and the old name goes.
    EXPECT_EQ(
        platform::files::nameWithoutReplacing(ours, stick.folder() / "message1.wav"), std::error_code());
    EXPECT_EQ(readText(stick.folder() / "message1.wav"), "our take");
    EXPECT_FALSE(fs::exists(ours));
}

} // namespace
