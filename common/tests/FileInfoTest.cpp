/*
 * Checks the file handle class: how a path is expanded and taken apart, and what its calls do to
 * the disk. The first tests compare names as text; the later ones make real files in scratch
 * folders, act through a handle and then look at the disk by other means. Moves are tried within a
 * file system, across two of them and with a folder sync that fails. The trash tests redirect the
 * data home through environment variables, so they must put these back. The last test asks whether
 * a file is open in this process or another.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "common/tests/FileFixtures.h"
#include "platform/files/FileCalls.h"
#include "platform/files/InProgressFile.h"
#include "testing/FatStick.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tellora;

TEST(FileInfo, ConstructionExpandsToAFullPath)
{
    // The double slash collapses and "y/.." cancels out, which leaves /x/y.txt.
    const IFileInfoPtr file = FileInfo::create("/x//y/../y.txt");
    EXPECT_EQ(file->FullName(), "/x/y.txt");
    EXPECT_EQ(file->Name(), "y.txt");
    EXPECT_EQ(file->Directory()->FullName(), "/x");
    // The parent of a file at the top is the root itself, not an empty path.
    EXPECT_EQ(FileInfo::create("/top.wav")->Directory()->FullName(), "/");
    // A relative path is completed from the current folder when the handle is made.
    EXPECT_EQ(FileInfo::create("rel/a.wav")->FullName(), QDir::currentPath() + "/rel/a.wav");

    const IDirectoryInfoPtr dir = DirectoryInfo::create("/music");
    EXPECT_EQ(FileInfo::create(dir, "Tellora/a.wav")->FullName(), "/music/Tellora/a.wav");
}

// A "\" is a character of a Linux name like any other: a file listed in its folder keeps its
// whole name, stays in that folder and is found on the disk.
TEST(FileInfo, BackslashIsPartOfTheName)
{
    const QString dir = scratchDir("backslash");
    const IDirectoryInfoPtr folder = DirectoryInfo::create(dir);
    const QString names[] = { "a,b'c\"d\\e.wma", "\\lead.wma", "trail.wma\\", "..\\up.wma", "x\\..\\y.wma" };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        writeFile(dir + "/" + name, "12345");
        QStringList listed;
        folder->getFileNames("*.*", listed, true);
        // Stops the test if the listing lacks the name, as the handle below is built from a name
        // as listed.
        ASSERT_TRUE(listed.contains(name));
        const IFileInfoPtr file = FileInfo::create(folder, name);
        EXPECT_EQ(file->Name(), name);
        EXPECT_EQ(file->FullName(), dir + "/" + name);
        EXPECT_EQ(file->Directory()->FullName(), dir);
        EXPECT_TRUE(file->Exists());
        EXPECT_EQ(file->Length(), 5);
        // A folder handle keeps such a name whole as well.
        EXPECT_EQ(DirectoryInfo::create(folder, name)->Name(), name);
        QFile::remove(dir + "/" + name);
    }
}

TEST(FileInfo, DoubleExtensionNames)
{
    struct Case {
        QString name, extension, zavExtension, withoutZav;
    };
    // The double extension is found whatever its case but is returned as the file spells it. It
    // needs a name in front of it: "x.zav.mp3" has one, ".zav.mp3" does not. Without a double
    // extension, just the last extension is taken off, so "note.wma" gives "note".
    const Case cases[] = {
        { "note.ZAV.wma", ".wma", ".ZAV.wma", "note" },
        { "note.zav.mp3", ".mp3", ".zav.mp3", "note" },
        { "a.b.zav.wma", ".wma", ".zav.wma", "a.b" },
        { "note.wma", ".wma", "", "note" },
        { "note.zav", ".zav", "", "note" },
        { ".zav.mp3", ".mp3", "", ".zav" }, // a hidden file named ".zav", not a double extension
        { "x.zav.mp3", ".mp3", ".zav.mp3", "x" },
        { "noext", "", "", "noext" },
    };
    for (const Case& c : cases) {
        const IFileInfoPtr file = FileInfo::create("/d/" + c.name);
        EXPECT_EQ(file->Extension(), c.extension) << c.name.toStdString();
        EXPECT_EQ(file->ZavExtension(), c.zavExtension) << c.name.toStdString();
        EXPECT_EQ(file->nameWithoutZavExtension(), c.withoutZav) << c.name.toStdString();
    }
}

TEST(FileInfo, WithZavExtension)
{
    struct Case {
        QString name, ext, expected;
    };
    // An extension equal to the wanted one, ignoring case, is replaced: a.WMA becomes a.zav.wma.
    // An existing .zav is kept in its own spelling. Another extension counts as part of the name,
    // so a.wav becomes a.wav.zav.wma and the origin stays readable.
    const Case cases[] = {
        { "a.wma", ".wma", "/d/a.zav.wma" },
        { "a.WMA", ".wma", "/d/a.zav.wma" },
        { "a.zav", ".wma", "/d/a.zav.wma" },
        { "a.ZAV", ".wma", "/d/a.ZAV.wma" },
        { "a.wav", ".wma", "/d/a.wav.zav.wma" },
        { "note.zav.mp3", ".MP3", "/d/note.zav.mp3" }, // already there: the same path
        { "noext", ".mp3", "/d/noext.zav.mp3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileInfo::create("/d/" + c.name)->withZavExtension(c.ext)->FullName(), c.expected)
            << c.name.toStdString() << " " << c.ext.toStdString();
}

TEST(FileInfo, MimeTypeByExtensionIgnoringCase)
{
    // Only the last extension counts, so a.zav.wma is judged by .wma. An extension that is not
    // known, such as .ogg here, and a missing one both give the general binary type.
    const std::pair<QString, QString> cases[] = {
        { "a.jpg", "image/jpeg" },
        { "a.JPEG", "image/jpeg" },
        { "a.png", "image/png" },
        { "y.txt", "text/plain" },
        { "a.text", "text/plain" },
        { "a.HTM", "text/html" },
        { "a.html", "text/html" },
        { "a.pdf", "application/pdf" },
        { "a.zav.wma", "audio/x-ms-wma" },
        { "a.Mp3", "audio/mpeg3" },
        { "a.wav", "audio/wav" },
        { "a.xml", "text/xml" },
        { "a.ogg", "application/x-binary" },
        { "noext", "application/x-binary" },
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(FileInfo::create("/d/" + name)->mimetype(), type) << name.toStdString();
}

TEST(FileInfo, EqualsIsCaseSensitive)
{
    const IFileInfoPtr a = FileInfo::create("/d/Note.wav");
    // Both sides are compared after expansion, so a detour through ".." makes no difference.
    EXPECT_TRUE(a->equals(FileInfo::create("/d/x/../Note.wav")));
    EXPECT_FALSE(a->equals(FileInfo::create("/d/note.wav")));
    // A null handle is an allowed argument and equals nothing.
    EXPECT_FALSE(a->equals(nullptr));
}

TEST(FileInfo, ExistsLengthAndDelete)
{
    const QString dir = scratchDir("files");
    writeFile(dir + "/five.bin", "12345");
    // This folder stays empty on purpose: a plain folder removal would succeed on it, so its
    // survival shows that the handle refuses folders.
    QDir(dir).mkdir("folder");
    QDir(dir).mkdir("kept");
    writeFile(dir + "/kept/inside.txt", "x");
    // One link leads to a file and one to a folder; deleting must act on the link, not on what it
    // leads to.
    ASSERT_TRUE(QFile::link(dir + "/five.bin", dir + "/link.bin"));
    ASSERT_TRUE(QFile::link(dir + "/kept", dir + "/dirlink"));

    EXPECT_TRUE(FileInfo::create(dir + "/five.bin")->Exists());
    EXPECT_EQ(FileInfo::create(dir + "/five.bin")->Length(), 5);
    EXPECT_TRUE(FileInfo::create(dir + "/link.bin")->Exists());
    EXPECT_FALSE(FileInfo::create(dir + "/missing")->Exists());
    EXPECT_EQ(FileInfo::create(dir + "/missing")->Length(), 0);
    // A folder counts as not existing for a file handle, and its length is 0 as for a missing
    // file.
    EXPECT_FALSE(FileInfo::create(dir + "/folder")->Exists());
    EXPECT_EQ(FileInfo::create(dir + "/folder")->Length(), 0);

    // A link to a folder goes as a link; the folder and its files stay.
    FileInfo::create(dir + "/dirlink")->deleteFile();
    // Asks about the link itself; a plain existence check would follow it to the folder, which is
    // still there.
    EXPECT_FALSE(QFileInfo(dir + "/dirlink").isSymLink());
    EXPECT_TRUE(QFile::exists(dir + "/kept/inside.txt"));
    // A real folder is never deleted through a file handle.
    FileInfo::create(dir + "/folder")->deleteFile();
    EXPECT_TRUE(QFileInfo(dir + "/folder").isDir());
    FileInfo::create(dir + "/five.bin")->deleteFile();
    EXPECT_FALSE(QFile::exists(dir + "/five.bin"));
    FileInfo::create(dir + "/missing")->deleteFile(); // silent
}

TEST(FileInfo, MoveReplacesOnlyWhenAsked)
{
    const QString dir = scratchDir("move");
    writeFile(dir + "/a.wav", "AAA");
    writeFile(dir + "/b.wav", "BBB");
    const IFileInfoPtr a = FileInfo::create(dir + "/a.wav");
    const IFileInfoPtr b = FileInfo::create(dir + "/b.wav");

    // A refused move reports false and touches neither file.
    EXPECT_FALSE(a->move(b, false));
    EXPECT_EQ(readFile(dir + "/a.wav"), "AAA");
    EXPECT_EQ(readFile(dir + "/b.wav"), "BBB");

    // With a free target name the move succeeds without leave to replace.
    EXPECT_TRUE(a->move(FileInfo::create(dir + "/c.wav"), false));
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    EXPECT_EQ(readFile(dir + "/c.wav"), "AAA");
    EXPECT_EQ(a->FullName(), dir + "/a.wav") << "a handle is a value";

    // A new handle is needed, since the handle a still names the old path.
    EXPECT_TRUE(FileInfo::create(dir + "/c.wav")->move(b, true));
    EXPECT_EQ(readFile(dir + "/b.wav"), "AAA");

    // A missing source, a null target and a missing target folder each give false rather than an
    // exception, and the last check shows that the source b.wav is unharmed.
    EXPECT_FALSE(FileInfo::create(dir + "/missing")->move(FileInfo::create(dir + "/x"), true));
    EXPECT_FALSE(b->move(nullptr, true));
    EXPECT_FALSE(b->move(FileInfo::create(dir + "/no-such-folder/x.wav"), true));
    EXPECT_EQ(readFile(dir + "/b.wav"), "AAA");
}

// A move whose new name may not reach the disk (the folder's sync fails) is no move: the file is
// back under its old name, whether it was moved over nothing or over a file it replaces.
TEST(FileInfo, AMoveWhoseFolderCannotBeSyncedFails)
{
    const QString dir = scratchDir("move-unsynced");
    for (const bool replace : { false, true }) {
        SCOPED_TRACE(replace ? "replacing" : "to a free name");
        writeFile(dir + "/a.wav", "AAA");
        if (replace)
            writeFile(dir + "/b.wav", "BBB");
        bool failed = false;
        {
            // Answers the folder sync with an I/O error and the other calls with kMake, so the
            // failure comes at that one step.
            struct FailSync final : platform::files::FileCallHook {
                int before(platform::files::FileCall call, const char*) override
                {
                    return call == platform::files::FileCall::FolderSync ? EIO : kMake;
                }
            } failSync;
            // The hook is a bare pointer to a local and is shared by the process. It must be taken
            // out before this block ends, or later file calls would reach a dead object.
            platform::files::setFileCallHook(&failSync);
            QString why;
            failed = !posix_files::moveFile(dir + "/a.wav", dir + "/b.wav", replace, &why);
            platform::files::setFileCallHook(nullptr);
            // The reason given is the system's text for the very error the hook returned.
            EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EIO)));
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(readFile(dir + "/a.wav"), "AAA");
        // The new name is free after both rounds. In the replacing round the old "BBB" does not
        // come back either.
        EXPECT_EQ(QFile::exists(dir + "/b.wav"), false);
        QFile::remove(dir + "/a.wav");
    }
}

TEST(FileInfo, MoveAcrossFileSystems)
{
    const QString dir = scratchDir("cross");
    // mkdtemp writes the real name over the X's, so this must be a writable array; afterwards it
    // holds the path of the new folder.
    char pattern[] = "/dev/shm/tellora-move-XXXXXX";
    // The folder is made only if /dev/shm is there; if either step fails the test is skipped, not
    // failed.
    if (!QFileInfo("/dev/shm").isDir() || !::mkdtemp(pattern)) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const QString other = QString::fromLocal8Bit(pattern);
    // Removes the folder in /dev/shm when the test is left by any return, including one from a
    // failed ASSERT.
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup { pattern };

    writeFile(dir + "/talk.wav", "payload");
    writeFile(other + "/taken.wav", "old");
    // The rule about replacing must hold here too, although a rename cannot cross file systems and
    // the content has to be copied.
    EXPECT_FALSE(FileInfo::create(dir + "/talk.wav")->move(FileInfo::create(other + "/taken.wav"), false));
    EXPECT_EQ(readFile(other + "/taken.wav"), "old");
    EXPECT_TRUE(FileInfo::create(dir + "/talk.wav")->move(FileInfo::create(other + "/talk.wav"), false));
    EXPECT_EQ(readFile(other + "/talk.wav"), "payload");
    // The copy alone is not a move: the source has to go as well.
    EXPECT_FALSE(QFile::exists(dir + "/talk.wav"));
    // Back the other way, this time with leave to replace although the name is free.
    EXPECT_TRUE(FileInfo::create(other + "/talk.wav")->move(FileInfo::create(dir + "/back.wav"), true));
    EXPECT_EQ(readFile(dir + "/back.wav"), "payload");
}

// A working file of the suite moved to another file system while in progress is copied there: the
// copy is a working file of its own, marked as one, while a finished file arrives without a mark.
TEST(FileInfo, AWorkingFileMovedAcrossFileSystemsIsMarkedAnew)
{
    const QString dir = scratchDir("cross-working");
    char pattern[] = "/dev/shm/tellora-move-XXXXXX";
    if (!QFileInfo("/dev/shm").isDir() || !::mkdtemp(pattern)) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const std::filesystem::path other(pattern);
    // Takes the folder away on every return, as the loop below can leave the test early through
    // its ASSERT.
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup { other };
    using platform::files::InProgressFile;

    // Both kinds are tried, so a copy that marked each file with one fixed kind would fail in one
    // of the rounds.
    for (const auto kind : { InProgressFile::Kind::Whole, InProgressFile::Kind::Take }) {
        InProgressFile file
            = InProgressFile::createBeside(QFile::encodeName(dir + "/talk.wma").toStdString(), kind);
        ASSERT_EQ(::write(file.fd(), "take", 4), 4);
        // The path is copied before release(), so the move does not depend on what the object
        // holds afterwards.
        const std::filesystem::path from = file.path();
        file.release();
        // The file keeps its working name, so only the folder changes with the move.
        const std::filesystem::path to = other / from.filename();
        EXPECT_TRUE(FileInfo::create(QFile::decodeName(from.c_str()))
                        ->move(FileInfo::create(QFile::decodeName(to.c_str())), false));
        EXPECT_EQ(readFile(QFile::decodeName(to.c_str())), "take");
        // Read from the copy at its new place: the mark must be there and be of the same kind as
        // the source's.
        EXPECT_EQ(platform::files::workingMark(to), kind);
    }
    writeFile(dir + "/done.wav", "finished");
    EXPECT_TRUE(FileInfo::create(dir + "/done.wav")
                    ->move(FileInfo::create(QFile::decodeName((other / "done.wav").c_str())), false));
    // No mark at all, which differs from a mark of either kind.
    EXPECT_EQ(platform::files::workingMark(other / "done.wav"), std::nullopt);
}

namespace {
// Points XDG_DATA_HOME at a fresh folder for one test, so each test sees its own trash.
class PrivateDataHome {
public:
    // fOld is declared first and so is read first, before the body overwrites the variable.
    PrivateDataHome()
        : fOld(qgetenv("XDG_DATA_HOME"))
        , fPath(scratchDir("data-home"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(fPath));
    }
    // A variable that was not set before comes back as an empty one, which the XDG rules treat
    // like an unset one.
    ~PrivateDataHome() { qputenv("XDG_DATA_HOME", fOld); }
    // Only names the folder and does not make it, so a test can check whether the trash was
    // created.
    QString trash() const { return fPath + "/Trash"; }

private:
    QByteArray fOld;
    QString fPath;
};
} // namespace

TEST(FileInfo, RecyclePutsTheFileIntoTheTrash)
{
    // Must live to the end of the test, since its destructor points the variable away from the
    // private trash.
    const PrivateDataHome dataHome;
    const QString dir = scratchDir("recycle");
    writeFile(dir + "/old message.wav", "first");
    EXPECT_EQ(FileInfo::create(dir + "/old message.wav")->recycle(), 0);
    EXPECT_FALSE(QFile::exists(dir + "/old message.wav"));

    EXPECT_EQ(readFile(dataHome.trash() + "/files/old message.wav"), "first");
    const QByteArray info = readFile(dataHome.trash() + "/info/old message.wav.trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.toStdString();
    // The path is percent-encoded except for its slashes, so the blank in "old message.wav" is
    // written as %20. The line breaks around it make sure that the whole line matches.
    EXPECT_TRUE(info.contains("\nPath=" + QUrl::toPercentEncoding(dir + "/old message.wav", "/") + "\n"))
        << info.toStdString();
    // Date and time in the form 2001-02-03T04:05:06, without a zone.
    EXPECT_TRUE(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")
                    .match(QString::fromUtf8(info))
                    .hasMatch())
        << info.toStdString();

    // A second file of the same name does not replace the first one in the trash.
    writeFile(dir + "/old message.wav", "second");
    EXPECT_EQ(FileInfo::create(dir + "/old message.wav")->recycle(), 0);
    EXPECT_EQ(readFile(dataHome.trash() + "/files/old message.wav"), "first");
    QStringList inTrash = QDir(dataHome.trash() + "/files").entryList(QDir::Files);
    // The second file got a name of its own, and the info folder must grow with it, one entry for
    // each file.
    EXPECT_EQ(inTrash.size(), 2) << inTrash.join(", ").toStdString();
    EXPECT_EQ(QDir(dataHome.trash() + "/info").entryList(QDir::Files).size(), 2);

    // A missing file gives the plain error number, a positive value, and not success.
    EXPECT_EQ(FileInfo::create(dir + "/missing.wav")->recycle(), ENOENT);
}

TEST(FileInfo, RecycleMakesTheDataFolderOfAFreshHome)
{
    // A home that has never held a ~/.local: the trash still goes there, not to the root of
    // the file system, and each folder made on the way is private.
    const QByteArray oldHome = qgetenv("HOME"), oldDataHome = qgetenv("XDG_DATA_HOME");
    // An empty folder serves as home, so .local, share and the trash all have to be made.
    const QString home = scratchDir("fresh-home");
    qputenv("HOME", QFile::encodeName(home));
    // With this variable set the home folder would not be consulted, so it has to go, not just
    // change.
    qunsetenv("XDG_DATA_HOME");
    const QString dir = scratchDir("recycle-fresh");
    writeFile(dir + "/take.wav", "take");
    const int result = FileInfo::create(dir + "/take.wav")->recycle();
    // The environment is put back before the first check, so an ASSERT that ends the test cannot
    // leave a changed home to later tests.
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldDataHome);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(home + "/.local/share/Trash/files/take.wav"), "take");
    EXPECT_TRUE(QFile::exists(home + "/.local/share/Trash/info/take.wav.trashinfo"));
    for (const QString& folder : { home + "/.local", home + "/.local/share" }) {
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        // Only the owner may enter, read or write. The trash's parents are checked too, since they
        // are made on the way.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

// A FAT stick has a trash of its own at its top folder, as the desktop's file manager uses it; the
// file system has no rename that refuses an existing name, yet a second file of the same name
// never replaces the first there. Where the stick's trash cannot be used (its name is taken by a
// file) the file stays and the words say the disk has no usable trash.
TEST(FileInfo, RecycleOnAFatStickUsesTheSticksOwnTrash)
{
    // Gives the home trash a known place, so the test can show that nothing went there.
    const PrivateDataHome dataHome;
    struct Case {
        const char* name;
        bool trashIsAFile;
    };
    for (const Case c : { Case { "usable", false }, Case { "taken", true } }) {
        SCOPED_TRACE(c.name);
        const QString at = scratchDir(c.name) + "/stick";
        // Made anew in each round, so the trash of the first round cannot affect the second.
        testing_support::FatStick stick(at.toStdString(), 8);
        // Without a mounted stick the whole test is skipped, with the reason given by the fixture.
        if (!stick.mounted())
            GTEST_SKIP() << stick.why();
        // The name the desktop trash standard gives to a user's trash at the top of a disk: for
        // user 1000 it is .Trash-1000.
        const QString trash = at + "/.Trash-" + QString::number(::geteuid());
        if (c.trashIsAFile)
            writeFile(trash, "not a folder");
        writeFile(at + "/message1.mp3", "first");
        const int result = FileInfo::create(at + "/message1.mp3")->recycle();
        if (c.trashIsAFile) {
            // A negative result means the trash of the disk failed, unlike the positive error
            // number of a missing file. The text made from it below depends on that sign.
            EXPECT_LT(result, 0) << "the disk's trash is what failed";
            EXPECT_EQ(readFile(at + "/message1.mp3"), "first");
            const QString words = trashFailureText(at + "/message1.mp3", result);
            EXPECT_TRUE(words.contains("has no usable trash")) << words.toStdString();
            EXPECT_TRUE(words.contains("not deleted")) << words.toStdString();
            continue;
        }
        // The sign is dropped for the message, because strerror knows only positive numbers.
        ASSERT_EQ(result, 0) << std::strerror(std::abs(result));
        EXPECT_FALSE(QFile::exists(at + "/message1.mp3"));
        EXPECT_EQ(readFile(trash + "/files/message1.mp3"), "first");
        // Inside a stick's own trash the path is relative to its top folder, so it still holds
        // when the stick is mounted elsewhere.
        EXPECT_TRUE(readFile(trash + "/info/message1.mp3.trashinfo").contains("\nPath=message1.mp3\n"));
        // The home trash must not even have been created.
        EXPECT_FALSE(QFile::exists(dataHome.trash())) << "the stick's files stay on the stick";

        writeFile(at + "/message1.mp3", "second");
        ASSERT_EQ(FileInfo::create(at + "/message1.mp3")->recycle(), 0);
        EXPECT_EQ(readFile(trash + "/files/message1.mp3"), "first");
        // The number goes behind the whole name, extension included, and the info file carries the
        // same number so that the two stay a pair.
        EXPECT_EQ(readFile(trash + "/files/message1.mp3.2"), "second");
        EXPECT_TRUE(QFile::exists(trash + "/info/message1.mp3.2.trashinfo"));
    }
}

TEST(FileInfo, FailedRecycleKeepsTheFile)
{
    const PrivateDataHome dataHome;
    // A trash that cannot be made: its name is taken by a plain file.
    writeFile(dataHome.trash(), "not a folder");
    const QString dir = scratchDir("recycle-fails");
    writeFile(dir + "/keep.wav", "RIFF");
    // Compared with a second listing after the attempt, which would show a trash made in the wrong
    // place.
    const QString before = QDir::current().entryList().join(",");
    EXPECT_NE(FileInfo::create(dir + "/keep.wav")->recycle(), 0);
    EXPECT_EQ(readFile(dir + "/keep.wav"), "RIFF") << "a failed move to the trash must not delete";
    EXPECT_EQ(QDir::current().entryList().join(","), before) << "no stand-in trash in the current folder";

    // The reporting form tells the user why, once, and keeps the file just the same.
    std::vector<std::pair<QString, int>> reports;
    // The listener writes into a local list, so it is removed right after the two calls.
    ErrorHandler::instance().setErrorListener(
        [&](const QString& msg, int level) { reports.emplace_back(msg, level); });
    // The two results differ on purpose: false while the file is still there, true for a file that
    // was never there. Nothing remains to be done for the latter, so it causes no report.
    EXPECT_FALSE(recycleOrReport(FileInfo::create(dir + "/keep.wav")));
    EXPECT_TRUE(recycleOrReport(FileInfo::create(dir + "/never-there.wav")));
    ErrorHandler::instance().setErrorListener(nullptr);
    // Exactly one report, from the file that could not be moved. The check stops the test, as the
    // lines below read the first entry.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].first.startsWith("Can not move the file to the trash: " + dir + "/keep.wav ("));
    // The level of an error, not of a warning.
    EXPECT_EQ(reports[0].second, 2);
    EXPECT_EQ(readFile(dir + "/keep.wav"), "RIFF");
}

TEST(FileInfo, IsInUse)
{
    const QString dir = scratchDir("inuse");
    const QString path = dir + "/held.wav";
    // A missing file is not in use, and asking about it is no error.
    EXPECT_FALSE(FileInfo::create(path)->isInUse(true, false));
    writeFile(path, "RIFF");
    const IFileInfoPtr file = FileInfo::create(path);
    EXPECT_FALSE(file->isInUse(false, false));
    EXPECT_FALSE(file->isInUse(true, true));
    {
        // Opened by this process itself and only for reading; that already counts as in use. The
        // block closes it again before the next check.
        QFile holder(path);
        ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file->isInUse(false, false));
        EXPECT_TRUE(file->isInUse(true, false));
    }
    EXPECT_FALSE(file->isInUse(true, false));

    // Another program holding it, here as its standard input.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray native = QFile::encodeName(path);
    // Opens the file as descriptor 0 of the child, so the other program holds it without knowing
    // its name.
    posix_spawn_file_actions_addopen(&actions, 0, native.constData(), O_RDONLY, 0);
    // The argument list takes pointers to writable characters, so string literals will not do.
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = { sleepName, seconds, nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "sleep", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The child opens the file before it runs sleep; give it up to five seconds to get there.
    bool seen = false;
    // 500 tries with 10 ms between them make up the five seconds; the loop ends at the first
    // sighting.
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = file->isInUse(false, false);
        if (!seen)
            ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child is killed and reaped, so a failure leaves no sleeping process
    // behind. The reaping also makes sure its descriptor is closed before the file is asked about
    // again.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(file->isInUse(false, false));
}
