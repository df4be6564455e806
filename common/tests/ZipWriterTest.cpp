/*
 * Exercises ZipWriter from add to close: entries must come out in the order they were added, and
 * the target file may change only when close succeeds. The tests read an archive back through
 * unzip and ZipReader, then break the write with a file-size limit, once as an exception in this
 * process and once as a signal that ends a forked child. Both times the earlier file must survive,
 * and a folder listing shows what else was left behind.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/ZipReader.h"
#include "common/ZipWriter.h"
#include "common/tests/FileFixtures.h"
#include "platform/files/InProgressFile.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"

#include <QDir>
#include <QRandomGenerator>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tellora;

namespace {

// The fixed seed gives the same bytes on each call for a given size, so a failure repeats.
// bounded(256) yields 0 to 255, one value per byte.
QByteArray noise(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(generator.bounded(256));
    return data;
}

} // namespace

TEST(ZipWriter, WritesEntriesInOrderThatUnzipAndOurReaderRead)
{
    const QString dir = scratchDir("zipw");
    const QString path = dir + "/images.zip";
    writeFile(path, ""); // an empty reserved name, as the temporary files come
    const QByteArray big = noise(100000);
    {
        ZipWriter zip(path);
        zip.add("beach.jpg", big);
        zip.add("b\u00e4r.jpg", "second");
        // The two refused adds must not spoil the writer: close still succeeds, and the reader
        // below finds just the two accepted names.
        EXPECT_THROW(zip.add("beach.jpg", "again"), EInOutError) << "a name is only taken once";
        EXPECT_THROW(zip.add("", "nameless"), EInOutError);
        zip.close();
    }
    const auto listing = testing_support::runProgram({ "unzip", "-l", path.toStdString() });
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("beach.jpg"), std::string::npos) << listing.out;
    const auto test = testing_support::runProgram({ "unzip", "-t", path.toStdString() });
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;

    ZipReader reader(path);
    EXPECT_EQ(reader.entryNames(), QStringList({ "beach.jpg", "b\u00e4r.jpg" }));
    EXPECT_EQ(reader.read("beach.jpg", 1 << 20), big);
    EXPECT_EQ(reader.read("b\u00e4r.jpg", 100), "second");
}

TEST(ZipWriter, AFailedWriteLeavesWhatWasThereAndNoStrayFiles)
{
    const QString dir = scratchDir("zipfull");
    const QString path = dir + "/images.zip";
    writeFile(path, "the archive from before");
    {
        ZipWriter zip(path);
        zip.add("big.bin", noise(300000)); // random bytes do not deflate
        // Set after the add so that it covers close alone; it is destroyed before the writer at
        // the block's end. 64 * 1024 is 65536 bytes, well under the 300000 to be written.
        testing_support::FileSizeLimit disk(64 * 1024);
        EXPECT_THROW(zip.close(), EInOutError);
    }
    EXPECT_EQ(readFile(path), "the archive from before");
    // Hidden names are listed too, so a dot-named leftover would show.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({ "images.zip" }));

    // An archive dropped without close writes nothing.
    {
        ZipWriter zip(path);
        zip.add("a.txt", "a");
    }
    EXPECT_EQ(readFile(path), "the archive from before");
}

// A program killed while it writes an archive leaves the archive from before and, beside it, only a
// working file carrying the suite's mark, which a later start knows for a leftover and sweeps; the
// archive is then written whole as ever.
TEST(ZipWriter, AKillWhileTheArchiveIsWrittenLeavesOnlyAMarkedWorkingFile)
{
    const QString dir = scratchDir("zipkilled");
    const QString path = dir + "/show.zav";
    writeFile(path, "the archive from before");

    // Ended by the file-size limit while it writes, as a kill ends it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action ends the process. Were the signal ignored, the write would fail with
        // an error instead and the child would reach _exit(3).
        std::signal(SIGXFSZ, SIG_DFL);
        // The signal's default action also dumps core; a zero limit keeps that file from being
        // made.
        rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        ZipWriter zip(path);
        zip.add("big.bin", noise(300000));
        rlimit limit { 64 * 1024, 64 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            zip.close();
        } catch (...) {
        }
        ::_exit(3);
    }
    // A child that gets through close leaves by _exit, without running the test program's exit
    // handlers, and fails the signal check below.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);

    EXPECT_EQ(readFile(path), "the archive from before");
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("show.zav"));
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    const std::vector<std::filesystem::path> known
        = platform::files::abandonedIn(QFile::encodeName(dir).toStdString());
    ASSERT_EQ(known.size(), 1u) << "the leftover " << left.first().toStdString() << " carries no mark";
    EXPECT_EQ(QFile::decodeName(known.front().filename().c_str()), left.first());
    EXPECT_EQ(platform::files::workingFileTarget(known.front().filename().string()), "show.zav");

    ZipWriter zip(path);
    zip.add("a.txt", "a");
    zip.close();
    EXPECT_EQ(ZipReader(path).read("a.txt", 10), "a");
}
