// The presentation export's zip, read back by unzip: names relative to the base folder in the order
// added, and a zip already at the name replaced whole or, when writing fails, left as it was.
#include "addin/SimpleZip.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "testing/ExternalProgram.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using tellora::EInOutError;
using tellora::FileInfo;
using tellora::IFileInfoPtr;
using tellora::addin::SimpleZip;
using testing_support::runProgram;

// Missing folders on the way are made first, so a test can name a file in a subfolder that does
// not exist yet. The function returns void because ASSERT_TRUE needs that; a failed open ends this
// helper, not the test calling it. The bytes are on disk on return, as QFile closes when it goes
// out of scope.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names unzip lists, in the zip's order.
QStringList namesIn(const QString& zip)
{
    // -Z1 makes unzip print bare entry names, one to a line. The newline after the last name would
    // add an empty string, hence SkipEmptyParts below.
    const auto listed = runProgram({ "unzip", "-Z1", zip.toStdString() });
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    return QString::fromStdString(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A folder with a presentation and two recordings, one of them below it.
struct Talk {
    // Has to stay above zip, whose initializer reads it: members are initialized in the order they
    // are declared.
    QString dir = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("zip").string());
    QString zip = dir + "/Talk.zip";
    std::vector<IFileInfoPtr> files;

    Talk()
    {
        writeBytes(dir + "/Talk.zav.wma", QByteArray(3000, 'a'));
        writeBytes(dir + "/voices/Talk.zav(1).wma", "second take");
        writeBytes(dir + "/Talk.pptx", "the presentation");
        // Tests pick files by index: 0 is the recording beside the presentation, 1 the one in
        // voices, 2 the presentation. The order is deliberately not alphabetical, since Talk.pptx
        // would sort first, so a zip that sorted its entries would fail the order check.
        for (const char* name : { "/Talk.zav.wma", "/voices/Talk.zav(1).wma", "/Talk.pptx" })
            files.push_back(FileInfo::create(dir + name));
    }
};

TEST(SimpleZipTest, packsTheFilesUnderTheirNamesBelowTheBaseFolderInTheOrderAdded)
{
    Talk talk;
    SimpleZip zip(talk.zip, talk.dir);
    zip.addFiles(talk.files);
    // An empty list adds no entry and does not disturb those already added; three names are still
    // expected.
    zip.addFiles({});
    zip.createZipFile();

    EXPECT_EQ(namesIn(talk.zip),
        (QStringList { QStringLiteral("Talk.zav.wma"), QStringLiteral("voices/Talk.zav(1).wma"),
            QStringLiteral("Talk.pptx") }));
    // Checks every entry against its stored checksum, which listing the names does not do.
    const auto tested = runProgram({ "unzip", "-t", talk.zip.toStdString() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    const QString out
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("unzipped").string());
    ASSERT_EQ(runProgram({ "unzip", "-q", talk.zip.toStdString(), "-d", out.toStdString() }).exitCode, 0);
    for (const char* name : { "/Talk.zav.wma", "/voices/Talk.zav(1).wma", "/Talk.pptx" })
        EXPECT_EQ(readBytes(out + name), readBytes(talk.dir + name)) << name;
}

TEST(SimpleZipTest, aFileOutsideTheBaseFolderIsStoredUnderItsNameAlone)
{
    Talk talk;
    // The base folder below is voices, so this file lies outside it, and a relative name would
    // have to climb with "..". The expected entry is plain Outside.wma.
    writeBytes(talk.dir + "/../elsewhere/Outside.wma", "outside");
    SimpleZip zip(talk.dir + "/voices/Talk.zip", talk.dir + "/voices");
    zip.addFile(FileInfo::create(talk.dir + "/../elsewhere/Outside.wma"));
    // The same file is stored as voices/Talk.zav(1).wma when the base is the talk's folder; with
    // voices as the base, that prefix goes.
    zip.addFile(talk.files[1]);
    zip.createZipFile();
    EXPECT_EQ(namesIn(talk.dir + "/voices/Talk.zip"),
        (QStringList { QStringLiteral("Outside.wma"), QStringLiteral("Talk.zav(1).wma") }));
}

TEST(SimpleZipTest, anOlderZipIsReplacedWholeThroughANewFile)
{
    Talk talk;
    {
        SimpleZip older(talk.zip, talk.dir);
        older.addFile(talk.files[0]);
        older.addFile(talk.files[1]);
        older.createZipFile();
    }
    const QByteArray olderBytes = readBytes(talk.zip);
    // A second name for the older zip's file: rewriting that file in place would show through it.
    ASSERT_EQ(::link(QFile::encodeName(talk.zip).constData(),
                  QFile::encodeName(talk.dir + "/kept.zip").constData()),
        0);

    SimpleZip zip(talk.zip, talk.dir);
    zip.addFile(talk.files[2]);
    zip.createZipFile();
    // The older zip held files 0 and 1 and this one adds only file 2, so an extended zip would
    // list three names.
    EXPECT_EQ(namesIn(talk.zip), QStringList { QStringLiteral("Talk.pptx") }) << "replaced, not extended";
    // The hard link still leads to the older file's data. Unchanged bytes here mean the new zip
    // was written to another file that then took over the name.
    EXPECT_EQ(readBytes(talk.dir + "/kept.zip"), olderBytes);
}

TEST(SimpleZipTest, aFailedZipReportsItsNameAndLeavesTheOlderOneAsItWas)
{
    Talk talk;
    {
        SimpleZip older(talk.zip, talk.dir);
        older.addFile(talk.files[0]);
        older.createZipFile();
    }
    const QByteArray olderBytes = readBytes(talk.zip);
    // Taken once the older zip exists, so the list includes Talk.zip and must come out the same
    // after both failures.
    const QStringList before = QDir(talk.dir).entryList(QDir::Files);
    // Returns the message so that its full text can be compared; a zip that succeeds gives "no
    // error", which matches no expected text. Exceptions of other types pass through and fail the
    // test.
    const auto failure = [&](SimpleZip& zip) -> std::string {
        try {
            zip.createZipFile();
        } catch (const EInOutError& error) {
            return error.message().toStdString();
        }
        return "no error";
    };
    const std::string expected = "Error writing zip file to " + talk.zip.toStdString();

    // A file gone before the zip is written.
    SimpleZip missing(talk.zip, talk.dir);
    // A file that exists goes first, so the failure comes with something already there to pack.
    missing.addFile(talk.files[2]);
    missing.addFile(FileInfo::create(talk.dir + "/Gone.wma"));
    EXPECT_EQ(failure(missing), expected);
    EXPECT_EQ(readBytes(talk.zip), olderBytes);

    // A folder nothing can be written to.
    {
        testing_support::ReadOnlyFolder locked(talk.dir.toStdString());
        SimpleZip unwritable(talk.zip, talk.dir);
        // All three files exist, which leaves the locked folder as the only cause of failure.
        unwritable.addFiles(talk.files);
        EXPECT_EQ(failure(unwritable), expected);
    }
    EXPECT_EQ(readBytes(talk.zip), olderBytes);
    EXPECT_EQ(QDir(talk.dir).entryList(QDir::Files), before) << "no part-written zip is left behind";
}

} // namespace
