#include "platform/files/HandedFiles.h"
#include "platform/files/InProgressFile.h"
#include "testing/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Files handed over by their open files: whatever a name denotes after the file was made, each
// side writes and holds the file that was made, and the table keeps nothing a writer let go of.

namespace {

namespace fs = std::filesystem;
namespace handed = platform::files::handed;

std::string bytesOf(int fd)
{
    std::string bytes(64, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// Puts another file with `bytes` under name, as a sync tool renames an older copy over it.
void putOtherFileUnder(const fs::path& name, const std::string& bytes)
{
    const fs::path beside = name.string() + ".other";
    const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::rename(beside.c_str(), name.c_str()), 0);
}

TEST(HandedFiles, AWriterGivenANameWritesTheFileThatWasMadeWhateverTheNameDenotesNow)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("given");
    const fs::path name = dir / "take.wav";
    const int made = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    handed::give(name, made);
    putOtherFileUnder(name, "older");

    // Two openings of the writer's, each at a position of its own.
    for (const char* text : { "first", "second" }) {
        const int writer = handed::openGiven(dir / "." / "take.wav");
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, text, 6), 6);
        ::close(writer);
    }
    EXPECT_EQ(bytesOf(made).substr(0, 6), std::string("second", 6));
    const int other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(bytesOf(other), "older") << "the file put under the name keeps its bytes";
    ::close(other);

    handed::withdraw(name);
    EXPECT_LT(handed::openGiven(name), 0) << "nothing is given once withdrawn";
    EXPECT_LT(handed::openGiven(dir / "never-given.wav"), 0);
    ::close(made);
}

TEST(HandedFiles, AFileAWriterMadeIsHeldAsMadeAndItsLockGoesWithTheWriter)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("made");
    const fs::path target = dir / "take.wma";
    fs::path observed;
    handed::setObserver([&](const fs::path& name) { observed = name; });
    // Made for a name nobody awaits: nothing kept.
    {
        auto unawaited = platform::files::InProgressFile::createBeside(dir / "other.wma");
        handed::made(dir / "other.wma", unawaited.fd(), unawaited.path());
        EXPECT_FALSE(handed::madeFor(dir / "other.wma"));
        EXPECT_TRUE(observed.empty());
        unawaited.remove();
    }
    handed::await(target);
    EXPECT_FALSE(handed::madeFor(target)) << "nothing made yet";
    auto writing
        = platform::files::InProgressFile::createBeside(target, platform::files::InProgressFile::Kind::Take);
    handed::made(target, writing.fd(), writing.path());
    EXPECT_EQ(observed, writing.path());
    handed::setObserver({});
    // Another name of the file the writer made, to ask about it after its own name went.
    const fs::path part = dir / ".part";
    ASSERT_EQ(::link(writing.path().c_str(), part.c_str()), 0);
    putOtherFileUnder(writing.path(), "older");
    ASSERT_EQ(::pwrite(writing.fd(), "audio", 5, 0), 5);

    const auto held = handed::madeFor(target);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->name, writing.path());
    EXPECT_EQ(bytesOf(held->fd), "audio");
    // The writer lets go of its file, keeping it: abandoned at once, though the table and the
    // holder still have it open.
    writing.release();
    EXPECT_TRUE(platform::files::isAbandoned(part));
    ::close(held->fd);
    handed::withdraw(target);
}

} // namespace
