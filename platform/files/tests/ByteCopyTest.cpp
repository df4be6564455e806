#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "testing/FatStick.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::files::FileCall;
using platform::files::FileCallHook;

// More than one buffer of the read-and-write road, and not a multiple of it.
constexpr std::size_t kSize = 600 * 1024 + 77;
// A write that takes nothing, asked this often, would be asked for ever: the hook then fails it
// (EIO), so that a copy that spins ends and the test tells it.
constexpr int kSpinning = 1000;

std::vector<char> pattern(std::size_t size)
{
    std::vector<char> bytes(size);
    std::uint32_t x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

void writeFile(const fs::path& file, const std::vector<char>& bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<char> readFile(const fs::path& file)
{
    std::vector<char> bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    return bytes;
}

// Answers the calls of one kind: the n-th of them (from 0) as `answers` says, every later one as
// its last answer says when `always`, else as the system does. Counts the calls of each kind.
class CallAnswers final : public FileCallHook {
public:
    struct Rule {
        FileCall call;
        std::vector<int> answers;
        bool always = false;
    };

    explicit CallAnswers(std::vector<Rule> rules)
        : fRules(std::move(rules))
    {
        platform::files::setFileCallHook(this);
    }
    ~CallAnswers() override { platform::files::setFileCallHook(nullptr); }

    int before(FileCall call, const char*) override
    {
        std::lock_guard guard(fLock);
        const int n = fCount[call]++;
        if (call == FileCall::Write && n >= kSpinning)
            return EIO;
        for (const Rule& rule : fRules) {
            if (rule.call != call || rule.answers.empty())
                continue;
            if (n < static_cast<int>(rule.answers.size()))
                return rule.answers[static_cast<std::size_t>(n)];
            if (rule.always)
                return rule.answers.back();
        }
        return kMake;
    }

    int count(FileCall call)
    {
        std::lock_guard guard(fLock);
        return fCount[call];
    }

private:
    std::vector<Rule> fRules;
    std::mutex fLock;
    std::map<FileCall, int> fCount;
};

// A copy answered at its steps as a row says: the bytes arrive whole, or the copy fails with the
// errno the row gives, never trying for ever.
TEST(ByteCopy, ACopyGivesTheSameBytesOrFailsWithoutSpinning)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("bytecopy");
    const std::vector<char> bytes = pattern(kSize);
    writeFile(dir / "source", bytes);
    constexpr int kShort = FileCallHook::kShortWrite;
    constexpr int kNothing = FileCallHook::kWroteNothing;
    struct Row {
        const char* name;
        std::vector<CallAnswers::Rule> rules;
        int error; // 0: the copy succeeds
    };
    const Row rows[] = {
        { "as-the-system-answers", {}, 0 },
        { "the-kernel-copies-part", { { FileCall::CopyRange, { kShort, kShort } } }, 0 },
        { "the-kernel-copies-across-no-file-systems", { { FileCall::CopyRange, { EXDEV } } }, 0 },
        { "the-kernel-knows-no-copy", { { FileCall::CopyRange, { ENOSYS } } }, 0 },
        { "the-kernel-refuses-these-files", { { FileCall::CopyRange, { EINVAL } } }, 0 },
        { "the-file-system-copies-nothing", { { FileCall::CopyRange, { EOPNOTSUPP } } }, 0 },
        { "the-kernel-stops-after-a-part", { { FileCall::CopyRange, { kShort, EXDEV } } }, 0 },
        { "the-kernel-answers-nothing-copied", { { FileCall::CopyRange, { kNothing } } }, 0 },
        { "writes-take-half",
            { { FileCall::CopyRange, { EXDEV } }, { FileCall::Write, { kShort, kShort, kShort } } }, 0 },
        { "a-write-is-interrupted", { { FileCall::CopyRange, { EXDEV } }, { FileCall::Write, { 0, EINTR } } },
            0 },
        { "the-disk-is-full", { { FileCall::CopyRange, { ENOSPC } } }, ENOSPC },
        { "the-disk-fails", { { FileCall::CopyRange, { kShort, EIO } } }, EIO },
        { "writes-take-nothing",
            { { FileCall::CopyRange, { EXDEV } }, { FileCall::Write, { kNothing }, true } }, ENOSPC },
        { "writes-take-nothing-after-a-part",
            { { FileCall::CopyRange, { kShort, kNothing } },
                { FileCall::Write, { kShort, kNothing }, true } },
            ENOSPC },
        { "a-write-fails", { { FileCall::CopyRange, { EXDEV } }, { FileCall::Write, { kShort, EIO } } },
            EIO },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path target = dir / (std::string(row.name) + ".copy");
        const int in = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        CallAnswers answers(row.rules);
        bool inFailed = true;
        errno = 0;
        const bool copied = platform::files::copyAllBytes(in, out, &inFailed);
        const int error = errno;
        EXPECT_LT(answers.count(FileCall::Write), kSpinning) << "the copy spun on writes that took nothing";
        EXPECT_FALSE(inFailed);
        if (row.error == 0) {
            EXPECT_TRUE(copied) << std::strerror(error);
            EXPECT_EQ(readFile(target), bytes);
            // The source stands at its end, as after reading it.
            EXPECT_EQ(::lseek(in, 0, SEEK_CUR), static_cast<off_t>(kSize));
        } else {
            EXPECT_FALSE(copied);
            EXPECT_EQ(error, row.error) << std::strerror(error);
        }
        ::close(in);
        ::close(out);
    }
}

// A block written whole: written on after a write that takes part, failed (not tried for ever)
// where a write takes nothing.
TEST(ByteCopy, ABlockIsWrittenWholeOrFails)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("writeall");
    const std::vector<char> bytes = pattern(1000);
    struct Row {
        const char* name;
        std::vector<int> writes;
        bool always;
        int error;
    };
    const Row rows[] = {
        { "whole", {}, false, 0 },
        { "in-parts", { FileCallHook::kShortWrite, EINTR, FileCallHook::kShortWrite }, false, 0 },
        { "taking-nothing", { FileCallHook::kShortWrite, FileCallHook::kWroteNothing }, true, ENOSPC },
        { "failing", { FileCallHook::kShortWrite, EIO }, false, EIO },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path target = dir / row.name;
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        CallAnswers answers({ { FileCall::Write, row.writes, row.always } });
        errno = 0;
        const bool written = platform::files::writeAll(out, bytes.data(), bytes.size());
        const int error = errno;
        ::close(out);
        EXPECT_LT(answers.count(FileCall::Write), kSpinning) << "the write spun";
        EXPECT_EQ(written, row.error == 0) << std::strerror(error);
        if (row.error == 0)
            EXPECT_EQ(readFile(target), bytes);
        else
            EXPECT_EQ(error, row.error);
    }
}

