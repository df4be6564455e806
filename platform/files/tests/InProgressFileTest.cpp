#include "platform/files/InProgressFile.h"
#include "testing/KilledChild.h"
#include "testing/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::files::abandonedBeside;
using platform::files::abandonedIn;
using platform::files::InProgressFile;
using platform::files::isAbandoned;
using platform::files::workingFileTarget;

void touch(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << file;
    ::close(fd);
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

} // namespace
