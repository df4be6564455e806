// Saving a user's document whole (saveDocument): what the user's file keeps (its mode, the symbolic
// link it is reached through), what a failed save leaves, and which files beside it a save clears.
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/files/WholeFileCommit.h"
#include "testing/FileSizeLimit.h"
#include "testing/FileStepFaults.h"
#include "testing/FolderNames.h"
#include "testing/TestEnvironment.h"

#include <QProcess>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::files::InProgressFile;
using platform::files::saveDocument;
using testing_support::namesIn;

// The two contents differ in length and in every byte, so a comparison with bytesOf tells the old
// document, the new one and a half-written one apart. At 100000 bytes the new content is also
// longer than the read buffer in bytesOf and than the size limit the failed save is given.
const QByteArray kOld(50, 'o');
const QByteArray kNew(100000, 'n');

// The ASSERT inside returns from this helper alone: the test is marked failed, but its caller goes
// on to the next line.
void writeBytes(const fs::path& file, const QByteArray& bytes, mode_t mode = 0600)
{
    // The umask cuts the mode given to open, and open ignores it when the file already exists, so
    // fchmod sets it again on the open file. Under a umask of 077, 0640 would otherwise come out
    // as 0600.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << file;
    EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::fchmod(fd, mode);
    ::close(fd);
}

