/*
 * Pins down how ZipReader reads an archive: names match exactly, a read is held to the caller's
 * limit and to the size the archive states, and a path that holds no archive is refused at
 * construction. Each test works in a scratch folder, with ZipBuilder making the archives, and
 * expects a refused read or open to throw EInOutError.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/ZipReader.h"
#include "common/tests/FileFixtures.h"
#include "testing/ZipBuilder.h"

using namespace tellora;
using testing_support::ZipBuilder;

namespace {

// The bytes depend on the index alone, so a test can compare what it reads. The i / 251 term
// shifts the sequence so that 256-byte blocks do not simply repeat: byte 0 is 0, byte 256 is 1793
// & 0xFF = 1.
QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

} // namespace

TEST(ZipReader, ReadsEntriesByTheirExactName)
{
    const QString path = scratchDir("zip") + "/a.zip";
    const QByteArray big = pattern(300000);
    ZipBuilder().add("one.txt", "first").add("Dir/two.bin", big).add("empty", "").write(path);

    ZipReader zip(path);
    EXPECT_EQ(zip.fileName(), path);
    EXPECT_EQ(zip.entryNames(), QStringList({ "one.txt", "Dir/two.bin", "empty" }));
    EXPECT_EQ(zip.read("one.txt", 5), "first"); // a limit equal to the size is enough
    EXPECT_EQ(zip.read("Dir/two.bin", 1 << 20), big);
    // An empty entry fits even a limit of zero.
    EXPECT_EQ(zip.read("empty", 0), QByteArray());
    // Names are compared as they stand: no case folding, no path folding.
    for (const char* other : { "ONE.TXT", "dir/two.bin", "two.bin", "./one.txt", "/one.txt", "" }) {
        EXPECT_FALSE(zip.contains(other)) << other;
        EXPECT_THROW(zip.read(other, 1 << 20), EInOutError) << other;
    }
    EXPECT_TRUE(zip.contains("Dir/two.bin"));
}

TEST(ZipReader, RefusesEntriesPastTheirLimitOrTheirStoredSize)
{
    const QString dir = scratchDir("zip");
    const QByteArray data = pattern(100000);
    struct Case {
        const char* what;
        qint64 limit;
        qint64 declared; // -1: as written
    };
    // The entry holds 100000 bytes. The third case states 1000, under the limit of 50000, so the
    // stated size alone cannot show that the limit is broken; the fourth states 200000 and ends
    // early.
    const Case cases[] = {
        { "stored size above the limit", 99999, -1 },
        { "inflates past its stored size", 1 << 20, 1000 },
        { "inflates past the limit while claiming less", 50000, 1000 },
        { "shorter than its stored size", 1 << 20, 200000 },
    };
    for (const Case& c : cases) {
        const QString path = dir + "/" + c.what + ".zip";
        ZipBuilder().add("entry", data).add("other", "kept").write(path);
        if (c.declared >= 0)
            ZipBuilder::patchDeclaredSize(path, "entry", static_cast<quint32>(c.declared));
        ZipReader zip(path);
        EXPECT_THROW(zip.read("entry", c.limit), EInOutError) << c.what;
        // One bad entry spoils nothing else in the archive.
        EXPECT_EQ(zip.read("other", 100), "kept") << c.what;
    }
}

TEST(ZipReader, OpeningSomethingThatIsNoArchiveFails)
{
    const QString dir = scratchDir("zip");
    writeFile(dir + "/text.zip", "this is not a zip archive at all, just some words");
    writeFile(dir + "/empty.zip", "");
    // The last path is the scratch folder itself: a directory is refused like a missing file.
    for (const QString& path : { dir + "/text.zip", dir + "/empty.zip", dir + "/missing.zip", dir }) {
        try {
            ZipReader zip(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}
