/*
 * Exercises the show document from both sides: documents are built in scratch folders, saved, and
 * then checked as raw bytes, through a second container or as zip entries. A slideshow object
 * works on the element that its container hands out, so the tests add photos first and save the
 * container afterwards. Archive tests also close the archive before the zip is opened for reading.
 * Plain documents are handed to xmllint as well, so that their form is not judged by the code that
 * wrote them.
 */
#include <gtest/gtest.h>

#include "common/EConvertError.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/ZipReader.h"
#include "photos/ZavArchive.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLFlashMovie.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/ZavZipArchiveSaver.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "testing/FileSizeLimit.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"

#include <QCoreApplication>
#include <thread>

using namespace tellora;
using namespace photo_fixtures;

namespace {

QStringList namesOf(const std::vector<IFileInfoPtr>& files)
{
    QStringList names;
    for (const IFileInfoPtr& f : files)
        names << (f ? f->Name() : QStringLiteral("<none>"));
    return names;
}

// Full paths of one slide's first photo and of its spoken comment; the comment is empty for a
// silent slide.
struct Entry {
    QString photo;
    QString comment;
};

// Keeps the order of the sounds. Each sound must have an attachment with at least one photo,
// because image 0 is read without a check.
std::vector<Entry> entriesOf(const std::vector<ISoundTrackPtr>& sounds)
{
    std::vector<Entry> entries;
    for (const ISoundTrackPtr& s : sounds) {
        const IFileInfoPtr c = s->getClassification();
        entries.push_back({ s->getAttachment()->getImage(0)->FullName(), c ? c->FullName() : QString() });
    }
    return entries;
}

} // namespace

