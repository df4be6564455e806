/*
 * Runs the photo worker end to end on generated photos and sounds, then inspects what it leaves on
 * disk: zip listings, image sizes, hashes, ffprobe output and a parsed SWF. A test configures a
 * worker and hands it to runToEnd, which starts it, turns the event loop until the object is gone
 * and returns the error text copied by the terminate callback. With no upload folder the result is
 * the archive; with one it is loose files, and the Flash run goes through both. The preview test
 * instead calls worker methods directly, without starting a run.
 */
#include "photos/FotoWorker.h"
#include "photos/tests/WorkerFixtures.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/SharedCodeVariant.h"
#include "common/ZipReader.h"
#include "platform/swf/SwfReader.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/ReadOnlyFolder.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>

using namespace tellora;

namespace {

// An empty error is also the initial value, so it does not prove that the run finished; ended is
// set only by the terminate callback.
struct Outcome {
    bool ended = false;
    QString error;
};

// Starts the worker and turns the event loop until it has freed itself (two minutes at most).
Outcome runToEnd(FotoWorker* worker, QObject* window)
{
    Outcome outcome;
    // QPointer turns null when the QObject is destroyed, which lets the loop notice the deletion
    // without touching the raw pointer.
    QPointer<FotoWorker> alive(worker);
    // The message is copied here, while the worker still exists; once the loop below has finished
    // there is no object left to ask.
    worker->setOnTerminate(window, [&outcome, worker] {
        outcome.ended = true;
        outcome.error = worker->ErrorMessage();
    });
    worker->start();
    testing_support::processEventsUntil(
        [&] {
            // Qt holds back deleteLater() requests while events are pumped by hand, so they are
            // delivered explicitly; otherwise alive could stay set until the timeout.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        },
        120000);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must return an Outcome.
    EXPECT_TRUE(alive.isNull()) << "the worker did not free itself";
    return outcome;
}

QStringList unzipList(const QString& zip)
{
    // -Z1 prints bare entry names, one per line. They are sorted below, so callers compare
    // contents and not the order in which entries were stored.
    const auto out = testing_support::runProgram({ "unzip", "-Z1", zip.toStdString() });
    EXPECT_EQ(out.exitCode, 0) << out.err;
    QStringList names = QString::fromStdString(out.out).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class FotoWorkerTest : public RealRecorderTest {
protected:
    // Two sounds, each with a photo of 1600 x 1200 attached; their files are the comments.
    std::vector<ISoundTrackPtr> twoSounds()
    {
        std::vector<ISoundTrackPtr> sounds;
        // Both names contain a space. It stays as it is in the mail archive but becomes a plus
        // sign in the upload folder: "Beach Day.jpg" turns into "Beach+Day.jpg".
        for (const char* name : { "Beach Day", "Old Town" }) {
            const IFileInfoPtr wav = pcmComment(QString(name) + ".wav", 1.0);
            auto attachment = std::make_unique<SoundImageAttachment>();
            attachment->addImage(photo(dir + "/" + name + ".jpg", 1600, 1200));
            ISoundTrackPtr sound = SoundTrackFactory::byName("DirectorySoundTrackFactory")
                                       ->newSoundTrack(TGlob {}, wav, nullptr);
            // The photo has to be added before this move, since attachment is null afterwards.
            sound->setAttachment(std::move(attachment));
            sounds.push_back(sound);
        }
        return sounds;
    }
    // Returns a raw pointer that the caller passes to runToEnd and must not delete, as the worker
    // frees itself after its run. A null uploadDir selects the mail archive as the result.
    // Building the worker also writes the photos and sounds into dir.
    FotoWorker* makeWorker(
        QObject* window, const QString& archive, const IDirectoryInfoPtr& uploadDir, bool resize = true)
    {
        auto* worker = new FotoWorker({}, {}, nullptr, window);
        worker->setSounds(twoSounds());
        worker->setTempShrinkImagesArchive(FileInfo::create(archive));
        worker->setTempDir(uploadDir);
        TImageProps props;
        props.resize = resize;
        worker->setImageProps(props);
        return worker;
    }
};

TEST_F(FotoWorkerTest, TheMailArchiveHoldsTheDocumentShrunkPhotosAndMp3Comments)
{
    // The format is kept in AppProps and not in the worker, so it has to be set before the run
    // that encodes the comments.
    AppProps::setPreferredAudioFormat("foto", tafMp3);
    ProgressReceiver window;
    const QString zav = dir + "/mail.zav";
    const Outcome outcome = runToEnd(makeWorker(&window, zav, nullptr), &window);
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(unzipList(zav),
        QStringList({ "Beach Day.jpg", "Beach Day.mp3", "Old Town.jpg", "Old Town.mp3", "Tellora.xml" }))
        << "no thumbnails in a mail";
    EXPECT_FALSE(window.received.empty());
    ZipReader zip(zav);
    const QImage shrunk = QImage::fromData(zip.read("Beach Day.jpg", 1 << 26));
    // 1600 x 1200 is halved on both sides, which keeps the 4:3 shape.
    EXPECT_EQ(shrunk.size(), QSize(800, 600));
    // ffprobe reads from a path, so the zip entry is first written out as a file.
    const QString mp3 = dir + "/probe.mp3";
    writeBytes(mp3, zip.read("Old Town.mp3", 1 << 26));
    const auto probe = testing_support::ffprobe(mp3.toStdString());
    // Fatal, because the next line dereferences both the probe and its audio stream.
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "mp3");
}

TEST_F(FotoWorkerTest, TheUploadFolderHasWebSafeNamesAndAThumbnailPerPhoto)
{
    AppProps::setPreferredAudioFormat("foto", tafWma);
    ProgressReceiver window;
    const QString upload = dir + "/upload";
    QDir().mkpath(upload);
    const Outcome outcome
        = runToEnd(makeWorker(&window, dir + "/up.zav", DirectoryInfo::create(upload)), &window);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    const QStringList files = QDir(upload).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains("Tellora.xml")) << files.join(',').toStdString();
    for (const char* name : { "Beach+Day.jpg", "Old+Town.jpg" }) {
        EXPECT_TRUE(files.contains(name)) << name;
        const QSize thumb = QImageReader(upload + "/" + name + ".thumb.jpg").size();
        // A missing or unreadable thumbnail gives the size -1 x -1, which would pass both upper
        // bounds; isValid() rules that out.
        EXPECT_TRUE(thumb.isValid() && thumb.width() <= 160 && thumb.height() <= 160) << name;
    }
    // The filter looks at the whole folder, so a thumbnail made for anything but the two photos
    // would fail here.
    EXPECT_EQ(files.filter(".thumb.jpg").size(), 2);
    EXPECT_FALSE(QFile::exists(dir + "/up.zav")) << "no zip for an upload";
}

TEST_F(FotoWorkerTest, WithResizingOffThePhotosAreCopiedUnchanged)
{
    ProgressReceiver window;
    const QString upload = dir + "/plain";
    QDir().mkpath(upload);
    const Outcome outcome
        = runToEnd(makeWorker(&window, dir + "/p.zav", DirectoryInfo::create(upload), false), &window);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    // The source keeps its space and the copy has the plus sign. Equal hashes mean the bytes were
    // copied and not encoded again as JPEG.
    EXPECT_EQ(sha256(readBytes(upload + "/Beach+Day.jpg")), sha256(readBytes(dir + "/Beach Day.jpg")));
    EXPECT_EQ(sha256(readBytes(upload + "/Old+Town.jpg")), sha256(readBytes(dir + "/Old Town.jpg")));
    EXPECT_TRUE(QDir(upload).entryList({ "*.thumb.jpg" }, QDir::Files).isEmpty());
}

TEST_F(FotoWorkerTest, AnUnwritableArchiveLeavesItsErrorInErrorMessage)
{
    ProgressReceiver window;
    QDir().mkpath(dir + "/locked");
    FotoWorker* worker = makeWorker(&window, dir + "/locked/x.zav", nullptr);
    // Locked only after makeWorker has written its fixtures. Being a named variable, it lives
    // until the end of the test and so spans the whole run.
    const testing_support::ReadOnlyFolder locked((dir + "/locked").toStdString());
    const Outcome outcome = runToEnd(worker, &window);
    ASSERT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.error.isEmpty());
    // The general message alone is not enough: the error must differ from it and mention the
    // archive's file name.
    EXPECT_NE(outcome.error, "Error writing archive file.") << "the underlying reason is kept";
    EXPECT_TRUE(outcome.error.contains("x.zav")) << outcome.error.toStdString();
}

