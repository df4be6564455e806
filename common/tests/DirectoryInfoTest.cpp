/*
 * Checks DirectoryInfo against real folders: how paths are brought to one form, wildcard matching,
 * listing, deleting, choosing free names, relative paths and timestamps. Pure path and pattern
 * rules run as tables of cases, while the rest first build files in a scratch folder and then
 * compare what DirectoryInfo reports with what is on disk. The two listing tests share a fixture
 * whose tree mixes hidden entries, links, a socket and folders named like files, so their expected
 * lists and counts depend on exactly what its SetUp creates.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/tests/FileFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tellora;

TEST(DirectoryInfo, ConstructionNameAndParent)
{
    struct Case {
        QString given, fullName, name, parent; // parent "-" when there is none
    };
    const Case cases[] = {
        { "/a/b/", "/a/b", "b", "/a" },
        { "/a", "/a", "a", "/" },
        { "/", "/", "/", "-" }, // the root stays the root and has no parent
        { "/a//b/./c/..", "/a/b", "b", "/a" },
    };
    for (const Case& c : cases) {
        const IDirectoryInfoPtr dir = DirectoryInfo::create(c.given);
        EXPECT_EQ(dir->FullName(), c.fullName) << c.given.toStdString();
        EXPECT_EQ(dir->Name(), c.name) << c.given.toStdString();
        const IDirectoryInfoPtr parent = dir->Parent();
        // Parent() gives null at the root, so the dash stands in for it and a missing parent can
        // sit in the same table as real ones.
        EXPECT_EQ(parent ? parent->FullName() : QString("-"), c.parent) << c.given.toStdString();
    }
    // An empty path means the current folder, and a relative one is resolved against it.
    EXPECT_EQ(DirectoryInfo::create("")->FullName(), QDir::currentPath());
    EXPECT_EQ(DirectoryInfo::create("sub")->FullName(), QDir::currentPath() + "/sub");
    EXPECT_EQ(
        DirectoryInfo::create(DirectoryInfo::create("/a"), "Tellora/Wav/")->FullName(), "/a/Tellora/Wav");

    EXPECT_TRUE(DirectoryInfo::create("/a/b")->equals(DirectoryInfo::create("/a/b/")));
    EXPECT_FALSE(DirectoryInfo::create("/a/B")->equals(DirectoryInfo::create("/a/b")));
    EXPECT_FALSE(DirectoryInfo::create("/a")->equals(nullptr));
}

TEST(DirectoryInfo, PatternsMatchIgnoringCase)
{
    // The pattern has to cover the whole name: "x.wma.bak" fails "*.wma" because text is left over
    // after the match. "*.*" is the exception to literal dots, as it also accepts "noext", which
    // has none.
    struct Case {
        QString name, pattern;
        bool match;
    };
    const Case cases[] = {
        { "Message.WMA", "*.wma", true },
        { "message.wma", "MESSAGE.*", true },
        { "a.wav", "*.wma", false },
        { "noext", "*.*", true },
        { "a.b", "?.?", true },
        { "ab.b", "?.?", false },
        { "x.wma.bak", "*.wma", false },
        { "wavconv12.wav", "wavconv*.wav", true },
        { "", "*", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryInfo::matchesPattern(c.name, c.pattern), c.match)
            << c.name.toStdString() << " ~ " << c.pattern.toStdString();
}

// GoogleTest makes a new fixture object and runs SetUp before each test, so files deleted by one
// test are built again for the other.
class FolderListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratchDir("listing");
        writeFile(dir + "/b.WMA", "1");
        writeFile(dir + "/a.wma", "1");
        writeFile(dir + "/c.wav", "1");
        writeFile(dir + "/.hidden.wma", "1");
        // A folder whose own name fits "*.wma", with a matching file two levels down, shows
        // whether listing or deleting mistakes folders for files or descends into them.
        QDir(dir).mkpath("sub.wma/inner");
        writeFile(dir + "/sub.wma/inner/deep.wma", "1");
        QDir(dir).mkdir(".cache");
        writeFile(dir + "/outside.wma", "keep");
        QDir(dir).mkdir("target");
        writeFile(dir + "/target/keep.wma", "keep");
        // The link fits "*.wma" and leads to a folder: listing counts it as a subfolder, yet
        // deleteFiles removes the link itself and must leave target/keep.wma alone.
        QFile::link(dir + "/target", dir + "/linkdir.wma");
        // A socket is neither a file nor a folder: never listed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(dir + "/s.wma");
        // The size is in encoded bytes and must stay below the array's, leaving a zero from the
        // cleared addr to end the path. With a longer path no socket is made, and the six
        // deletions expected below include it.
        if (socketPath.size() < qsizetype(sizeof addr.sun_path)) {
            std::memcpy(addr.sun_path, socketPath.constData(), socketPath.size());
            ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        ::close(fd);
    }

    QString dir;
};

TEST_F(FolderListing, FileNamesAndSubfolders)
{
    const IDirectoryInfoPtr folder = DirectoryInfo::create(dir);
    // The list starts with an entry to show that getFileNames appends: "kept" stays in front and
    // only the names found are in order after it.
    QStringList names { "kept" };
    folder->getFileNames("*.wma", names, false);
    EXPECT_EQ(names, QStringList({ "kept", "a.wma", "b.WMA", "outside.wma" }));

    // With hidden names asked for, "*.*" takes in .hidden.wma, but folders, the link to a folder
    // and the socket still stay out.
    QStringList all;
    folder->getFileNames("*.*", all, true);
    EXPECT_EQ(all, QStringList({ ".hidden.wma", "a.wma", "b.WMA", "c.wav", "outside.wma" }));

    QStringList subdirs;
    folder->getSubdirNames(subdirs, false);
    EXPECT_EQ(subdirs, QStringList({ "linkdir.wma", "sub.wma", "target" }));
    QStringList withHidden;
    folder->getSubdirNames(withHidden, true);
    EXPECT_EQ(withHidden, QStringList({ ".cache", "linkdir.wma", "sub.wma", "target" }));
}

TEST_F(FolderListing, DeleteFilesLeavesFoldersAndLinkTargets)
{
    const IDirectoryInfoPtr folder = DirectoryInfo::create(dir);
    ::chmod(QFile::encodeName(dir + "/a.wma").constData(), 0444); // read-only files go as well
    // a.wma, b.WMA, .hidden.wma, outside.wma, the socket and the link to a folder.
    EXPECT_EQ(folder->deleteFiles("*.wma"), 6);
    // Listing everything, hidden files included, proves that c.wav is the only file left at this
    // level.
    QStringList left;
    folder->getFileNames("*", left, true);
    EXPECT_EQ(left, QStringList({ "c.wav" }));
    EXPECT_TRUE(QFile::exists(dir + "/sub.wma/inner/deep.wma"));
    EXPECT_EQ(readFile(dir + "/target/keep.wma"), "keep");
    EXPECT_FALSE(QFileInfo(dir + "/linkdir.wma").isSymLink());
    EXPECT_EQ(DirectoryInfo::create(dir + "/missing")->deleteFiles("*.*"), 0);
}

TEST(DirectoryInfo, SequentialNames)
{
    struct Case {
        QStringList existing;
        QString prefix, extension, separator, expected;
    };
    // The bare name is tried first, then numbers from 1, with the separator used only before a
    // number. The first gap wins: with message.wav, message-1.wav and message-3.wav present, the
    // answer is message-2.wav.
    const Case cases[] = {
        { {}, "message", ".zav.wma", "", "message.zav.wma" },
        { { "message.zav.wma", "message1.zav.wma" }, "message", ".zav.wma", "", "message2.zav.wma" },
        { { "message.wav" }, "message", ".wav", " ", "message 1.wav" },
        { { "message.wav", "message-1.wav", "message-3.wav" }, "message", ".wav", "-", "message-2.wav" },
        { { "Message.wav" }, "message", ".wav", "", "message.wav" }, // another name on Linux
    };
    for (const Case& c : cases) {
        // Every case needs an empty folder under this same name: earlier cases write message.wav,
        // which the last one expects to be free.
        const QString dir = scratchDir("sequential");
        for (const QString& name : c.existing)
            writeFile(dir + "/" + name, "");
        const IFileInfoPtr next
            = DirectoryInfo::create(dir)->nextSequentialFilename(c.prefix, c.extension, c.separator);
        EXPECT_EQ(next->FullName(), dir + "/" + c.expected) << c.expected.toStdString();
        EXPECT_FALSE(next->Exists()) << "only a name is picked";
    }
}

TEST(DirectoryInfo, UniqueNames)
{
    const QString dir = scratchDir("unique");
    const IDirectoryInfoPtr folder = DirectoryInfo::create(dir);
    EXPECT_EQ(folder->uniqueFileName("images", ".zip")->FullName(), dir + "/images.zip");
    writeFile(dir + "/images.zip", "");
    // A dangling link takes its name as well.
    QFile::link(dir + "/nowhere", dir + "/x.zip");

    const QRegularExpression numbered("^images\\.(\\d+)\\.zip$");
    for (int i = 0; i < 20; ++i) {
        const IFileInfoPtr file = folder->uniqueFileName("images", ".zip");
        const auto match = numbered.match(file->Name());
        ASSERT_TRUE(match.hasMatch()) << file->Name().toStdString();
        EXPECT_LT(match.captured(1).toInt(), 9999);
        EXPECT_FALSE(file->Exists());
    }
    // QFile::exists follows links and reports false for a dangling one, so finding this name taken
    // requires looking at the link itself.
    EXPECT_NE(folder->uniqueFileName("x", ".zip")->Name(), "x.zip");

    QSet<QString> made;
    // Neither "not" nor "not/yet" exists yet, so uniqueSubdir has to create the missing parents
    // too. Unlike uniqueFileName it makes what it names, which keeps the ten results distinct.
    const IDirectoryInfoPtr nested = DirectoryInfo::create(dir + "/not/yet");
    for (int i = 0; i < 10; ++i) {
        const IDirectoryInfoPtr sub = nested->uniqueSubdir("upload_");
        EXPECT_TRUE(sub->Exists());
        EXPECT_TRUE(sub->Name().startsWith("upload_"));
        // The prefix "upload_" is 7 characters long, so mid(7) is the number after it.
        EXPECT_LT(sub->Name().mid(7).toLongLong(), 9999999);
        EXPECT_TRUE(sub->Parent()->equals(nested));
        made.insert(sub->Name());
    }
    EXPECT_EQ(made.size(), 10);
}

TEST(DirectoryInfo, RelativePath)
{
    struct Case {
        QString root, folder, expected;
    };
    // A non-empty result ends in a slash, so a file name can be appended directly; the same folder
    // gives an empty string. From /a/b to /a/c the path climbs one level first, giving "../c/".
    const Case cases[] = {
        { "/a", "/a/b/c", "b/c/" },
        { "/a/", "/a/b", "b/" },
        { "/a", "/a", "" },
        { "/a/b", "/a/c", "../c/" },
        { "/", "/x/y", "x/y/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryInfo::create(c.folder)->getRelativePath(DirectoryInfo::create(c.root)), c.expected)
            << c.root.toStdString() << " -> " << c.folder.toStdString();
}

TEST(DirectoryInfo, TimesAndCreation)
{
    const QString dir = scratchDir("times");
    const IDirectoryInfoPtr folder = DirectoryInfo::create(dir + "/x/y");
    EXPECT_FALSE(folder->Exists());
    EXPECT_FALSE(folder->getTimeInfo(ftCreated).isValid());
    folder->createDirectories();
    folder->createDirectories(); // no error when it is there
    EXPECT_TRUE(folder->Exists());
    const QDateTime now = QDateTime::currentDateTime();
    for (TFileTimeKind kind : { ftCreated, ftLastWritten, ftLastAccessed }) {
        const QDateTime t = folder->getTimeInfo(kind);
        ASSERT_TRUE(t.isValid()) << kind;
        // The allowance of 60 seconds either way absorbs slow runs and coarse file system clocks.
        EXPECT_LE(std::abs(t.secsTo(now)), 60) << kind;
    }
    // A path that exists but is a file counts as no folder, so its time is invalid as well.
    writeFile(dir + "/file", "");
    EXPECT_FALSE(DirectoryInfo::create(dir + "/file")->getTimeInfo(ftLastWritten).isValid());
}
