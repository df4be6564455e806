#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/ZipReader.h"
#include "common/ZipWriter.h"
#include "common/tests/FileFixtures.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"

#include <QDir>
#include <QRandomGenerator>

using namespace tellora;

namespace {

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
        testing_support::FileSizeLimit disk(64 * 1024);
        EXPECT_THROW(zip.close(), EInOutError);
    }
    EXPECT_EQ(readFile(path), "the archive from before");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({ "images.zip" }));

    // An archive dropped without close writes nothing.
    {
        ZipWriter zip(path);
        zip.add("a.txt", "a");
    }
    EXPECT_EQ(readFile(path), "the archive from before");
}
