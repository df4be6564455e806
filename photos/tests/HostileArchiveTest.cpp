/*
 * Builds zip files whose entry names, links, sizes or documents reach beyond what unpacking may
 * touch, and compares folder listings with what is allowed. Three routes are exercised:
 * UnpackedShow, which unpacks what a document names; ZipReader, which unpacks a list or
 * everything; and ZavXMLSlideShow, which turns the document into sounds. A refusal is checked
 * twice, by the exception and by the files on disk, so code that writes first and throws later
 * fails too.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundStore.h"
#include "testing/ZipBuilder.h"

#include <QDir>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::ZipBuilder;

// Archives come from other people. Whatever their entries or their document name, unpacking
// refuses with a clear error and writes nothing outside the folder made for it, and nothing at
// all when an entry is refused.

namespace {

// Names ok.jpg only, so a hostile entry stored beside it is one the show does not ask for.
const QByteArray kShow = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zav-archive><slideshow>"
                         "<image filename=\"ok.jpg\"/></slideshow></zav-archive>";

// The names an archive may try to escape with; each is refused before anything is written.
struct HostileEntry {
    // Serves as the trace label and as the archive's file name, so it must be unique in the table
    // and valid in a path.
    const char* what;
    const char* name;
    bool link;
};
// "a/../../x" goes down one folder and up two, ending one level above the target although it does
// not start with a step up. The backslash and drive forms are expected to be refused on every
// platform, even where they would be ordinary file names.
const HostileEntry kHostileEntries[] = {
    { "parent step", "../x", false },
    { "absolute path", "/abs", false },
    { "steps out through a folder", "a/../../x", false },
    { "backslash parent step", "..\\x", false },
    { "drive", "C:\\x", false },
    { "drive with slash", "c:/x", false },
    { "symbolic link", "link", true },
};

// Nothing new anywhere below the test's private root but inside the allowed folder.
QStringList newFilesOutside(const QStringList& before, const QString& root, const QString& allowed)
{
    QStringList added;
    for (const QString& f : filesBelow(root)) {
        // The listing is relative, so root is put back in front before comparing. The slash after
        // allowed keeps a sibling out: "/r/show2/x" does not count as inside "/r/show".
        if (!before.contains(f) && !(root + "/" + f).startsWith(allowed + "/"))
            added << f;
    }
    return added;
}

} // namespace

// A show unpacks only what its document names. A hostile entry the document names is refused
// before anything is made; one it does not name stays in the archive, and only the named files
// land in the show's folder.
TEST(HostileArchive, EntriesLeadingOutOfTheFolderAreRefusedBeforeAnythingIsWritten)
{
    // The listings cover the whole private root and not just this test's folder, so a file that
    // escapes by several levels is still noticed.
    const QString root = QString::fromStdString(testing_support::TestEnvironment::root().string());
    const QString dir = scratch("hostile");
    const QString unpackRoot = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName();
    for (const HostileEntry& c : kHostileEntries) {
        for (const bool named : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named by the show" : ", not named"));
            const QString path = dir + "/" + QString::fromUtf8(c.what) + ".zav";
            const QByteArray show = named
                ? "<zav-archive><slideshow><image filename=\"ok.jpg\"/><image filename=\""
                    + QByteArray(c.name) + "\"/></slideshow></zav-archive>"
                : kShow;
            ZipBuilder zip;
            zip.add("Tellora.xml", show).add("ok.jpg", "photo bytes");
            // The link points at dir and a second entry goes through it; an unpacker that followed
            // the link would write x into dir.
            if (c.link)
                zip.addSymlink(c.name, dir.toUtf8()).add("link/x", "through the link");
            else
                zip.add(c.name, "escaped");
            zip.write(path);
            // Taken after the archive is written, so the archive itself does not show up as a new
            // file.
            const QStringList before = filesBelow(root);

            auto archive = ZavArchive::fromFile(FileInfo::create(path));
            if (named) {
                try {
                    // The constructor alone must refuse; unpack() is not reached, and the listing
                    // below must be exactly the old one.
                    UnpackedShow refused(*archive);
                    ADD_FAILURE() << "unpacked";
                } catch (const EInOutError& e) {
                    EXPECT_TRUE(e.message().startsWith("Error reading archive file.\r\n"))
                        << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.name))) << e.message().toStdString();
                }
                EXPECT_EQ(filesBelow(root), before) << "nothing was made";
            } else {
                // Construction accepts the archive because the document does not name the hostile
                // entry. unpack() then writes the document and ok.jpg and leaves the other entry
                // where it is.
                const UnpackedShow unpacked(*archive);
                unpacked.unpack();
                EXPECT_EQ(
                    filesBelow(unpacked.folder()->FullName()), QStringList({ "Tellora.xml", "ok.jpg" }));
                EXPECT_EQ(newFilesOutside(before, root, unpacked.folder()->FullName()), QStringList());
            }
            // Checked for both variants against the common working folder, which is wider than the
            // single show's folder used above.
            EXPECT_EQ(newFilesOutside(before, root, unpackRoot), QStringList());
        }

        // The listed form of the zip reader refuses the same way.
        const ZipReader reader(dir + "/" + QString::fromUtf8(c.what) + ".zav");
        const QString target = scratch("listed");
        // The harmless ok.jpg comes first in the list, so an empty target proves that the names
        // are checked before the first write. The limit of 1 MiB is far above the content and
        // cannot be the cause of the refusal.
        EXPECT_THROW(
            reader.extractEntries({ "ok.jpg", QString::fromUtf8(c.name) }, target, 1 << 20), EInOutError)
            << c.what;
        EXPECT_EQ(filesBelow(target), QStringList()) << c.what;
    }
}

TEST(HostileArchive, ALinkPlantedInTheTargetIsNotFollowed)
{
    const QString dir = scratch("planted");
    const QString outside = scratch("outside");
    const QString target = dir + "/unpack";
    QDir().mkpath(target);
    // Here the entry names are ordinary and the trap is in the target: sub is a link in place of a
    // folder on the way, leaf a link in place of the file itself.
    ASSERT_TRUE(QFile::link(outside, target + "/sub"));
    // outside/file does not exist, yet opening the link for writing would create it, which the
    // last check would see.
    ASSERT_TRUE(QFile::link(outside + "/file", target + "/leaf"));
    ZipBuilder().add("sub/x", "a").write(dir + "/a.zip");
    ZipBuilder().add("leaf", "b").write(dir + "/b.zip");
    EXPECT_THROW(ZipReader(dir + "/a.zip").extractAll(target, 1 << 20), EInOutError);
    EXPECT_THROW(ZipReader(dir + "/b.zip").extractAll(target, 1 << 20), EInOutError);
    EXPECT_EQ(filesBelow(outside), QStringList());
}

TEST(HostileArchive, ArchivesPastTheSizeLimitAreRefused)
{
    const QString dir = scratch("big");
    ZipBuilder()
        .add("a.jpg", QByteArray(600, 'a'))
        .add("b.jpg", QByteArray(600, 'b'))
        .write(dir + "/big.zip");
    const QString target = scratch("bigout");
    // Each entry of 600 bytes fits into 1000 but the two together make 1200, so the limit applies
    // to the sum. Not even a.jpg, which would fit alone, may be left behind.
    EXPECT_THROW(ZipReader(dir + "/big.zip").extractAll(target, 1000), EInOutError);
    EXPECT_EQ(filesBelow(target), QStringList());
    // The limit is inclusive: exactly 1200 bytes are still unpacked.
    ZipReader(dir + "/big.zip").extractAll(target, 1200);
    EXPECT_EQ(filesBelow(target), QStringList({ "a.jpg", "b.jpg" }));
}

// The zip reader unpacking a whole archive (the photo worker's own) keeps its folders as stored,
// inside the target.
TEST(HostileArchive, SubFoldersAsStoredStayInside)
{
    const QString dir = scratch("nested");
    ZipBuilder()
        .add("Tellora.xml", kShow)
        .add("trip/", "")
        .add("trip\\day 1/ok.jpg", "p")
        .add("./b.jpg", "q")
        .write(dir + "/nested.zav");
    const QString target = scratch("nestedout");
    ZipReader(dir + "/nested.zav").extractAll(target, 1 << 20);
    // A backslash in a stored name separates folders, and a leading "./" is dropped. The "trip/"
    // entry itself is not listed, since filesBelow leaves out folders.
    EXPECT_EQ(filesBelow(target), QStringList({ "Tellora.xml", "b.jpg", "trip/day 1/ok.jpg" }));
}

// A document names only plain files of its own archive: "../../x" or a "dir" pointing elsewhere
// never reach outside the unpack folder.
TEST(HostileArchive, DocumentNamingFilesOutsideIsConfined)
{
    const QString dir = scratch("doc");
    struct Case {
        const char* what;
        const char* image;
        bool refused; // else read confined to the folder
    };
    // The split is by attribute: a filename with a path in it is refused, while a dir is
    // disregarded and the plain filename is looked up in the archive.
    const Case cases[] = {
        { "parent steps", "<image filename=\"../../x\"/>", true },
        { "backslash steps", "<image filename=\"..\\..\\x\"/>", true },
        { "absolute name", "<image filename=\"/etc/passwd\"/>", true },
        { "comment outside", "<image filename=\"ok.jpg\"><audio filename=\"../x.wma\"/></image>", true },
        { "absolute dir", "<image dir=\"/etc/\" filename=\"passwd\"/>", false },
        { "relative dir", "<image dir=\"..\\..\\\" filename=\"ok.jpg\"/>", false },
    };
    for (const Case& c : cases) {
        const QString path = dir + "/" + QString::fromUtf8(c.what) + ".zav";
        const QByteArray document
            = "<zav-archive><slideshow>" + QByteArray(c.image) + "</slideshow></zav-archive>";
        // The archive has its own passwd entry, so the "/etc/" case can succeed with that file,
        // and the path check at the end tells it from the system's.
        ZipBuilder().add("Tellora.xml", document).add("ok.jpg", "p").add("passwd", "q").write(path);

        auto archive = ZavArchive::fromFile(FileInfo::create(path));
        ZavXMLSlideShow show(archive->Container().getSlideShow(true), &archive->Container());
        const QString unpackRoot = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName();
        std::vector<ISoundTrackPtr> sounds;
        if (c.refused) {
            const QStringList before = filesBelow(unpackRoot);
            try {
                UnpackedShow refused(*archive);
                ADD_FAILURE() << c.what << ": extracted";
            } catch (const EInOutError& e) {
                EXPECT_TRUE(e.message().startsWith("Error reading archive file.\r\n"))
                    << e.message().toStdString();
            }
            EXPECT_EQ(filesBelow(unpackRoot), before) << c.what;
            const IDirectoryInfoPtr targetDir = DirectoryInfo::create(scratch("extract"));
            // Reading the sounds into a fresh folder bypasses UnpackedShow, so this route must
            // refuse the name by itself.
            EXPECT_THROW(show.getSounds(sounds, std::make_shared<SoundStore>(), targetDir, true), Exception)
                << c.what;
            // What follows applies only to documents that are accepted and read confined.
            continue;
        }
        const UnpackedShow unpacked(*archive);
        unpacked.unpack();
        const QString target = unpacked.folder()->FullName();
        show.getSounds(sounds, std::make_shared<SoundStore>(), unpacked.folder(), true);
        ASSERT_EQ(sounds.size(), 1u) << c.what;
        const QString shown = sounds[0]->getAttachment()->getImage(0)->FullName();
        // The image's parent must be the unpack folder itself; a subfolder derived from dir would
        // fail as well.
        EXPECT_EQ(QFileInfo(shown).path(), target) << c.what << ": " << shown.toStdString();
    }
}