// What is copied from where: a part of a file, a file from a position on, a pipe, a target opened
// for appending, a FAT stick through FUSE (no kernel copy into it); and a part the file does not
// hold fails as a read.
TEST(ByteCopy, CopiesFromWhereItIsAskedAndIntoWhatItIsGiven)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("bytecopy-roads");
    testing_support::FatStick stick(dir / "stick");
    ASSERT_TRUE(stick.mounted()) << stick.why();
    const std::vector<char> bytes = pattern(kSize);
    writeFile(dir / "source", bytes);
    const auto tail = [&](std::size_t from) { return std::vector<char>(bytes.begin() + from, bytes.end()); };

    const auto copyInto = [&](const fs::path& target, int flags, const auto& copy) {
        const int in = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | flags, 0600);
        EXPECT_GE(in, 0);
        EXPECT_GE(out, 0);
        const bool copied = copy(in, out);
        ::close(in);
        ::close(out);
        return copied;
    };
    {
        SCOPED_TRACE("a part");
        EXPECT_TRUE(copyInto(dir / "part", 0, [](int in, int out) {
            const bool copied = platform::files::copyBytes(in, 1000, 300 * 1024, out);
            // The source's position is its own.
            EXPECT_EQ(::lseek(in, 0, SEEK_CUR), 0);
            return copied;
        }));
        EXPECT_EQ(readFile(dir / "part"),
            std::vector<char>(bytes.begin() + 1000, bytes.begin() + 1000 + 300 * 1024));
    }
    {
        SCOPED_TRACE("from where the source stands");
        EXPECT_TRUE(copyInto(dir / "rest", 0, [](int in, int out) {
            ::lseek(in, 4096, SEEK_SET);
            return platform::files::copyAllBytes(in, out);
        }));
        EXPECT_EQ(readFile(dir / "rest"), tail(4096));
    }
    {
        SCOPED_TRACE("into a file opened for appending");
        writeFile(dir / "appended", { 'a', 'b' });
        const int in = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open((dir / "appended").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_TRUE(platform::files::copyAllBytesFrom(in, 10, out));
        ::close(in);
        ::close(out);
        std::vector<char> expected { 'a', 'b' };
        const std::vector<char> rest = tail(10);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(readFile(dir / "appended"), expected);
    }
    {
        SCOPED_TRACE("onto a FAT stick");
        EXPECT_TRUE(copyInto(stick.folder() / "ONSTICK.BIN", 0,
            [](int in, int out) { return platform::files::copyAllBytes(in, out); }));
        EXPECT_EQ(readFile(stick.folder() / "ONSTICK.BIN"), bytes);
    }
    {
        // A whole file as large as the process may write: the copy ends at the source's end, and
        // asks the target for no room beyond it.
        SCOPED_TRACE("up to the file size limit");
        const testing_support::FileSizeLimit limit(kSize);
        EXPECT_TRUE(copyInto(dir / "atlimit", 0, [](int in, int out) {
            return platform::files::copyAllBytes(in, out);
        })) << std::strerror(errno);
        EXPECT_EQ(readFile(dir / "atlimit"), bytes);
    }
    {
        SCOPED_TRACE("more than the file holds");
        bool inFailed = false;
        EXPECT_FALSE(copyInto(dir / "beyond", 0,
            [&](int in, int out) { return platform::files::copyBytes(in, kSize - 10, 20, out, &inFailed); }));
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(inFailed);
    }
    {
        SCOPED_TRACE("from a pipe");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const std::vector<char> small = pattern(4000);
        ASSERT_EQ(::write(ends[1], small.data(), small.size()), static_cast<ssize_t>(small.size()));
        ::close(ends[1]);
        const int out = ::open((dir / "piped").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_TRUE(platform::files::copyAllBytes(ends[0], out));
        ::close(ends[0]);
        ::close(out);
        EXPECT_EQ(readFile(dir / "piped"), small);
    }
}

} // namespace