TEST_F(FotoWorkerTest, PreviewsFitInto400AndAreNeverEnlarged)
{
    struct Case {
        QSize photo;
        QSize preview;
    };
    // 1200 x 800 is scaled by a third: 800 / 3 is 266.67, and the fraction is dropped to give 266.
    // 300 x 200 already fits into 400 x 400 and keeps its size.
    for (const Case& c : { Case { { 1200, 800 }, { 400, 266 } }, Case { { 300, 200 }, { 300, 200 } } }) {
        // The width is part of the folder name (preview1200, preview300), so one case cannot pass
        // on the preview.jpg of the other.
        const QString upload = dir + QString("/preview%1").arg(c.photo.width());
        QDir().mkpath(upload);
        // This worker lives on the stack and is never started; writePreviewImage does its work
        // within the call, so no event loop is needed.
        FotoWorker worker(
            { photo(upload + "-src.jpg", c.photo.width(), c.photo.height()) }, {}, nullptr, nullptr);
        worker.setTempDir(DirectoryInfo::create(upload));
        worker.writePreviewImage();
        EXPECT_EQ(QImageReader(upload + "/preview.jpg").size(), c.preview);
    }
    // A photo that cannot be read is reported and writes nothing.
    FotoWorker worker({}, {}, nullptr, nullptr);
    worker.shrinkFile(FileInfo::create(dir + "/gone.jpg"), FileInfo::create(dir + "/out.jpg"), 400, 400);
    EXPECT_FALSE(QFile::exists(dir + "/out.jpg"));
    // Fatal, so that reports[0] is not read from an empty list.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], "Error loading jpeg image" + dir + "/gone.jpg");
}