// A file that can't be opened gives "<missing>", which keeps it apart from an empty one. Links are
// followed here, unlike in modeOf.
QByteArray bytesOf(const fs::path& file)
{
    QByteArray bytes;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t n = 0;
    // One read returns at most 65536 bytes, so the new content takes at least two rounds. A read
    // error ends the loop as the end of the file does, and shows up as content that is too short.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Works by lstat, so a link given here reports its own mode and not that of the file it leads to.
// The mask drops the file type and keeps the permission bits: 0100640 becomes 0640. A path that
// can't be examined gives 0.
mode_t modeOf(const fs::path& file)
{
    struct stat st { };
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString qt(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The office programs saved their files through QSaveFile before: a save keeps what it kept.
struct Writer {
    const char* name;
    // Returns whether the document was saved; the text put in the second argument is what the
    // tests print when a save fails.
    std::function<bool(const fs::path&, QString*)> save;
};

// Both writers save kNew, so a test can run either one and check the same result.
const Writer kWriters[] = {
    { "QSaveFile",
        [](const fs::path& path, QString* reason) {
            QSaveFile file(qt(path));
            return platform::files::saveWhole(file, kNew, reason);
        } },
    { "saveDocument",
        [](const fs::path& path, QString* reason) { return saveDocument(qt(path), kNew, reason); } },
};

TEST(SaveDocument, AnExistingDocumentKeepsItsModeAndANewOneGetsTheModeOfNewFiles)
{
    struct Case {
        const char* name;
        std::optional<mode_t> was; // none: the document is new
    };
    // No single fixed mode passes the first three cases, so a save has to take the mode from the
    // document it replaces.
    const Case cases[] = {
        { "private", 0600 },
        { "shared with the group", 0640 },
        { "readable by all", 0644 },
        { "new", std::nullopt },
    };
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            const fs::path folder = testing_support::TestEnvironment::makeScratchDir("mode");
            const fs::path letter = folder / "letter.docx";
            if (c.was)
                writeBytes(letter, kOld, *c.was);
            QString reason;
            EXPECT_TRUE(writer.save(letter, &reason)) << reason.toStdString();
            EXPECT_EQ(bytesOf(letter), kNew);
            EXPECT_EQ(modeOf(letter), c.was.value_or(platform::files::modeOfNewFiles()));
            // The whole folder is compared, so a working file left beside the document fails the
            // test whatever its name.
            EXPECT_EQ(namesIn(folder), std::vector<std::string> { "letter.docx" });
        }
    }
}

// A name too long to carry a working name beside it (a mail's attachment saved under the name it
// was sent with) is saved all the same, and nothing is left beside it.
TEST(SaveDocument, ADocumentWhoseNameLeavesNoRoomForAWorkingNameIsSaved)
{
    struct Case {
        const char* name;
        std::string fileName;
        bool exists;
    };
    // Most Linux file systems allow 255 bytes in a name. The first case has exactly that: 250 + 5.
    // The second has 245, which is a valid name, but a working name such as
    // ".letter.docx.copy-1a2b3c4d" adds 15 to the document's own, and 260 is too long.
    const Case cases[] = {
        { "the longest name, new", std::string(250, 'e') + ".docx", false },
        { "a name a working name would take past the longest, existing", std::string(240, 'l') + ".docx",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("long");
        const fs::path document = folder / c.fileName;
        if (c.exists)
            writeBytes(document, kOld, 0640);
        QString reason;
        EXPECT_TRUE(saveDocument(qt(document), kNew, &reason)) << reason.toStdString();
        EXPECT_EQ(bytesOf(document), kNew);
        EXPECT_EQ(modeOf(document), c.exists ? mode_t(0640) : platform::files::modeOfNewFiles());
        EXPECT_EQ(namesIn(folder), std::vector<std::string> { c.fileName });
    }
}

// The file a link leads to is saved, the link stays the link it was, and nothing is left in the
// link's folder or the file's.
TEST(SaveDocument, ADocumentReachedThroughALinkIsSavedWhereTheLinkLeads)
{
    struct Case {
        const char* name;
        // Makes the links in desk to the document in papers; the link the document is opened by.
        std::function<fs::path(const fs::path& desk, const fs::path& papers)> link;
        // When false, the link leads to nothing at the time of the save, and the save has to make
        // the document at the far end.
        bool documentExists = true;
    };
    const Case cases[] = {
        { "absolute",
            [](const fs::path& desk, const fs::path& papers) {
                fs::create_symlink(papers / "letter.docx", desk / "letter.docx");
                return desk / "letter.docx";
            } },
        { "relative",
            [](const fs::path& desk, const fs::path&) {
                // A relative link is resolved from the folder that holds it, here desk, and not
                // from the process's working directory.
                fs::create_symlink("../papers/letter.docx", desk / "letter.docx");
                return desk / "letter.docx";
            } },
        { "a link to a link",
            [](const fs::path& desk, const fs::path&) {
                // Two steps lead to the document: letter.docx to first.docx, then to papers. A
                // save that followed just one would write over first.docx and leave the old bytes
                // in papers.
                fs::create_symlink("../papers/letter.docx", desk / "first.docx");
                fs::create_symlink("first.docx", desk / "letter.docx");
                return desk / "letter.docx";
            } },
        { "to a document not made yet",
            [](const fs::path& desk, const fs::path& papers) {
                fs::create_symlink(papers / "letter.docx", desk / "letter.docx");
                return desk / "letter.docx";
            },
            false },
    };
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            const fs::path root = testing_support::TestEnvironment::makeScratchDir("linked");
            const fs::path desk = root / "desk";
            const fs::path papers = root / "papers";
            fs::create_directories(desk);
            fs::create_directories(papers);
            if (c.documentExists)
                writeBytes(papers / "letter.docx", kOld, 0640);
            const fs::path opened = c.link(desk, papers);
            // Names and target are taken before the save, to compare with afterwards. read_symlink
            // goes one step only, so for the link to a link it gives "first.docx".
            const std::vector<std::string> links = namesIn(desk);
            const fs::path leadsTo = fs::read_symlink(opened);
            QString reason;
            EXPECT_TRUE(writer.save(opened, &reason)) << reason.toStdString();
            EXPECT_EQ(bytesOf(papers / "letter.docx"), kNew);
            // symlink_status looks at the link itself. A save that renamed its new file over the
            // opened path would leave a regular file here.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(opened)));
            EXPECT_EQ(fs::read_symlink(opened), leadsTo);
            EXPECT_EQ(modeOf(papers / "letter.docx"),
                c.documentExists ? mode_t(0640) : platform::files::modeOfNewFiles());
            EXPECT_EQ(namesIn(desk), links);
            EXPECT_EQ(namesIn(papers), std::vector<std::string> { "letter.docx" });
        }
    }
}

TEST(SaveDocument, AFailedSaveLeavesTheDocumentAsItWasSaysWhyAndLeavesNoWorkingFile)
{
    struct Case {
        const char* name;
        bool fullDisk; // else a read-only folder
        int error;
    };
    // The full disk is played by a limit on file size, so the error expected is EFBIG, not the
    // ENOSPC of a disk that is really full.
    const Case cases[] = {
        { "a full disk", true, EFBIG },
        { "a read-only folder", false, EROFS },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testing_support::TestEnvironment::makeScratchDir("failed");
        const fs::path letter = folder / "letter.docx";
        writeBytes(letter, kOld, 0640);
        QString reason;
        {
            // At most one of the two is set up, and the block destroys it before the checks below
            // read the folder. The old document is written ahead of it, so the save alone meets
            // the fault.
            std::optional<testing_support::FileSizeLimit> limit;
            std::optional<testing_support::FileStepFaults> faults;
            if (c.fullDisk) {
                // 200 bytes lies far below the 100000 to be saved, so the new content can't be
                // written whole.
                limit.emplace(200);
            } else {
                faults.emplace();
                faults->refuseUnder(folder.string());
            }
            EXPECT_FALSE(saveDocument(qt(letter), kNew, &reason));
        }
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(bytesOf(letter), kOld);
        EXPECT_EQ(modeOf(letter), mode_t(0640));
        EXPECT_EQ(namesIn(folder), std::vector<std::string> { "letter.docx" });
    }
    // A folder standing where the document should be can't be replaced by a file: the save has to
    // fail with EISDIR and leave the folder there.
    const fs::path folder = testing_support::TestEnvironment::makeScratchDir("folder");
    fs::create_directories(folder / "letter.docx");
    QString reason;
    EXPECT_FALSE(saveDocument(qt(folder / "letter.docx"), kNew, &reason));
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "letter.docx" });
}

