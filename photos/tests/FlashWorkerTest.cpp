/*
 * Runs real FlashWorker builds over generated photos and checks the movie, error text, viewer
 * start and progress window each one leaves. Tests steer a build through two static hooks: the
 * launcher, which records viewer starts instead of opening anything, and the attempt hook, which
 * can count, fail or hold an attempt. A worker gets its sounds and options first, then starts, and
 * the test thread pumps events until the terminate handler fires. Because the hooks are static and
 * capture fixture members or test locals, a build has to end before its test returns, and TearDown
 * resets both.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/FlashWorker.h"
#include "photos/tests/PhotoFixtures.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/EventLoopWait.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest/QTest>
#include <new>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::processEventsUntil;

namespace {

struct Launch {
    QString file;
    int width, height;
};

// Photo-only sounds (no comment files), so the worker's own behaviour shows without conversions.
class FlashWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, so no build runs without the recorder
        // registered; TearDown still runs.
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        dir = scratch("flashworker");
        // Returning true reports a successful start to the worker. The lambda captures the
        // fixture, so it must not stay installed after the fixture is destroyed.
        FlashWorker::setLauncher([this](const QString& file, int w, int h) {
            launches.push_back({ file, w, h });
            return true;
        });
    }
    void TearDown() override
    {
        FlashWorker::setLauncher({});
        FlashWorker::setAttemptHook({});
        // Delivers events still queued while the sound manager, the factories and the dialogs
        // exist; freeing those first would let late handlers run without them.
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        UserDialogs::setInstance(nullptr);
    }

    // Builds one sound per entry, with that many 1600x1200 photos attached. The counter n runs on
    // across sounds, so { 1, 2 } yields p0.jpg for the first and p1.jpg and p2.jpg for the second,
    // and no photo overwrites another within a call.
    ISoundTrackListPtr sounds(const std::vector<int>& photosPerSound)
    {
        auto list = std::make_shared<SoundTrackList>();
        int n = 0;
        for (int count : photosPerSound) {
            auto s = SoundTrack::create(TGlob(), nullptr, nullptr, false);
            auto attachment = std::make_unique<SoundImageAttachment>();
            for (int i = 0; i < count; ++i)
                attachment->addImage(photo(dir + QStringLiteral("/p%1.jpg").arg(n++), 1600, 1200));
            s->setAttachment(std::move(attachment));
            list->Add(s);
        }
        return list;
    }

    // Starts the worker and waits for its terminate handler; answers the error it ended with.
    struct Outcome {
        bool ended = false;
        QString error;
        QPoint dimensions;
        bool succeeded = false;
        // A QPointer turns null when the window is destroyed, which is how the tests see that it
        // was closed for good.
        QPointer<TFoDownloadProgress> window;
    };
    Outcome run(FlashWorker* worker)
    {
        // Shared with the handler, so the result stays valid even if the wait below times out and
        // the handler fires after this method has returned.
        auto outcome = std::make_shared<Outcome>();
        outcome->window = worker->ProgressWindow();
        // Everything is copied out of the worker inside the handler, since the worker may not
        // outlive it; after start() this method no longer touches the pointer.
        worker->setOnTerminate(worker, [outcome, worker] {
            outcome->ended = true;
            outcome->error = worker->ErrorMessage();
            outcome->dimensions = worker->Dimensions();
            outcome->succeeded = worker->Succeeded();
        });
        worker->start();
        EXPECT_TRUE(processEventsUntil([&] { return outcome->ended; }, 60000));
        // Deferred deletes are not reliably handled by plain event processing outside a running
        // event loop, so they are sent explicitly; otherwise the window pointer could still be set
        // when the caller checks it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return *outcome;
    }

    QString dir;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<Launch> launches;
};

TEST_F(FlashWorkerTest, ProgressEndCountsSoundsAndPhotos)
{
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(dir + "/steps.swf"));
    EXPECT_EQ(worker->ProgressSteps(), 3);
    worker->setSounds(sounds({ 1, 2 }));
    // Two sounds, three photos and one further step make 6; a null list leaves just that one step.
    EXPECT_EQ(worker->ProgressSteps(), 6);
    worker->setSounds(nullptr);
    EXPECT_EQ(worker->ProgressSteps(), 1);
    // This worker is never started, so the test deletes it itself; the started ones are not
    // deleted by their tests.
    delete worker;
}

// Out of memory twice, then a build that succeeds: one movie, one viewer start with the stage
// fitted to the 4:3 photo; the progress window is gone.
TEST_F(FlashWorkerTest, RetriesAfterOutOfMemory)
{
    // Atomic because the hook runs on the worker's thread while the test thread reads the value.
    std::atomic<int> attempts { 0 };
    FlashWorker::setAttemptHook([&](int attempt) {
        // Attempts are numbered from 1: 1 and 2 throw, 3 goes through, so the last number stored
        // is 3.
        attempts = attempt;
        if (attempt <= 2)
            throw std::bad_alloc();
    });
    const QString target = dir + "/retry.swf";
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(target));
    worker->setSounds(sounds({ 1, 2 }));
    worker->setOpenOnFinish(true);
    const Outcome outcome = run(worker);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(attempts, 3);
    // Fitting 1600x1200 into 800x800 takes the smaller scale, 800/1600 = 0.5, which gives 800x600.
    EXPECT_EQ(outcome.dimensions, QPoint(800, 600));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].file, target);
    EXPECT_EQ(QPoint(launches[0].width, launches[0].height), QPoint(800, 600));
    EXPECT_TRUE(outcome.window.isNull());
    const QByteArray movie = readBytes(target);
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(movie.data()), std::size_t(movie.size())));
    EXPECT_TRUE(read.movie && read.problems.empty()) << read.error;
}

// Failures end the build without a viewer start: a wrong extension at once, memory after the
// fourth attempt; Cancel leaves no movie.
TEST_F(FlashWorkerTest, FailedOrCancelledBuildOpensNothing)
{
    struct Case {
        const char* name;
        const char* target;
        bool outOfMemory;
        bool cancel;
        // The last attempt number the hook saw. It is 1 even for the wrong extension and for
        // Cancel, so the hook is reached before either ends the build.
        int attempts;
        QString error; // a prefix
        bool existed; // the target was there before
    };
    const Case cases[] = {
        { "extension", "/movie.mp4", false, false, 1, "Invalid file extension ", false },
        { "memory", "/memory.swf", true, false, 4, "Out of memory", false },
        { "cancel", "/cancel.swf", false, true, 1, "", false },
        // nothing was written yet: the file chosen to be replaced stays as it was
        { "cancel before writing", "/kept.zav", false, true, 1, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launches.clear();
        std::atomic<int> attempts { 0 };
        FlashWorker::setAttemptHook([&](int attempt) {
            attempts = attempt;
            if (c.outOfMemory)
                throw std::bad_alloc();
        });
        const QString target = dir + c.target;
        if (c.existed)
            writeBytes(target, "an older show");
        auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(target));
        worker->setSounds(sounds({ 1 }));
        worker->setOpenOnFinish(true);
        // Clicked before the worker starts, so the build begins already cancelled and the result
        // does not depend on timing.
        if (c.cancel)
            QTest::mouseClick(worker->ProgressWindow()->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        const Outcome outcome = run(worker);
        // A cancelled build ends without an error.
        EXPECT_TRUE(c.error.isEmpty() ? outcome.error.isEmpty() : outcome.error.startsWith(c.error))
            << outcome.error.toStdString();
        if (c.error.startsWith("Invalid")) {
            EXPECT_EQ(outcome.error, c.error + target);
        }
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_TRUE(launches.empty());
        if (c.existed) {
            EXPECT_EQ(readBytes(target), "an older show");
        } else {
            // A missing target and an empty one both pass; only a file with content counts as a
            // leftover movie.
            EXPECT_FALSE(QFile::exists(target) && QFileInfo(target).size() > 0);
        }
        EXPECT_TRUE(outcome.window.isNull());
    }
}

// What opens when the movie is written: a movie target itself, for an archive target the
// movie written beside it (the archive holds the same bytes); with OpenOnFinish off nothing
// opens and the progress window closes all the same.
TEST_F(FlashWorkerTest, OpensTheMovieItWroteWhenAsked)
{
    struct Case {
        const char* target;
        bool open;
    };
    const Case cases[] = { { "/open.swf", true }, { "/open.zav", true }, { "/closed.swf", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        launches.clear();
        const QString target = dir + c.target;
        auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(target));
        worker->setSounds(sounds({ 1 }));
        worker->setOpenOnFinish(c.open);
        const Outcome outcome = run(worker);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_TRUE(outcome.window.isNull());
        EXPECT_GT(QFileInfo(target).size(), 0);
        if (!c.open) {
            EXPECT_TRUE(launches.empty());
            continue;
        }
        // Must be fatal, because the lines below index launches[0].
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(QPoint(launches[0].width, launches[0].height), QPoint(800, 600));
        if (target.endsWith(".swf")) {
            EXPECT_EQ(launches[0].file, target);
            continue;
        }
        const QString movie = launches[0].file;
        EXPECT_TRUE(movie.endsWith(".swf")) << movie.toStdString();
        // For an archive target the viewer gets a movie in the working directory, and the archive
        // entry is looked up under that movie's file name.
        EXPECT_EQ(QFileInfo(movie).path(), SystemInfo::getWorkingDir("Tellora\\FotoMail")->FullName());
        const QByteArray written = readBytes(movie);
        // Without this check, two empty byte arrays would compare equal below.
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(ZipReader(target).read(QFileInfo(movie).fileName(), 1 << 24), written);
    }
}

// The progress window while a build waits in its first attempt.
TEST_F(FlashWorkerTest, ProgressWindowMidBuild)
{
    // Both start at zero: the hook signals entered, then blocks on release until the test has
    // inspected the window. The run() helper cannot be used here, as it returns only after the
    // build ends.
    QSemaphore entered, release;
    FlashWorker::setAttemptHook([&](int) {
        entered.release();
        release.acquire();
    });
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, FileInfo::create(dir + "/shown.swf"));
    worker->setSounds(sounds({ 2, 1 }));
    QPointer<TFoDownloadProgress> window = worker->ProgressWindow();
    bool ended = false;
    worker->setOnTerminate(worker, [&] { ended = true; });
    worker->start();
    // tryAcquire does not block, so the test thread keeps handling events while the worker gets to
    // its first attempt.
    ASSERT_TRUE(processEventsUntil([&] { return entered.tryAcquire(); }));
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->findChild<QLabel*>("lblFormTitle")->text(), "Convert to Flash movie");
    // Half of the six steps done, as the maker reports them: the bar shows it.
    EXPECT_TRUE(worker->reportProgress(upDeltaImages, 3));
    auto* bar = window->findChild<QProgressBar*>("pbDownload");
    ASSERT_TRUE(bar);
    // The bar is updated through the event loop, so wait for it to move first. Comparing value to
    // maximum, 3/6 = 0.5, keeps the check independent of the bar's own range.
    EXPECT_TRUE(processEventsUntil([&] { return bar->value() > 0; }));
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.01);
    EXPECT_TRUE(
        testing_support::saveScreenshot(window->grab().toImage(), QStringLiteral("flash-worker-progress")));
    // Has to come before the wait for the end, since the worker is still blocked in the hook.
    release.release();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 60000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