TEST_F(FotoWorkerTest, TheAviBranchMakesAMovieOfTheFirstPhotoAsLongAsTheComment)
{
    ProgressReceiver window;
    auto* worker = new FotoWorker(
        { photo(dir + "/first.jpg", 320, 240) }, { adpcmComment("said.wav", 1.5) }, nullptr, &window);
    worker->setConvertToAvi(true);
    // In a movie run the archive setting holds the path of the movie itself.
    worker->setTempShrinkImagesArchive(FileInfo::create(dir + "/movie.avi"));
    const Outcome outcome = runToEnd(worker, &window);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    const auto probe = testing_support::ffprobe((dir + "/movie.avi").toStdString());
    ASSERT_TRUE(probe && probe->stream("video") && probe->stream("audio"));
    EXPECT_EQ(probe->stream("video")->at("width"), "320");
    // The length is compared with a tolerance: 1.4 to 1.6 seconds pass for the comment of 1.5
    // seconds.
    EXPECT_NEAR(audioSeconds(dir + "/movie.avi"), 1.5, 0.1);
}

// The office add-in's photo worker makes no movies: the AVI and Flash runs end without a file.
TEST_F(FotoWorkerTest, TheAddInsWorkerMakesNoMovies)
{
    for (const bool flash : { false, true }) {
        SCOPED_TRACE(flash ? "flash" : "avi");
        ProgressReceiver window;
        auto* worker = new FotoWorker(
            { photo(dir + "/first.jpg", 320, 240) }, { adpcmComment("said.wav", 1.5) }, nullptr, &window);
        if (flash)
            worker->setConvertToFlash(true);
        else
            worker->setConvertToAvi(true);
        worker->setTempShrinkImagesArchive(FileInfo::create(dir + "/movie.out"));
        // The variant is a setting outside the worker. It is switched just for the run and put
        // back before the checks, so later tests again see the main program.
        setSharedCodeVariant(SharedCodeVariant::AddIn);
        const Outcome outcome = runToEnd(worker, &window);
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/movie.out"));
    }
}