// A save of the document clears the working files its own earlier saves left when they were
// killed, proven by the system's mark and a lock nobody holds, and nothing else beside it: not a
// save being written now, not the part of a take, not a file that only looks like one of ours.
TEST(SaveDocument, ASaveClearsOnlyTheAbandonedWorkingFilesOfEarlierSaves)
{
    const fs::path folder = testing_support::TestEnvironment::makeScratchDir("beside");
    const fs::path letter = folder / "letter.docx";
    writeBytes(letter, kOld);
    // Keeps the held working files open until the test ends, so they still count as being written
    // when saveDocument runs.
    std::vector<InProgressFile> held;
    // A working file of kind beside target, given some bytes and then held or let go of.
    const auto working = [&](const fs::path& target, InProgressFile::Kind kind, bool keepHeld) {
        // Unless it is moved into held, this object is destroyed on return while its file stays on
        // disk, as after a killed save. The path is read before the move, since file must not be
        // relied on after it.
        InProgressFile file = InProgressFile::createBeside(target, kind);
        EXPECT_EQ(::write(file.fd(), "half", 4), 4);
        const fs::path path = file.path();
        if (keepHeld)
            held.push_back(std::move(file));
        return path;
    };
    struct Beside {
        const char* what;
        std::function<fs::path()> make;
        // Whether the save has to clear the file; those that stay are added to the expected names.
        bool goes;
    };
    const Beside besides[] = {
        { "a save killed while it was written",
            [&] { return working(letter, InProgressFile::Kind::Copy, false); }, true },
        { "a working file of the other family, abandoned",
            [&] { return working(letter, InProgressFile::Kind::Whole, false); }, true },
        { "a save being written now", [&] { return working(letter, InProgressFile::Kind::Copy, true); },
            false },
        { "the part of a take", [&] { return working(letter, InProgressFile::Kind::Take, false); }, false },
        { "an abandoned save of another document",
            [&] { return working(folder / "other.docx", InProgressFile::Kind::Copy, false); }, false },
        { "the user's backup",
            [&] {
                writeBytes(folder / ".letter.docx.backup", kOld);
                return folder / ".letter.docx.backup";
            },
            false },
        { "a file of another program under a working name",
            [&] {
                // The name has the form of a working name, but the file is written plainly and
                // carries no mark, so the name alone must not be enough to clear it.
                writeBytes(folder / ".letter.docx.copy-1a2b3c4d", kOld);
                return folder / ".letter.docx.copy-1a2b3c4d";
            },
            false },
        { "a copy of an abandoned working file, made with its attributes",
            [&] {
                // cp -a carries the extended attributes over to the copy, so even a copied mark
                // must not get a file cleared. The original belongs to draft.docx and is removed,
                // or it would be an extra name in the final listing.
                const fs::path original = working(folder / "draft.docx", InProgressFile::Kind::Copy, false);
                const fs::path copy = folder / ".letter.docx.copy-0000beef";
                EXPECT_EQ(QProcess::execute("cp", { "-a", qt(original), qt(copy) }), 0);
                fs::remove(original);
                return copy;
            },
            false },
    };
    std::vector<std::string> staying { "letter.docx" };
    for (const Beside& b : besides) {
        const fs::path made = b.make();
        // Without this check, a file that was never made would pass for one the save had cleared.
        ASSERT_TRUE(fs::exists(fs::symlink_status(made))) << b.what;
        if (!b.goes)
            staying.push_back(made.filename().string());
    }
    // The lists are compared position by position, and the cases above are not in the order of
    // their names.
    std::sort(staying.begin(), staying.end());
    QString reason;
    EXPECT_TRUE(saveDocument(qt(letter), kNew, &reason)) << reason.toStdString();
    EXPECT_EQ(bytesOf(letter), kNew);
    // The exact list catches both mistakes: a file wrongly cleared and an abandoned one left
    // behind. Seven names remain, the document and the six cases that stay.
    EXPECT_EQ(namesIn(folder), staying);
}

} // namespace
