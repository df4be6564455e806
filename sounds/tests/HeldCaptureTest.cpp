#include <gtest/gtest.h>

#include "sounds/takes/HeldCapture.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QString>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tellora::HeldCapture;
using testing_support::Bytes;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void writeAt(int fd, const std::string& bytes, off_t at)
{
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
}

} // namespace

// The recorder goes on writing after the name of its file went, and writes its header last at
// the start of the file through its own descriptor: the held file has every byte, whichever way
// the name went.
TEST(HeldCapture, KeepsEveryByteTheWriterWroteAfterTheNameWent)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& record, const fs::path& file)> takeNameAway;
    };
    const Case cases[] = {
        { "the file removed", [](const fs::path&, const fs::path& file) { fs::remove(file); } },
        { "its folder removed with everything in it",
            [](const fs::path& record, const fs::path&) { fs::remove_all(record); } },
        { "another file put under its name",
            [](const fs::path& record, const fs::path& file) {
                testing_support::writeFileBytes(record / "other", Bytes { 'x' });
                fs::rename(record / "other", file);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path record = testing_support::TestEnvironment::makeScratchDir("record");
        const fs::path file = record / "message.wav";
        const int writer = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(writer, 0);
        writeAt(writer, "HEAD....first", 0);

        HeldCapture held;
        ASSERT_TRUE(held.hold(q(file)));
        EXPECT_TRUE(held.isNamedBy(q(file)));
        c.takeNameAway(record, file);
        EXPECT_FALSE(held.isNamedBy(q(file)));
        writeAt(writer, "-second", 13);
        writeAt(writer, "HEAD0020", 0);
        ::close(writer);

        const fs::path elsewhere = testing_support::TestEnvironment::makeScratchDir("copy");
        testing_support::writeFileBytes(elsewhere / "copy.wav", Bytes { 'o', 'l', 'd', '!', '!' });
        QString error;
        ASSERT_TRUE(held.copyTo(q(elsewhere / "copy.wav"), &error)) << error.toStdString();
        const Bytes copied = testing_support::readFileBytes(elsewhere / "copy.wav");
        EXPECT_EQ(std::string(copied.begin(), copied.end()), "HEAD0020first-second");
    }
}

// Only a regular file that is still under the name it was opened by is held; a copy into a
// target that cannot be opened fails with the target's name.
TEST(HeldCapture, HoldsOnlyARegularFileAndSaysWhyACopyFails)
{
    const fs::path record = testing_support::TestEnvironment::makeScratchDir("record");
    testing_support::writeFileBytes(record / "message.wav", Bytes { 'R', 'I', 'F', 'F' });
    fs::create_symlink(record / "message.wav", record / "link.wav");
    fs::create_directory(record / "folder.wav");
    HeldCapture held;
    for (const char* name : { "link.wav", "folder.wav", "missing.wav" }) {
        EXPECT_FALSE(held.hold(q(record / name))) << name;
        EXPECT_FALSE(held.isHeld()) << name;
    }
    QString error;
    EXPECT_FALSE(held.copyTo(q(record / "copy.wav"), &error)) << "nothing is held";

    ASSERT_TRUE(held.hold(q(record / "message.wav")));
    EXPECT_FALSE(held.hold(q(record / "link.wav")));
    EXPECT_TRUE(held.isNamedBy(q(record / "message.wav"))) << "a refused file leaves the held one held";
    EXPECT_FALSE(held.copyTo(q(record / "gone" / "copy.wav"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("gone/copy.wav"))) << error.toStdString();
}

// A capture holds the file the take made once and never another: whatever later bears the name (an
// older copy a sync tool renames over it, a pipe, the writer's file after it was moved aside) is
// not taken for the take's, and a pipe under the name holds nobody up.
TEST(HeldCapture, HoldsTheTakesFileOnceAndNothingThatLaterBearsItsName)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> replace;
    };
    const Case cases[] = {
        { "an older copy renamed over it",
            [](const fs::path& file) {
                fs::copy_file(file, file.string() + ".m.tmp");
                fs::rename(file.string() + ".m.tmp", file);
            } },
        { "a named pipe put under its name",
            [](const fs::path& file) {
                fs::remove(file);
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path record = testing_support::TestEnvironment::makeScratchDir("record");
        const fs::path file = record / "message.wav";
        const int writer = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(writer, 0);
        writeAt(writer, "take", 0);
        HeldCapture held;
        ASSERT_TRUE(held.hold(q(file)));
        ASSERT_NO_FATAL_FAILURE(c.replace(file));
        writeAt(writer, "take, all of it", 0);
        ::close(writer);

        // Asked again and again while the take runs: the first file stays the take's.
        EXPECT_FALSE(held.hold(q(file)));
        EXPECT_TRUE(held.isHeld());
        EXPECT_FALSE(held.isNamedBy(q(file)));
        const fs::path copy = record / "copy.wav";
        testing_support::writeFileBytes(copy, Bytes {});
        QString error;
        ASSERT_TRUE(held.copyTo(q(copy), &error)) << error.toStdString();
        const Bytes copied = testing_support::readFileBytes(copy);
        EXPECT_EQ(std::string(copied.begin(), copied.end()), "take, all of it");

        // A capture that has held once holds nothing else, not even after it let go.
        held.release();
        EXPECT_FALSE(held.hold(q(copy)));
    }
    // A pipe met by a fresh capture is refused at once, not waited for.
    const fs::path record = testing_support::TestEnvironment::makeScratchDir("pipe");
    ASSERT_EQ(::mkfifo((record / "message.wav").c_str(), 0600), 0);
    HeldCapture fresh;
    EXPECT_FALSE(fresh.hold(q(record / "message.wav")));
}