// The social-network movie with a start photo for a first sound that has none: the archive
// holding the movie is unpacked into the upload folder beside a preview of the start photo
// (1200 x 800 into 400 x 400); the stage fits that photo into 300 x 300 and it is the first slide.
TEST_F(FotoWorkerTest, TheFlashBranchUnpacksTheMovieWithAPreviewIntoTheUploadFolder)
{
    ProgressReceiver window;
    // Neither folder level is created here, unlike in the other upload tests; the run has to make
    // both.
    const QString upload = dir + "/social/upload";
    auto* worker = makeWorker(&window, dir + "/movie.zav", DirectoryInfo::create(upload));
    std::vector<ISoundTrackPtr> sounds = twoSounds();
    // Without its attachment the first sound has no photo, which is the gap the start image fills.
    // The second sound keeps its own.
    sounds[0]->setAttachment(nullptr);
    worker->setSounds(sounds);
    TImageProps props;
    props.width = 300;
    props.height = 300;
    worker->setImageProps(props);
    worker->setStartImage(photo(dir + "/start.jpg", 1200, 800));
    worker->setConvertToFlash(true);
    worker->setFlashPreviewImage(true);
    const Outcome outcome = runToEnd(worker, &window);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_FALSE(window.received.empty());
    const QStringList files = QDir(upload).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains("Tellora.xml")) << files.join(',').toStdString();
    EXPECT_TRUE(files.contains("preview.jpg")) << files.join(',').toStdString();
    EXPECT_EQ(QImageReader(upload + "/preview.jpg").size(), QSize(400, 266));
    const QStringList movies = files.filter(QRegularExpression("\\.swf$"));
    // Fatal, because movies[0] is read below.
    ASSERT_EQ(movies.size(), 1) << files.join(',').toStdString();
    // The document, the preview and the movie are everything: no loose photos, thumbnails or sound
    // files.
    EXPECT_EQ(files.size(), 3) << files.join(',').toStdString();
    const QByteArray movie = readBytes(upload + "/" + movies[0]);
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(movie.data()), std::size_t(movie.size())));
    ASSERT_TRUE(read.movie) << read.error;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    // Stage in twips: the 3:2 start photo fitted into 300 x 300.
    EXPECT_EQ(read.movie->stage.xMax - read.movie->stage.xMin, 300 * 20);
    // A twip is a twentieth of a pixel. 1200 x 800 scaled by a quarter is 300 x 200, so the stage
    // is 6000 x 4000 twips and not the full 6000 x 6000 box.
    EXPECT_EQ(read.movie->stage.yMax - read.movie->stage.yMin, 200 * 20);
    // The first slide (after the stop and play buttons) is the start photo at the stage size.
    std::vector<QSize> bitmaps;
    // Collects the JPEG bitmaps of all frames in the order they are defined, so an index below
    // stands for a position in the movie.
    for (const auto& frame : read.movie->frames)
        for (const auto& e : frame.events)
            if (e.kind == platform::swf::SwfEvent::Define)
                if (const auto* bitmap = std::get_if<platform::swf::SwfBitmap>(e.character.get()))
                    bitmaps.push_back(QImage::fromData(bitmap->jpeg, "JPG").size());
    // Two buttons and one slide for each of the two sounds make four; the start photo therefore
    // sits at index 2.
    ASSERT_GE(bitmaps.size(), 4u);
    EXPECT_EQ(bitmaps[2], QSize(300, 200));
}

// An upload folder that cannot be made: the movie is kept in its archive and the run ends with
// the unpacking error.
TEST_F(FotoWorkerTest, AFailedUnpackingOfTheMovieKeepsTheArchive)
{
    ProgressReceiver window;
    // A plain file takes the place of a parent folder, so creating blocker/upload fails whatever
    // the user's permissions are.
    writeBytes(dir + "/blocker", "a file where the folder should go");
    auto* worker = makeWorker(&window, dir + "/kept.zav", DirectoryInfo::create(dir + "/blocker/upload"));
    worker->setConvertToFlash(true);
    worker->setFlashPreviewImage(true);
    const Outcome outcome = runToEnd(worker, &window);
    EXPECT_EQ(outcome.error, "Error compressing files (23)");
    // Exit code 0 from unzip's test means the archive left behind is complete and readable, not
    // merely present.
    EXPECT_EQ(unzipTest(dir + "/kept.zav").exitCode, 0);
    EXPECT_TRUE(unzipList(dir + "/kept.zav").contains("Tellora.xml"));
}
