/*
 * Checks that copying a file either delivers the whole content or leaves the target as it was.
 * Most tests go through copyError, which turns the exception of a failed copy into its text, so
 * success is an empty string. Afterwards they read contents and modes back and count the folder's
 * entries to find leftovers. One test kills a copy half way in a child process and looks at the
 * working file that stays behind.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/File2.h"
#include "common/tests/FileFixtures.h"
#include "platform/files/InProgressFile.h"
#include "testing/KilledChild.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tellora;

namespace {
// Gives the permission bits with setuid, setgid and sticky, without the file type. The struct
// starts zeroed, so a path that cannot be read gives 0.
unsigned modeOf(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Only EInOutError becomes text; another exception type passes through and fails the test.
QString copyError(const QString& source, const QString& target, bool failOnError)
{
    try {
        File2::copy(source, target, failOnError);
    } catch (const EInOutError& ex) {
        return ex.message();
    }
    return {};
}
} // namespace

TEST(File2, CopyReplacesOnlyWhenAllowed)
{
    const QString dir = scratchDir("copy");
    writeFile(dir + "/src.wav", "NEW DATA");
    writeFile(dir + "/dst.wav", "old");
    ::chmod(QFile::encodeName(dir + "/src.wav").constData(), 0640);

    // With failOnError set, an existing target is refused and keeps its content.
    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/dst.wav", true),
        "Error copying " + dir + "/src.wav to " + dir + "/dst.wav");
    EXPECT_EQ(readFile(dir + "/dst.wav"), "old");

    // A replaced file is still the user's: it keeps its own mode, not the source's.
    ::chmod(QFile::encodeName(dir + "/dst.wav").constData(), 0664);
    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/dst.wav", false), "");
    EXPECT_EQ(readFile(dir + "/dst.wav"), "NEW DATA");
    EXPECT_EQ(modeOf(dir + "/dst.wav"), 0664u);

    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/fresh.wav", true), "");
    EXPECT_EQ(readFile(dir + "/fresh.wav"), "NEW DATA");
    EXPECT_EQ(modeOf(dir + "/fresh.wav"), 0640u) << "a new file takes the source's mode";
    EXPECT_EQ(readFile(dir + "/src.wav"), "NEW DATA");
    // No temporary copies are left beside the targets.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(File2, CopyFailuresLeaveEverythingAsItWas)
{
    const QString dir = scratchDir("copy-fails");
    writeFile(dir + "/talk.wav", "precious");
    // A symbolic link, so two different path strings lead to the same file. Comparing paths alone
    // would miss that, and opening the target for writing could empty the source.
    ASSERT_TRUE(QFile::link(dir + "/talk.wav", dir + "/alias.wav"));
    struct Case {
        const char* what;
        QString source, target;
    };
    const Case cases[] = {
        { "onto itself", dir + "/talk.wav", dir + "/talk.wav" },
        { "onto itself through a link", dir + "/talk.wav", dir + "/alias.wav" },
        { "missing source", dir + "/missing.wav", dir + "/out.wav" },
        { "missing target folder", dir + "/talk.wav", dir + "/no/such/out.wav" },
        { "a folder as source", dir, dir + "/out.wav" },
    };
    // Replacing is allowed here, so none of these failures comes from a target that already
    // exists.
    for (const Case& c : cases)
        EXPECT_EQ(copyError(c.source, c.target, false), "Error copying " + c.source + " to " + c.target)
            << c.what;
    EXPECT_EQ(readFile(dir + "/talk.wav"), "precious");
    EXPECT_FALSE(QFile::exists(dir + "/out.wav"));
    // Just talk.wav and its link remain, so no failed copy left a partial or working file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A copy cut off by a kill leaves its working file (".<name>.copy-<hex>") beside the target, and
// that file says it is abandoned: held locked while the copy ran, free once its copier died. The
// copy reads from a pipe, so the test decides how far it gets.
TEST(File2, ACopyKilledHalfWayLeavesAnAbandonedWorkingFile)
{
    namespace fs = std::filesystem;
    const QString dir = scratchDir("copy-killed");
    const QString target = dir + "/talk.wav";
    const QByteArray pipe = QFile::encodeName(dir + "/incoming.wav");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    testing_support::KilledChild copier([&](testing_support::KilledChild& child) {
        // Sent before the copy starts, because opening a pipe for reading blocks until a writer
        // comes.
        child.tell("copying");
        File2::copy(QString::fromLocal8Bit(pipe), target, false);
        child.tell("copied");
        child.waitForKill();
    });
    ASSERT_EQ(copier.nextLine(), "copying");
    // One limit of ten seconds for both waiting loops below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A non-blocking open for writing fails while the pipe has no reader, so the loop tries again
    // every 5 ms.
    int feed = -1;
    // Open for writing once the copier has the pipe open for reading.
    while ((feed = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(feed, 0) << "the copier never opened its source";
    // Fits into an empty Linux pipe, so the non-blocking write takes all 5000 bytes at once.
    const QByteArray part(5000, 'a');
    ASSERT_EQ(::write(feed, part.constData(), static_cast<size_t>(part.size())), part.size());

    // The working file holds what came through the pipe; its copier waits for more.
    fs::path working;
    // Name and size must both match: the working file exists before all the bytes have arrived in
    // it.
    while (working.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(dir.toStdString()))
            if (platform::files::workingFileTarget(entry.path().filename().string()) == "talk.wav"
                && entry.file_size() == static_cast<std::uintmax_t>(part.size()))
                working = entry.path();
        if (working.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(working.empty()) << "no working file holds the copied bytes";
    EXPECT_EQ(working.filename().string().rfind(".talk.wav.copy-", 0), 0u);
    EXPECT_FALSE(platform::files::isAbandoned(working)) << "its copier is still at work";
    EXPECT_TRUE(platform::files::abandonedBeside(target.toStdString()).empty());

    // The kill must come before the pipe is closed. Closing first would show the copier the end of
    // its source, and it could finish the copy.
    ASSERT_TRUE(copier.kill());
    ::close(feed);
    // The same file that counted as in use above is now listed, because the lock went with its
    // process.
    EXPECT_EQ(platform::files::abandonedBeside(target.toStdString()), std::vector<fs::path> { working });
    EXPECT_FALSE(QFile::exists(target));
}

TEST(File2, ExistsAndDelete)
{
    const QString dir = scratchDir("file2");
    writeFile(dir + "/a", "x");
    EXPECT_TRUE(File2::exists(dir + "/a"));
    // A folder is not a file here, even though the path exists.
    EXPECT_FALSE(File2::exists(dir));
    File2::deleteFile(dir + "/a");
    EXPECT_FALSE(File2::exists(dir + "/a"));
}
