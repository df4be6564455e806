/*
 * Writes show archives through both savers and reads them back, and opens archives and plain
 * documents of many kinds. Writing follows one order: a saver is made, configured and moved into
 * ZavArchive::createNew, the show adds its photos and comments through the archive, the container
 * saves its document as one more entry, and close() finishes the whole. Reading goes through
 * ZavArchive::fromFile, which accepts a zip or a bare document, and UnpackedShow gives a zipped
 * show its folder. The table of savers lets the same expectations run on a zip and on a folder.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "photos/ZavDirectoryArchiveSaver.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/ZavZipArchiveSaver.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Ffprobe.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/ZipBuilder.h"

#include <QCoreApplication>
#include <QFile>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::ZipBuilder;

namespace {

// Both savers, each writing into its own place; entries() reads back what was stored.
struct SaverUnderTest {
    // Used in failure messages, as a folder name, and to pick the checks that make sense for a zip
    // only.
    const char* kind;
    // The three functions of a saver must get the same dir: make writes to a fixed name below it,
    // and the other two look there.
    std::function<std::unique_ptr<ZavArchiveSaver>(const QString& dir)> make;
    std::function<QStringList(const QString& dir)> entries;
    std::function<QByteArray(const QString& dir, const QString& name)> read;
};

const SaverUnderTest kSavers[] = {
    { "zip",
        [](const QString& dir) {
            return std::make_unique<ZavZipArchiveSaver>(FileInfo::create(dir + "/out.zav"));
        },
        [](const QString& dir) { return ZipReader(dir + "/out.zav").entryNames(); },
        [](const QString& dir, const QString& name) {
            return ZipReader(dir + "/out.zav").read(name, 1 << 24);
        } },
    { "folder",
        [](const QString& dir) {
            // The folder saver does not make its own folder, as the case with "nowhere" below
            // shows. mkpath makes the parents too, which the comment cases need, since their dir
            // does not exist yet.
            QDir().mkpath(dir + "/out");
            return std::make_unique<ZavDirectoryArchiveSaver>(DirectoryInfo::create(dir + "/out"));
        },
        [](const QString& dir) {
            // Files at the top level only: an entry stored in a subfolder would be missing from
            // the list.
            QStringList names = QDir(dir + "/out").entryList(QDir::Files);
            return names;
        },
        [](const QString& dir, const QString& name) { return readBytes(dir + "/out/" + name); } },
};

} // namespace

TEST(ZavArchiveSaver, WebSafeNames)
{
    // A space becomes "+", and a character outside the kept set becomes "$" and two hex digits of
    // its Windows-1252 byte: é is E9, € is 80, Œ is 8C. Characters which that code page lacks turn
    // into "?" first, so 日本 gives "$3F$3F". A real "?" gives "$3F" as well, so different names can
    // end up the same; the next test relies on that.
    const std::pair<QString, QByteArray> cases[] = {
        { "Strand Tag 1.jpg", "Strand+Tag+1.jpg" },
        { QString::fromUtf8("Café.jpg"), "Caf$E9.jpg" },
        { QString::fromUtf8("€ & Œ.wma"), "$80+$26+$8C.wma" },
        { QString::fromUtf8("日本.jpg"), "$3F$3F.jpg" },
        { "keep!()*-.:=@_AZaz09", "keep!()*-.:=@_AZaz09" },
        { "a/b\\c%d?", "a$2Fb$5Cc$25d$3F" },
    };
    for (const auto& [name, encoded] : cases)
        EXPECT_EQ(ZavArchiveSaver::webEncodeStr(name), encoded) << name.toStdString();
}

// Two entries of one stored name would overwrite each other: the second is numbered, and the
// document names what was stored.
TEST(ZavArchiveSaver, EntriesOfOneStoredNameAreNumbered)
{
    for (const SaverUnderTest& s : kSavers) {
        const QString dir = scratch(s.kind);
        const IFileInfoPtr a = photo(dir + "/one/IMG_0001.jpg");
        // The photos differ in size so that the stored picture tells which source it came from.
        const IFileInfoPtr b = photo(dir + "/two/IMG_0001.jpg", 30, 30);
        // Differs from the others in case only, and must count as the same name: on a file system
        // that ignores case one would overwrite the other.
        const IFileInfoPtr c = photo(dir + "/two/img_0001.JPG", 20, 20);
        const IFileInfoPtr japan = photo(dir + "/two/" + QString::fromUtf8("日本.jpg"));
        // Another name than the one before, but both encode to "$3F$3F.jpg"; the clash arises only
        // after encoding, so names must be compared as stored.
        const IFileInfoPtr china = photo(dir + "/two/" + QString::fromUtf8("中国.jpg"));
        const IFileInfoPtr blank = photo(dir + "/two/Strand Tag.jpg");
        auto saver = s.make(dir);
        // Options are set before the saver is moved into the archive; afterwards this pointer is
        // empty.
        saver->setEncodeForWeb(true);
        saver->setIncludeThumbnails(true);
        auto archive = ZavArchive::createNew(std::move(saver));
        // The show works on a node and a container owned by the archive, so the archive has to
        // outlive it.
        ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
        // The target size is an upper bound: the 30 by 30 photo must come back at 30 by 30 below.
        show.setTargetWidth(800);
        show.setTargetHeight(800);
        show.addFromFiles({ a, b, c, japan, china, blank }, {}, nullptr, archive.get(), nullptr, false);
        // Saved last, since the document must carry the names under which the photos were really
        // stored, and those are settled only as each one is added.
        archive->Container().save(*archive);
        archive->close();

        // The number goes before the extension and each name keeps its own case: the second
        // IMG_0001 gets 1, the one in other case goes on to 2, and 中国 becomes "$3F$3F.1.jpg".
        const QStringList stored = { "IMG_0001.jpg", "IMG_0001.1.jpg", "img_0001.2.JPG", "$3F$3F.jpg",
            "$3F$3F.1.jpg", "Strand+Tag.jpg" };
        QStringList expectedEntries = stored;
        // Thumbnails follow the stored photo's name, not encoded a second time.
        for (const QString& name : stored)
            expectedEntries << name + ".thumb.jpg";
        expectedEntries << "Tellora.xml";
        // The order of entries is of no interest here, and the two savers need not agree on it;
        // the order of the photos is checked through the document below.
        QStringList actual = s.entries(dir);
        actual.sort();
        expectedEntries.sort();
        EXPECT_EQ(actual, expectedEntries) << s.kind;
        // 30 by 30 proves that the numbered entry holds the second photo and that the first was
        // not overwritten or stored twice.
        EXPECT_EQ(QImage::fromData(s.read(dir, "IMG_0001.1.jpg")).size(), QSize(30, 30)) << s.kind;

        ZavXMLContainer document(QString::fromUtf8(s.read(dir, "Tellora.xml")));
        QStringList named;
        for (const pugi::xml_node& image : document.getSlideShow(true).children("image"))
            named << QString::fromUtf8(image.attribute("filename").value());
        EXPECT_EQ(named, stored) << s.kind;
        // Compared as a string_view, because == on two char pointers would compare addresses.
        if (std::string_view(s.kind) == "zip") {
            EXPECT_EQ(unzipTest(dir + "/out.zav").exitCode, 0);
        }
    }
}

TEST(ZavZipArchiveSaver, ReplacesTheTargetOnlyWithACompleteArchive)
{
    const QString dir = scratch("target");
    // Deliberately no zip at all: the saver must leave the target alone whatever it holds.
    const IFileInfoPtr target = comment(dir + "/show.zav", "an older archive");
    const IFileInfoPtr pic = photo(dir + "/p.jpg");
    const IFileInfoPtr other = photo(dir + "/q.jpg");
    {
        ZavZipArchiveSaver saver(target);
        saver.saveFile(pic, pic->Name(), false);
        EXPECT_EQ(readBytes(target->FullName()), "an older archive")
            << "the target stays until the archive is written";
        // Dropped before close: the target as it was.
    }
    EXPECT_EQ(readBytes(target->FullName()), "an older archive");

    // A written archive replaces the one before whole: no entry of the old one stays.
    for (const QStringList& names : { QStringList { "p.jpg", "q.jpg" }, QStringList { "p.jpg" } }) {
        ZavZipArchiveSaver saver(target);
        saver.saveFile(pic, pic->Name(), false);
        if (names.contains("q.jpg"))
            saver.saveFile(other, other->Name(), false);
        saver.close();
        // The second round writes fewer entries than the first, so a "q.jpg" carried over from the
        // archive before would show up here.
        EXPECT_EQ(ZipReader(target->FullName()).entryNames(), names);
        EXPECT_EQ(unzipTest(target->FullName()).exitCode, 0);
    }

    // A missing source and an unwritable place are raised, and leave nothing behind: an archive
    // already there stays byte for byte.
    ZavZipArchiveSaver missing(FileInfo::create(dir + "/m.zav"));
    // The missing source is raised by saveFile itself, not put off until close().
    EXPECT_THROW(missing.saveFile(FileInfo::create(dir + "/gone.jpg"), "gone.jpg", false), EInOutError);
    const QByteArray older = readBytes(target->FullName());
    QDir().mkpath(dir + "/locked");
    // The archive must be in place before the folder is locked, as nothing can be added to it
    // afterwards.
    ASSERT_TRUE(QFile::copy(target->FullName(), dir + "/locked/show.zav"));
    {
        testing_support::ReadOnlyFolder locked((dir + "/locked").toStdString());
        // Declared after the lock and so destroyed before it: whatever the saver clears away, it
        // does while the folder is still read-only.
        ZavZipArchiveSaver saver(FileInfo::create(dir + "/locked/show.zav"));
        // Adding a photo must still succeed; the place of the target matters only on close(),
        // where the error is raised.
        saver.saveFile(other, other->Name(), false);
        EXPECT_THROW(saver.close(), EInOutError);
    }
    // Besides the old archive nothing may remain, such as a partly written file.
    EXPECT_EQ(filesBelow(dir + "/locked"), QStringList({ "show.zav" }));
    EXPECT_EQ(readBytes(dir + "/locked/show.zav"), older);
}

TEST(ZavDirectoryArchiveSaver, CopyErrorsAreRaised)
{
    const QString dir = scratch("copy");
    QDir().mkpath(dir + "/out");
    ZavDirectoryArchiveSaver saver(DirectoryInfo::create(dir + "/out"));
    EXPECT_THROW(saver.saveFile(FileInfo::create(dir + "/gone.jpg"), "gone.jpg", false), EInOutError);
    // Source and target are one file here: a copy that first deleted or emptied the target would
    // lose the photo.
    const IFileInfoPtr inPlace = photo(dir + "/out/here.jpg");
    const QByteArray before = readBytes(inPlace->FullName());
    EXPECT_EQ(saver.saveFile(inPlace, "here.jpg", false), "here.jpg");
    EXPECT_EQ(readBytes(inPlace->FullName()), before) << "a file already in place is left as it is";
    // The folder is never made. Constructing the saver is still allowed; the error comes with the
    // first write.
    ZavDirectoryArchiveSaver gone(DirectoryInfo::create(dir + "/nowhere"));
    EXPECT_THROW(gone.saveStream("x", "x.txt"), EInOutError);
}

TEST(ZavArchive, OpensArchivesAndPlainDocuments)
{
    const QString dir = scratch("open");
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<zav-archive><slideshow><image filename=\"a.jpg\"/></slideshow></zav-archive>";
    writeBytes(dir + "/plain.zav", document);
    auto plain = ZavArchive::fromFile(FileInfo::create(dir + "/plain.zav"));
    // A null Zip() is how a plain document is told from a zipped one.
    EXPECT_EQ(plain->Zip(), nullptr);
    EXPECT_TRUE(plain->Container().hasSlideShow());
    // The braces are needed: with parentheses the statement would declare a pointer called plain
    // instead of constructing an UnpackedShow, and nothing would throw.
    EXPECT_THROW(UnpackedShow { *plain }, Exception) << "a plain document has nothing to unpack";

    // A valid zip, but without "Tellora.xml". The message is compared too, so a try block is used
    // in place of EXPECT_THROW.
    ZipBuilder().add("a.jpg", "p").write(dir + "/nodoc.zav");
    try {
        ZavArchive::fromFile(FileInfo::create(dir + "/nodoc.zav"));
        ADD_FAILURE() << "opened an archive without its document";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Unable to open archive file.");
    }
    writeBytes(dir + "/junk.zav", "neither zip nor xml");
    EXPECT_THROW(ZavArchive::fromFile(FileInfo::create(dir + "/junk.zav")), Exception);

    ZipBuilder().add("Tellora.xml", document).add("a.jpg", "p").write(dir + "/show.zav");
    auto zipped = ZavArchive::fromFile(FileInfo::create(dir + "/show.zav"));
    ASSERT_NE(zipped->Zip(), nullptr);
    EXPECT_TRUE(zipped->Container().hasSlideShow());
    // Two at once on one archive: each gets a folder of its own, and unpack() then fills it.
    const UnpackedShow first(*zipped);
    const UnpackedShow second(*zipped);
    first.unpack();
    second.unpack();
    EXPECT_TRUE(first.folder()->Name().startsWith("fotoarc_"));
    EXPECT_NE(first.folder()->FullName(), second.folder()->FullName());
    // The document is unpacked byte for byte, not written anew from the parsed tree.
    EXPECT_EQ(readBytes(first.document()->FullName()), document);
    EXPECT_EQ(readBytes(first.folder()->FullName() + "/a.jpg"), "p");
}

// A show document larger than one may be is refused before it is read, saying why: by the size
// its archive claims for it (200 MB) or by its real size just past the limit.
TEST(ZavArchive, ADocumentLargerThanAShowDocumentMayBeIsRefusedSayingSo)
{
    const QString dir = scratch("large-document");
    const QByteArray head
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zav-archive><slideshow/></zav-archive>";
    ZipBuilder().add("Tellora.xml", head).add("a.jpg", "p").write(dir + "/claims.zav");
    // Only the declared size is changed, to 200 << 20 = 209715200 bytes; the entry still holds the
    // short document. The refusal must therefore come from the declared size alone.
    ZipBuilder::patchDeclaredSize(dir + "/claims.zav", "Tellora.xml", quint32(200) << 20);
    // Head and spaces together make exactly one byte more than the limit. The message gives the
    // size rounded up, so 16 MB and one byte reads as 17 MB and not as "16 MB, larger than 16 MB".
    ZipBuilder()
        .add("Tellora.xml", head + QByteArray(ZavArchive::kMaxDocumentBytes + 1 - head.size(), ' '))
        .write(dir + "/past.zav");
    // The show document as a file of its own (no zip): a sparse 200 MB file and one a byte past
    // the bound, beside one that just fits (spaces after the document) and a small one.
    const auto plainDocument = [&](const char* name, const QByteArray& text, qint64 size) {
        // The ASSERT macros return from this lambda only, which is why it returns nothing; the
        // test itself goes on.
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
        // Growing the file by resize fills it with zero bytes without writing 200 MB. That will do
        // for files refused before they are parsed.
        ASSERT_TRUE(file.resize(size));
    };
    plainDocument("plain.zav", head, qint64(200) << 20);
    plainDocument("plain-past.zav", head, ZavArchive::kMaxDocumentBytes + 1);
    // This one must open, so its padding is real white space that XML allows after the root
    // element; resize then changes nothing. It holds exactly the limit, which is still allowed.
    plainDocument("plain-fits.zav", head + QByteArray(ZavArchive::kMaxDocumentBytes - head.size(), ' '),
        ZavArchive::kMaxDocumentBytes);
    plainDocument("plain-normal.zav", head, head.size());
    ZipBuilder().add("Tellora.xml", head).add("a.jpg", "p").write(dir + "/normal.zav");
    const struct {
        const char* file;
        const char* message; // null: the show opens
    } cases[] = {
        { "claims.zav",
            "Unable to open archive file: its show document is 200 MB, larger than a show document may "
            "be (16 MB at most)." },
        { "past.zav",
            "Unable to open archive file: its show document is 17 MB, larger than a show document may "
            "be (16 MB at most)." },
        { "plain.zav",
            "Unable to open archive file: its show document is 200 MB, larger than a show document may "
            "be (16 MB at most)." },
        { "plain-past.zav",
            "Unable to open archive file: its show document is 17 MB, larger than a show document may "
            "be (16 MB at most)." },
        { "plain-fits.zav", nullptr },
        { "plain-normal.zav", nullptr },
        { "normal.zav", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const auto archive = ZavArchive::fromFile(FileInfo::create(dir + "/" + c.file));
            EXPECT_EQ(c.message, nullptr) << "opened";
            EXPECT_TRUE(archive->Container().hasSlideShow());
        } catch (const Exception& e) {
            // Fatal, because comparing the text with a null message on the next line would be
            // undefined.
            ASSERT_NE(c.message, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

TEST(ZavArchive, DocumentsOfAVersionItCannotReadAreRefused)
{
    const QString dir = scratch("versions");
    const QString newer = "This file was created with a more recent version of Tellora. Unable to read "
                          "this file. Please upgrade to the latest version of Tellora.";
    struct Case {
        const char* version;
        bool readable;
    };
    // Versions up to 1 can be read. "x" and the empty text are no numbers and are refused just
    // like the newer 2, with the same message. A document without the attribute opens, as the
    // cases above show.
    const Case cases[] = { { "0", true }, { "1", true }, { "2", false }, { "x", false }, { "", false } };
    for (const Case& c : cases) {
        const QByteArray document = QByteArray("<zav-archive version=\"") + c.version
            + "\"><slideshow><image filename=\"a.jpg\"/></slideshow></zav-archive>";
        writeBytes(dir + "/plain.zav", document);
        ZipBuilder().add("Tellora.xml", document).add("a.jpg", "p").write(dir + "/zipped.zav");
        // Zipped or plain, the version must be judged alike, so each document is tried in both
        // forms.
        for (const char* name : { "/plain.zav", "/zipped.zav" }) {
            SCOPED_TRACE(std::string(name) + " version " + c.version);
            try {
                const auto archive = ZavArchive::fromFile(FileInfo::create(dir + name));
                EXPECT_TRUE(c.readable) << "opened";
                EXPECT_TRUE(archive->Container().hasSlideShow());
            } catch (const Exception& e) {
                EXPECT_FALSE(c.readable) << e.message().toStdString();
                EXPECT_EQ(e.message(), newer);
            }
        }
    }
}

// Comments go through the real recorder component: MP3 and WMA stay as they are without asMp3,
// a WAV becomes WMA (wmav2), and with asMp3 every comment becomes MP3 under its plain name.
class ZavArchiveComments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here is fatal and keeps the test body from running, since no comment could be
        // converted without the recorder; TearDown still runs.
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        dir = scratch("comments");
        wav = FileInfo::create(dir + "/Strand Tag 1.wav");
        // A real tone of 1.5 seconds, 33075 mono samples at 22050 Hz, because this file is
        // actually converted. The space in its name shows later whether the name was encoded.
        testing_support::writePcmWav(
            wav->FullName().toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 1.5, 9000.0));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }

    QString dir;
    IFileInfoPtr wav;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList reports;
};

TEST_F(ZavArchiveComments, WavCommentIsStoredAsWma)
{
    // Neither this nor the next file holds sound, so any attempt to convert them would fail; they
    // can pass only if their bytes are copied.
    const IFileInfoPtr mp3 = comment(dir + "/b.mp3", "ID3 not really an mp3");
    const IFileInfoPtr wma = comment(dir + "/c.wma", "not really a wma");
    const IFileInfoPtr pic = photo(dir + "/Strand Tag 1.jpg");
    for (const SaverUnderTest& s : kSavers) {
        const QString out = dir + "/" + s.kind;
        auto saver = s.make(out);
        saver->setEncodeForWeb(true);
        // Declared before the archive that takes over the saver, so it is destroyed after it and
        // the saver's pointer to it stays valid throughout.
        ProgressReceiver progress;
        saver->setProgressMonitor(&progress);
        auto archive = ZavArchive::createNew(std::move(saver));
        ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
        std::vector<IFileInfoPtr> comments = { wav, mp3, wma };
        show.addImage(pic, comments, archive.get(), nullptr, false);
        archive->Container().save(*archive);
        archive->close();

        QStringList entries = s.entries(out);
        entries.sort();
        // Photo and sound had the same base name, yet only the photo becomes "Strand+Tag+1"; the
        // document must name the comment in the plain form as well, which is checked below.
        EXPECT_EQ(
            entries, QStringList({ "Strand Tag 1.wma", "Strand+Tag+1.jpg", "Tellora.xml", "b.mp3", "c.wma" }))
            << s.kind << ": the converted comment keeps its plain name";
        EXPECT_EQ(s.read(out, "b.mp3"), readBytes(mp3->FullName()));
        EXPECT_EQ(s.read(out, "c.wma"), readBytes(wma->FullName()));
        // ffprobe reads files, so the entry is first written out under a name of its own for each
        // saver.
        const QString probed = dir + "/probe-" + s.kind + ".wma";
        writeBytes(probed, s.read(out, "Strand Tag 1.wma"));
        const auto probe = testing_support::ffprobe(probed.toStdString());
        ASSERT_TRUE(probe);
        ASSERT_NE(probe->stream("audio"), nullptr) << probe->errors;
        EXPECT_EQ(probe->stream("audio")->at("codec_name"), "wmav2") << s.kind;
        if (std::string_view(s.kind) == "zip") {
            EXPECT_EQ(unzipTest(out + "/out.zav").exitCode, 0);
        }
        const QString document = QString::fromUtf8(s.read(out, "Tellora.xml"));
        EXPECT_TRUE(document.contains("<audio filename=\"Strand Tag 1.wma\"")) << document.toStdString();
        // Events are run first, so that progress still queued is counted too.
        QCoreApplication::processEvents();
        EXPECT_EQ(progress.received, (std::vector<std::pair<int, int>> { { 1, 1 }, { 1, 1 }, { 1, 1 } }))
            << s.kind << ": one audio file each; the photo went unshrunk";
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

// With asMp3 a WAV and a WMA comment both become MP3 under their plain names, web encoding or not.
TEST_F(ZavArchiveComments, CommentsAsMp3KeepTheirPlainNames)
{
    // This WMA has to be real, unlike the one in the test before: it is decoded again to become an
    // MP3.
    const IFileInfoPtr wma = FileInfo::create(dir + "/Zweiter Take.wma");
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(wav, wma, tafWma));
    const IFileInfoPtr pic = photo(dir + "/Strand Tag 1.jpg");
    const QString target = dir + "/mp3.zav";
    auto saver = std::make_unique<ZavZipArchiveSaver>(FileInfo::create(target));
    saver->setEncodeForWeb(true);
    auto archive = ZavArchive::createNew(std::move(saver));
    ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
    // The last argument is asMp3, which converts even the WMA that would otherwise be stored as it
    // is.
    show.addImage(pic, { wav, wma }, archive.get(), nullptr, true);
    archive->Container().save(*archive);
    archive->close();

    EXPECT_EQ(unzipTest(target).exitCode, 0);
    ZipReader zip(target);
    // Not sorted: the photo comes first, then its comments in the order given, and the document
    // last, as it is saved after them.
    EXPECT_EQ(zip.entryNames(),
        QStringList({ "Strand+Tag+1.jpg", "Strand Tag 1.mp3", "Zweiter Take.mp3", "Tellora.xml" }));
    for (const char* name : { "Strand Tag 1.mp3", "Zweiter Take.mp3" }) {
        const QString probed = dir + "/probe.mp3";
        writeBytes(probed, zip.read(name, 1 << 24));
        const auto probe = testing_support::ffprobe(probed.toStdString());
        ASSERT_TRUE(probe);
        ASSERT_NE(probe->stream("audio"), nullptr) << name << probe->errors;
        EXPECT_EQ(probe->stream("audio")->at("codec_name"), "mp3") << name;
    }
    // Only files are listed, so folders of shows unpacked by other cases do not count as leftovers
    // of the conversion.
    const QStringList left
        = QDir(SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << "converted copies are removed: " << left.join(",").toStdString();
}
