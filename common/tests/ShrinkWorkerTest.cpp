/*
 * Runs ShrinkWorker on real picture files and checks the progress it posts, the error and count it
 * leaves behind, and that it frees itself. A started worker goes through runToEnd, which turns the
 * event loop and copies the results into an Outcome inside the terminate handler, because the
 * worker is gone by the time the test looks at them. The worker's list is flat, with each source
 * followed by its target, as pairs builds it. The scratch folders hold both the inputs and the
 * outN.jpg results.
 */
#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/RecorderMessages.h"
#include "common/ShrinkWorker.h"
#include "common/WindowMessageEvent.h"
#include "common/tests/FileFixtures.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <functional>
#include <vector>

using namespace tellora;

namespace {

// The wizard window as far as the worker sees it: it takes the posted progress.
class ProgressWindow : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(WM_WORKER_PROGRESS))
            return QObject::event(e);
        // The cast relies on the type check above, which lets nothing but WM_WORKER_PROGRESS
        // through.
        const auto* message = static_cast<WindowMessageEvent*>(e);
        progress.emplace_back(static_cast<int>(message->WParam()), static_cast<int>(message->LParam()));
        return true;
    }
    std::vector<std::pair<int, int>> progress;
};

struct Outcome {
    bool handlerRan = false;
    QString error;
    // Starts at -1 so that a handler that never ran cannot be mistaken for a run that finished no
    // pair.
    int pairsDone = -1;
};

// Starts the worker and turns the event loop until it has deleted itself (10 s at most).
// beforeStart runs once the handler is set.
void runToEnd(
    ShrinkWorker* worker, QObject* context, Outcome& outcome, const std::function<void()>& beforeStart = {})
{
    // Turns null when the worker is destroyed, so the loop below can watch for the end without
    // touching freed memory.
    QPointer<ShrinkWorker> alive(worker);
    worker->setOnTerminate(context, [&outcome, worker] {
        outcome.handlerRan = true;
        outcome.error = worker->ErrorMessage();
        outcome.pairsDone = worker->PairsDone();
    });
    if (beforeStart)
        beforeStart();
    worker->start();
    testing_support::processEventsUntil(
        [&] {
            // processEvents leaves deferred deletes in the queue when no outer loop is running, so
            // they are sent by hand. Without this a deleteLater would never take effect and the
            // wait would run into its limit.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        },
        10000);
    // A failed assertion leaves only this function; the calling test goes on to its own checks.
    ASSERT_TRUE(alive.isNull()) << "the worker did not free itself";
}

// Targets are numbered by the position of their source: a.png and b.jpg become a.png, out0.jpg,
// b.jpg, out1.jpg.
QList<IFileInfoPtr> pairs(const QString& dir, const QStringList& sources)
{
    QList<IFileInfoPtr> files;
    for (int i = 0; i < sources.size(); ++i) {
        files << FileInfo::create(dir + "/" + sources[i]);
        files << FileInfo::create(dir + QString("/out%1.jpg").arg(i));
    }
    return files;
}

} // namespace

TEST(ShrinkWorker, ShrinksEveryPairAndReportsEachPicture)
{
    const QString dir = scratchDir("worker");
    for (const char* name : { "a.png", "b.jpg", "c.png" })
        ASSERT_TRUE(QImage(1600, 1200, QImage::Format_RGB32).save(dir + "/" + name));
    ProgressWindow window;
    auto* worker = new ShrinkWorker(pairs(dir, { "a.png", "b.jpg", "c.png" }), QSize(400, 400), 70);
    worker->setProgressMonitor(&window);
    Outcome outcome;
    runToEnd(worker, &window, outcome);
    EXPECT_TRUE(outcome.handlerRan);
    EXPECT_EQ(outcome.error, QString());
    EXPECT_EQ(outcome.pairsDone, 3);
    // Each finished picture posts the same step (0, 1), not a running total.
    EXPECT_EQ(window.progress, (std::vector<std::pair<int, int>> { { 0, 1 }, { 0, 1 }, { 0, 1 } }));
    // The box limits both sides and the shape is kept: 1600x1200 into 400x400 scales by a quarter
    // to 400x300.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QImage(dir + QString("/out%1.jpg").arg(i)).size(), QSize(400, 300));
}

TEST(ShrinkWorker, ABrokenPictureEndsTheRunWithItsErrorAndTheCountDone)
{
    const QString dir = scratchDir("broken");
    ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB32).save(dir + "/a.png"));
    // The text file fails to load in second place, so one pair is complete before the error and
    // one is still waiting after it.
    writeFile(dir + "/b.jpg", "not a picture");
    ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB32).save(dir + "/c.png"));
    ProgressWindow window;
    auto* worker = new ShrinkWorker(pairs(dir, { "a.png", "b.jpg", "c.png" }), QSize(800, 800), 85);
    worker->setProgressMonitor(&window);
    Outcome outcome;
    runToEnd(worker, &window, outcome);
    EXPECT_TRUE(outcome.handlerRan);
    EXPECT_TRUE(outcome.error.contains("b.jpg")) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pairsDone, 1);
    EXPECT_EQ(window.progress.size(), 1u);
    EXPECT_TRUE(QFile::exists(dir + "/out0.jpg"));
    EXPECT_FALSE(QFile::exists(dir + "/out1.jpg"));
    EXPECT_FALSE(QFile::exists(dir + "/out2.jpg")) << "the rest is not shrunk";
}

TEST(ShrinkWorker, AnOddListRaisesAndAGoneHandlerOwnerIsSkipped)
{
    const QString dir = scratchDir("odd");
    QList<IFileInfoPtr> files = pairs(dir, { "a.png" });
    // This makes three entries: a.png, out0.jpg and a source without a target. No picture exists
    // yet, so the refusal can come only from the count.
    files << FileInfo::create(dir + "/lonely.png");
    try {
        ShrinkWorker worker(files, QSize(800, 800), 85);
        FAIL() << "an odd list was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Invalid parameter list. Uneven number of files (935453)");
    }

    // The window that would take the end has closed meanwhile: the worker still frees itself.
    ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(dir + "/a.png"));
    auto* window = new ProgressWindow;
    auto* worker = new ShrinkWorker(pairs(dir, { "a.png" }), QSize(800, 800), 85);
    worker->setProgressMonitor(window);
    Outcome outcome;
    // The window is both progress monitor and handler context. It goes after both were set but
    // before the start, so the whole run happens without it.
    runToEnd(worker, window, outcome, [window] { delete window; });
    EXPECT_FALSE(outcome.handlerRan);
}
