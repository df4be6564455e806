#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "photos/FlashExport.h"
#include "photos/FlashWorker.h"
#include "photos/FotoPlayList2.h"
#include "photos/tests/WorkerFixtures.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"

#include <QCoreApplication>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::processEventsUntil;

namespace {

// A show of two photos with spoken comments beside them, exported through the save dialog the
// test answers; the movie viewer's starts are recorded.
class FlashExportTest : public RealRecorderTest {
protected:
    void SetUp() override
    {
        RealRecorderTest::SetUp();
        FlashWorker::setLauncher([this](const QString& file, int, int) {
            launches << file;
            return true;
        });
        installFlashExport();
    }
    void TearDown() override
    {
        FotoPlayList2::setFlashStarter({});
        FlashWorker::setLauncher({});
        FlashWorker::setAttemptHook({});
        RealRecorderTest::TearDown();
    }

    std::shared_ptr<FotoPlayList2> show()
    {
        std::vector<IFileInfoPtr> photos;
        for (const char* name : { "beach", "harbour" }) {
            pcmComment(QString(name) + ".wav", 1.5);
            photos.push_back(photo(dir + "/" + name + ".jpg", 640, 480));
        }
        auto made = FotoPlayList2::create(FileInfo::create(dir + "/none.zav"), true);
        made->addSoundsAndImagesFromFolder(photos);
        return made;
    }

    QStringList launches;
};

// The export asks where to write, builds the movie on the worker and opens it once written.
TEST_F(FlashExportTest, ExportWritesAMovieTheReaderAccepts)
{
    auto playlist = show();
    const QString target = dir + "/show.swf";
    dialogs->saveAnswers.push_back(target);
    playlist->exportToFlash(320, 240, true);
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(dialogs->savesAsked[0].title, "Export Dialog");
    EXPECT_TRUE(dialogs->savesAsked[0].initialName.endsWith("/slideshow.swf"));
    EXPECT_EQ(dialogs->savesAsked[0].defaultExtension, ".swf");
    EXPECT_TRUE(dialogs->savesAsked[0].overwritePrompt);
    ASSERT_TRUE(processEventsUntil([&] { return !launches.isEmpty() || !reports.isEmpty(); }, 60000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(launches, QStringList { target });
    const QByteArray movie = readBytes(target);
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(movie.data()), std::size_t(movie.size())));
    ASSERT_TRUE(read.movie) << read.error;
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    EXPECT_EQ(read.movie->frameRate, 20.0);
    // Two slides of 1.5 s comments, 30 frames of sound and 16 of rest each, then the frame of
    // the replay panel and the closing stop.
    EXPECT_EQ(read.movie->frames.size(), 94u);
}

// What ends an export without a movie, each reported once in the export's own words (the
// worker's failure too), and nothing opened.
TEST_F(FlashExportTest, FailedExportsAreReported)
{
    const QString unable = "Unable to export the file. \r\n\r\nError Message: ";
    struct Case {
        const char* name;
        const char* answer; // empty: the dialog is cancelled
        bool installed;
        bool workerFails;
        QString report; // empty: none
    };
    const Case cases[] = {
        { "cancelled", "", true, false, "" },
        { "extension", "/show.mp4", true, false, "Invalid file extension" },
        { "worker fails", "/failing.swf", true, true, unable + "disk is full" },
        { "no builder", "/nobuilder.swf", false, false,
            unable + "Flash movies cannot be made by this program" },
    };
    auto playlist = show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        launches.clear();
        if (!c.installed)
            FotoPlayList2::setFlashStarter({});
        if (c.workerFails)
            FlashWorker::setAttemptHook([](int) { throw Exception(QStringLiteral("disk is full")); });
        const QString target = *c.answer ? dir + c.answer : QString();
        dialogs->saveAnswers.push_back(target);
        playlist->exportToFlash(320, 240, true);
        if (!c.report.isEmpty()) {
            ASSERT_TRUE(processEventsUntil([&] { return !reports.isEmpty(); }, 60000));
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(reports, c.report.isEmpty() ? QStringList() : QStringList { c.report });
        EXPECT_TRUE(launches.isEmpty());
        if (!target.isEmpty()) {
            EXPECT_FALSE(QFile::exists(target) && QFileInfo(target).size() > 0);
        }
        FlashWorker::setAttemptHook({});
        installFlashExport();
    }
}

} // namespace