TEST(ZavXMLContainer, NewDocumentIsTheDeclarationAndAnEmptyRootWithoutVersion)
{
    const QString dir = scratch("xml");
    ZavXMLContainer container;
    container.saveToFile(FileInfo::create(dir + "/new.zav"));
    const QByteArray text = readBytes(dir + "/new.zav");
    // The declaration has to be the very first bytes, so a byte-order mark or a blank line ahead
    // of it would fail here.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.toStdString();
    // Both spellings of the empty element are the same XML, so the test does not depend on the
    // serializer's spacing.
    EXPECT_TRUE(text.contains("<zav-archive />") || text.contains("<zav-archive/>")) << text.toStdString();
    EXPECT_FALSE(text.contains("version=\"1\"")) << text.toStdString();
    // With --noout, xmllint parses the file without printing it; exit code 0 means that it is
    // well-formed.
    const auto lint = testing_support::runProgram({ "xmllint", "--noout", (dir + "/new.zav").toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    // Adding a slideshow needs version 1, which is what a document without one has.
    container.getSlideShow(false);
    EXPECT_FALSE(container.saveToUtf8().contains("version=\"1\""));
    EXPECT_TRUE(container.hasSlideShow());
}

// A missing version counts as 1. Versions 0 and 1 are supported, 2 can still be read but is not
// supported, and text that is no integer makes Version() throw instead of falling back to a
// default.
TEST(ZavXMLContainer, VersionRule)
{
    struct Case {
        const char* root;
        int version; // -1: no integer
        bool supported;
    };
    const Case cases[] = {
        { "<zav-archive/>", 1, true },
        { "<zav-archive version=\"0\"/>", 0, true },
        { "<zav-archive version=\"1\"/>", 1, true },
        { "<zav-archive version=\"2\"/>", 2, false },
        { "<zav-archive version=\"abc\"/>", -1, false },
    };
    for (const Case& c : cases) {
        ZavXMLContainer container(QString::fromUtf8(c.root));
        // The throwing case has no number to compare, so the rest of the loop body is skipped and
        // its `supported` value plays no part.
        if (c.version < 0) {
            EXPECT_THROW(container.Version(), EConvertError) << c.root;
            continue;
        }
        EXPECT_EQ(container.Version(), c.version) << c.root;
        EXPECT_EQ(container.isSupportedVersion(), c.supported) << c.root;
    }
    // A version-0 document is raised to 1 when a child is added.
    ZavXMLContainer old(QStringLiteral("<zav-archive version=\"0\"/>"));
    old.getFlashMovie(false);
    EXPECT_EQ(old.Version(), 1);
    // An unclosed root is refused in the constructor, so no container with half a document comes
    // into being.
    EXPECT_THROW(ZavXMLContainer(QStringLiteral("<zav-archive>")), Exception);
}

// The argument of getSlideShow decides what happens when there is no slideshow: true only looks
// and gives an empty node, false adds the element.
TEST(ZavXMLContainer, FindsTheSlideShowWithoutAddingOne)
{
    // Here the slideshow is itself the root, with no zav-archive around it, and the lookup has to
    // return that root element.
    ZavXMLContainer older(QStringLiteral("<slideshow><image filename=\"a.jpg\"/></slideshow>"));
    EXPECT_TRUE(older.hasSlideShow());
    EXPECT_EQ(older.getSlideShow(true), older.Xml().document_element());

    ZavXMLContainer movieOnly(QStringLiteral("<zav-archive><flashmovie filename=\"m.swf\"/></zav-archive>"));
    // Comparing the serialized bytes before and after shows that looking for a slideshow leaves no
    // trace in the document.
    const QByteArray before = movieOnly.saveToUtf8();
    EXPECT_FALSE(movieOnly.hasSlideShow());
    EXPECT_FALSE(movieOnly.getSlideShow(true));
    EXPECT_EQ(movieOnly.saveToUtf8(), before);
    EXPECT_TRUE(movieOnly.getSlideShow(false));
    EXPECT_TRUE(movieOnly.hasSlideShow());
}

// Width and height fall back to 800 and 600 one by one, whether the attribute is missing, empty or
// not a number. This is more lenient than the archive's version, where "abc" throws.
TEST(ZavXMLFlashMovie, ReadsItsAttributesWithDefaults)
{
    struct Case {
        const char* element;
        int width, height;
        const char* filename;
        const char* url;
    };
    const Case cases[] = {
        { "<flashmovie/>", 800, 600, "", "" },
        { "<flashmovie width=\"abc\" height=\"\"/>", 800, 600, "", "" },
        { "<flashmovie width=\"640\" height=\"480\" filename=\"m.swf\"/>", 640, 480, "m.swf", "" },
        { "<flashmovie url=\"https://example.com/m.swf\"/>", 800, 600, "", "https://example.com/m.swf" },
    };
    for (const Case& c : cases) {
        // Only the inner element varies; the lookup uses true, so the attributes read are those of
        // the case and not of a newly added element.
        ZavXMLContainer container(QStringLiteral("<zav-archive>%1</zav-archive>").arg(c.element));
        const ZavXMLFlashMovie movie(container.getFlashMovie(true));
        EXPECT_EQ(movie.Width(), c.width) << c.element;
        EXPECT_EQ(movie.Height(), c.height) << c.element;
        EXPECT_EQ(movie.Filename(), c.filename) << c.element;
        EXPECT_EQ(movie.Url(), c.url) << c.element;
    }
}

TEST(ZavXMLSlideShow, MatchesCommentsToAPhoto)
{
    const QString dir = scratch("match");
    auto f = [&dir](const char* name) { return FileInfo::create(dir + "/" + name); };
    struct Case {
        const char* photo;
        std::vector<const char*> audios;
        QStringList expected;
    };
    // The expected lists fix the order too: plain names first in the order given (Beach.wma before
    // Beach.mp3), then ".zav", then numbered ones. IMG_1.10 comes before IMG_1.2, so the numbers
    // are not in rising numeric order. IMG_10.wma belongs to another photo, and IMG_1.x.wma is
    // left out because "x" is neither a number nor "zav".
    const Case cases[] = {
        { "IMG_1.jpg", { "IMG_1.2.wma", "IMG_1.zav.mp3", "IMG_1.10.wma", "IMG_10.wma", "IMG_1.x.wma" },
            { "IMG_1.zav.mp3", "IMG_1.10.wma", "IMG_1.2.wma" } },
        // Base names compare with case; a longer name that merely begins with the photo's is no comment.
        { "IMG_0001.jpg", { "img_0001.mp3", "IMG_00012.mp3", "IMG_0001.wav", "IMG_0001.zav.wma" },
            { "IMG_0001.wav", "IMG_0001.zav.wma" } },
        { "Beach.png", { "Beach.wma", "Beach.1234.wma", "Beach.mp3" },
            { "Beach.wma", "Beach.mp3", "Beach.1234.wma" } },
    };
    for (const Case& c : cases) {
        std::vector<IFileInfoPtr> audios;
        for (const char* a : c.audios)
            audios.push_back(f(a));
        std::vector<IFileInfoPtr> matches;
        ZavXMLSlideShow::audioFilesForImage(f(c.photo), audios, matches);
        EXPECT_EQ(namesOf(matches), c.expected) << c.photo;
    }
}

TEST(ZavXMLSlideShow, FilesInAFolderPutTheIntroductionFirst)
{
    const QString dir = scratch("folder");
    // The comment fixture makes all eight files, even those with photo extensions, and in unsorted
    // order, so neither their kind nor their sorting can come from how they were made.
    for (const char* name :
        { "b.JPG", "a.jpeg", "c.png", "z.wma", ".mp3", "a.mp3", "notes.txt", ".hidden.jpg" })
        comment(dir + "/" + name);
    std::vector<IFileInfoPtr> photos;
    std::vector<IFileInfoPtr> audios;
    ZavXMLSlideShow::filesInDir(DirectoryInfo::create(dir), photos, audios);
    // The extension is matched without regard to case (b.JPG), a leading dot does not hide a
    // photo, and c.png is not picked up from a folder.
    EXPECT_EQ(namesOf(photos), QStringList({ ".hidden.jpg", "a.jpeg", "b.JPG" }));
    // The introduction is the audio file with nothing before its extension. It has to come ahead
    // of a.mp3 and z.wma, which were also found.
    EXPECT_EQ(audios.front()->Name(), ".mp3");
    EXPECT_EQ(audios.size(), 3u);
}

// A show file beside its photos names them relative to its folder with "\"; reading takes "\"
// and "/" alike, and one entry per comment.
TEST(ZavXMLSlideShow, ShowFileNamesPhotosRelativeToItsFolder)
{
    // Three positions relative to the shows folder: in it, below it and beside it. They give no
    // folder, "trip\" and "..\other\" in the document.
    const QString root = scratch("show");
    const IFileInfoPtr here = photo(root + "/shows/here.jpg");
    const IFileInfoPtr trip = photo(root + "/shows/trip/beach.jpg");
    const IFileInfoPtr sibling = photo(root + "/other/sibling.jpg");
    const IFileInfoPtr c1 = comment(root + "/shows/trip/beach.wma");
    const IFileInfoPtr c2 = comment(root + "/shows/trip/beach.1.mp3");

    ZavXMLContainer container;
    // Set before photos are added, so that their paths can be written relative to this folder.
    container.setRootDir(DirectoryInfo::create(root + "/shows"));
    ZavXMLSlideShow show(container.getSlideShow(false), &container);
    show.addImage(here, {}, nullptr, nullptr, false);
    show.addImage(trip, { c1, c2 }, nullptr, nullptr, false);
    show.addImage(sibling, {}, nullptr, nullptr, false);
    const IFileInfoPtr showFile = FileInfo::create(root + "/shows/audio-show.zav");
    container.saveToFile(showFile);

    const QString text = QString::fromUtf8(readBytes(showFile->FullName()));
    EXPECT_TRUE(text.contains("<image filename=\"here.jpg\"")) << text.toStdString();
    // Without the C++ escapes this reads dir="trip\": the folder part ends with its separator, so
    // folder and file name can simply be joined.
    EXPECT_TRUE(text.contains("dir=\"trip\\\" filename=\"beach.jpg\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("dir=\"..\\other\\\" filename=\"sibling.jpg\"")) << text.toStdString();
    const auto lint
        = testing_support::runProgram({ "xmllint", "--noout", showFile->FullName().toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    // Three photos give four entries, because the trip photo appears once for each of its two
    // comments, in the order they were passed.
    const std::vector<Entry> expected = { { here->FullName(), {} }, { trip->FullName(), c1->FullName() },
        { trip->FullName(), c2->FullName() }, { sibling->FullName(), {} } };
    QString slashes = text;
    slashes.replace(u'\\', u'/');
    // The text is read once as written and once with every backslash turned into a slash; both
    // have to lead to the same files.
    for (const QString& variant : { text, slashes }) {
        ZavXMLContainer read(variant);
        ZavXMLSlideShow readShow(read.getSlideShow(true), &read);
        std::vector<ISoundTrackPtr> sounds;
        // The container was made from a string and not from a file, so the folder for resolving
        // relative names is passed in.
        readShow.getSounds(
            sounds, std::make_shared<SoundStore>(), DirectoryInfo::create(root + "/shows"), false);
        const std::vector<Entry> entries = entriesOf(sounds);
        // Stops the test on a wrong count, since the loop and the attachment check below index
        // into the list.
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[i].photo, expected[i].photo) << i;
            EXPECT_EQ(entries[i].comment, expected[i].comment) << i;
        }
        // Every entry owns its attachment, also the two that show the same photo.
        EXPECT_NE(sounds[1]->getAttachment(), sounds[2]->getAttachment());
    }
}

// A sound's list of photos goes whole: the sound speaks over its first photo, each further photo
// is a slide of its own, so the show holds every photo the sound had.
TEST(ZavXMLSlideShow, EveryPhotoOfASoundBecomesASlide)
{
    const QString root = scratch("sound-list");
    const IFileInfoPtr talk = comment(root + "/talk.wma");
    auto sound = SoundTrack::create(TGlob(), talk, nullptr, true);
    auto attachment = std::make_unique<SoundImageAttachment>();
    for (const char* name : { "/a.jpg", "/b.jpg", "/c.jpg" })
        attachment->addImage(photo(root + name));
    sound->setAttachment(std::move(attachment));
    // This sound has a comment but no photo to show it with.
    auto bare = SoundTrack::create(TGlob(), comment(root + "/bare.wma"), nullptr, true);

    ZavXMLContainer container;
    container.setRootDir(DirectoryInfo::create(root));
    ZavXMLSlideShow show(container.getSlideShow(false), &container);
    show.addFromSoundList({ sound, bare }, nullptr, false);
    const IFileInfoPtr showFile = FileInfo::create(root + "/list.zav");
    container.saveToFile(showFile);

    ZavXMLContainer read(QString::fromUtf8(readBytes(showFile->FullName())));
    ZavXMLSlideShow readShow(read.getSlideShow(true), &read);
    std::vector<ISoundTrackPtr> sounds;
    readShow.getSounds(sounds, std::make_shared<SoundStore>(), DirectoryInfo::create(root), false);
    const std::vector<Entry> entries = entriesOf(sounds);
    // One slide each for a.jpg, b.jpg and c.jpg. The sound without a photo adds none, and only the
    // first slide carries the talk, so it is not repeated on the others.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].photo, root + "/a.jpg");
    EXPECT_EQ(entries[0].comment, talk->FullName());
    EXPECT_EQ(entries[1].photo, root + "/b.jpg");
    EXPECT_TRUE(entries[1].comment.isEmpty());
    EXPECT_EQ(entries[2].photo, root + "/c.jpg");
    EXPECT_TRUE(entries[2].comment.isEmpty());
}

// 4000 x 3000 into 800 x 800: 800 x 600 with the white watermark near its bottom and a 160 x 120
// thumbnail; a photo inside the box keeps its size.
TEST(ZavXMLSlideShow, PhotosIntoAnArchiveAreFittedWatermarkedAndThumbnailed)
{
    const QString dir = scratch("shrink");
    const IFileInfoPtr big = photo(dir + "/big.jpg", 4000, 3000);
    const IFileInfoPtr small = photo(dir + "/small.png", 600, 400);
    const QString target = dir + "/out/show.zav";
    auto saver = std::make_unique<ZavZipArchiveSaver>(FileInfo::create(target));
    // The saver is configured before it is moved into the archive, because afterwards this pointer
    // is empty.
    saver->setIncludeThumbnails(true);
    ProgressReceiver progress;
    saver->setProgressMonitor(&progress);
    auto archive = ZavArchive::createNew(std::move(saver));
    ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
    // The photo is 5 times too wide (4000 / 800) but only 3.75 times too high (3000 / 800). The
    // larger factor decides, which gives 800 x 600 and keeps the proportions.
    show.setTargetWidth(800);
    show.setTargetHeight(800);
    show.addFromFiles({ big, small }, {}, nullptr, archive.get(), nullptr, false);
    archive->Container().save(*archive);
    archive->close();

    EXPECT_EQ(unzipTest(target).exitCode, 0) << unzipTest(target).out;
    ZipReader zip(target);
    // Each thumbnail directly follows its photo, and the document comes last because the container
    // is saved after the photos were added.
    EXPECT_EQ(zip.entryNames(),
        QStringList({ "big.jpg", "big.jpg.thumb.jpg", "small.png", "small.png.thumb.jpg", "Tellora.xml" }));
    const QImage shrunk = QImage::fromData(zip.read("big.jpg", 1 << 24), "JPEG");
    ASSERT_EQ(shrunk.size(), QSize(800, 600));
    // For a person to look at the watermark.
    testing_support::saveScreenshot(shrunk, QStringLiteral("photos_watermarked_photo"));
    // Looks at the bottom 22 rows near the left edge, where more than 30 bright pixels must be
    // found. A threshold on brightness is used since JPEG compression and smoothed letters leave
    // few pure white pixels.
    int white = 0;
    for (int y = 578; y < 600; ++y)
        for (int x = 10; x < 200; ++x)
            white += qGray(shrunk.pixel(x, y)) > 200;
    EXPECT_GT(white, 30) << "the watermark's white letters";
    // The counter-check: the same columns higher up hold no bright pixel, so the ones counted
    // below come from the watermark and not from the photo. Rows 560 to 577 count for neither
    // band.
    int whiteAbove = 0;
    for (int y = 300; y < 560; ++y)
        for (int x = 10; x < 200; ++x)
            whiteAbove += qGray(shrunk.pixel(x, y)) > 200;
    EXPECT_EQ(whiteAbove, 0);
    EXPECT_EQ(QImage::fromData(zip.read("big.jpg.thumb.jpg", 1 << 24), "JPEG").size(), QSize(160, 120));
    EXPECT_EQ(QImage::fromData(zip.read("small.png", 1 << 24), "JPEG").size(), QSize(600, 400))
        << "stored as JPEG under its own name, never enlarged";
    const QString document = QString::fromUtf8(zip.read("Tellora.xml", 1 << 20));
    EXPECT_FALSE(document.contains("thumb")) << "no element names a thumbnail";

    // Handles events still queued for this thread, so that progress reported through the event
    // loop has arrived before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.received, (std::vector<std::pair<int, int>> { { 0, 1 }, { 0, 1 } }));
}

TEST(ZavXMLSlideShow, UnreadablePhotoOnTheMainThreadIsReportedAndPassedOver)
{
    const QString dir = scratch("broken");
    // Plain text under a .jpg name: the file exists and its name fits, so the failure comes only
    // when the picture is decoded.
    const IFileInfoPtr broken = comment(dir + "/broken.jpg", "not a picture");
    const IFileInfoPtr good = photo(dir + "/good.jpg", 900, 900);
    std::vector<QString> reports;
    // The listener refers to a local vector, so it has to be taken off again before the test
    // returns.
    ErrorHandler::instance().setErrorListener(
        [&reports](const QString& msg, int) { reports.push_back(msg); });
    const QString target = dir + "/show.zav";
    auto archive = ZavArchive::createNew(std::make_unique<ZavZipArchiveSaver>(FileInfo::create(target)));
    ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
    show.setTargetWidth(800);
    show.setTargetHeight(800);
    // The broken photo comes first, so the good one gets into the archive only if work goes on
    // after the failure.
    show.addFromFiles({ broken, good }, {}, nullptr, archive.get(), nullptr, false);
    archive->Container().save(*archive);
    archive->close();
    // On a worker thread the failure ends the work, naming the photo.
    QString workerError;
    // The thread uses this function's locals by reference. That holds because it is joined before
    // workerError is read and before any of them goes away.
    std::thread worker([&] {
        auto other
            = ZavArchive::createNew(std::make_unique<ZavZipArchiveSaver>(FileInfo::create(dir + "/w.zav")));
        ZavXMLSlideShow workerShow(other->Container().getSlideShow(false), &other->Container());
        workerShow.setTargetWidth(800);
        workerShow.setTargetHeight(800);
        // An exception that leaves a thread's function ends the whole program, so the message is
        // carried out in a string instead.
        try {
            workerShow.addFromFiles({ good, broken }, {}, nullptr, other.get(), nullptr, false);
        } catch (const Exception& e) {
            workerError = e.message();
        }
    });
    worker.join();
    // The worker's message has the bare file name, whereas the report on the main thread starts
    // with the full path.
    EXPECT_EQ(workerError, "Error processing image: broken.jpg");
    ErrorHandler::instance().setErrorListener({});

    // The listener was still set while the worker ran, so a count of one also shows that the
    // worker's failure was thrown and not reported here as well.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith("Error processing image: " + broken->FullName()))
        << reports[0].toStdString();
    ZipReader zip(target);
    // The broken photo leaves no zip entry, but its slide stays in the document with an empty file
    // name.
    EXPECT_EQ(zip.entryNames(), QStringList({ "good.jpg", "Tellora.xml" }));
    EXPECT_TRUE(QString::fromUtf8(zip.read("Tellora.xml", 1 << 20)).contains("<image filename=\"\""));
}

// A show document saved over an older one on a disk that fills up part-way: the save is reported
// and the older document stays as it was, instead of being replaced by a cut-off one.
TEST(ZavXMLContainer, ASaveCutOffByAFullDiskKeepsTheOldDocument)
{
    const QString path = scratch("xml") + "/show.zav";
    ZavXMLContainer old;
    old.getSlideShow(false);
    old.saveToFile(FileInfo::create(path));
    const QByteArray before = readBytes(path);

    // The 3000 letters make this document far longer than the old one, so it cannot fit under the
    // limit set below.
    ZavXMLContainer bigger(
        QStringLiteral("<zav-archive><note>%1</note></zav-archive>").arg(QString(3000, 'n')));
    {
        // A file size limit stands in for the full disk. Ten bytes more than the old document let
        // the write begin and then fail part-way. The inner block ends the limit before the file
        // is read back.
        testing_support::FileSizeLimit limit(before.size() + 10);
        EXPECT_THROW(bigger.saveToFile(FileInfo::create(path)), EInOutError);
    }
    EXPECT_EQ(readBytes(path), before);
}
