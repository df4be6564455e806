/*
 * Runs real downloads against a loopback server and checks how they end, how they report progress
 * and how a stop reaches them. A loader fetches on its own thread, while the test thread serves as
 * creator, listener and owner of the progress window. DownloadLog tells a completed download from
 * an aborted one, and CancelProbe sits around the progress handler to show which report carried
 * the cancel. Logs, listeners and probes are attached before start, so that no report is missed.
 * The bar's arithmetic is also tested alone, without a server.
 */
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

#include "shell/DownloadMessages.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/WebLoader.h"
#include "shell/controls/tests/ControlPictures.h"
#include "shell/tests/DownloadFixtures.h"
#include "testing/LoopbackHttpServer.h"

using namespace tellora;
using namespace download_fixtures;
using control_pictures::saveGrab;
using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;

namespace {

// A window that only counts the progress ticks it receives.
class TickCounter : public QObject {
public:
    int ticks = 0;

protected:
    bool event(QEvent* e) override
    {
        // The message number doubles as the Qt event type, hence the cast; other events go on to
        // QObject.
        if (e->type() == static_cast<QEvent::Type>(WM_DOWNLOAD_PROGRESS)) {
            ++ticks;
            return true;
        }
        return QObject::event(e);
    }
};

// Wraps the loader's present progress handler and counts the reports and the cancels it gave.
struct CancelProbe {
    // Atomic because the handler may run on the download's thread while the test reads the counts
    // on its own.
    std::atomic<int> reports { 0 };
    std::atomic<int> cancels { 0 };
    std::atomic<bool> cancelledLast { false };
    void wrap(TDownLoadURLEx& loader)
    {
        // Takes the handler present at this moment, so wrap comes after setProgressWindowListener
        // or setProgressUi. The new handler keeps a pointer to the probe, which must therefore
        // live until the last report; the tests wait for the loader to finish first.
        TDownloadProgressEvent2 inner = loader.OnDownloadProgress();
        loader.setOnDownloadProgress(
            [this, inner](QObject* s, quint32 p, quint32 m, quint32 code, const QString& text, bool& cancel) {
                // The inner handler runs first, because it decides the value of cancel that is
                // counted below.
                inner(s, p, m, code, text, cancel);
                ++reports;
                if (cancel)
                    ++cancels;
                cancelledLast = cancel;
            });
    }
};

} // namespace

TEST(WebLoader, TheTerminateHandlerRunsOnTheCreatorsThreadAndFindsTheFile)
{
    LoopbackHttpServer server;
    const QByteArray body = pattern(150000);
    server.serve("/file.bin", HttpAnswer::sized(body));
    const QString dir = scratchDir("web");
    struct Case {
        const char* path;
        bool arrives;
    };
    for (const Case c : { Case { "/file.bin", true }, Case { "/missing.bin", false } }) {
        SCOPED_TRACE(c.path);
        const QString target = dir + c.path;
        // The loader deletes itself after its terminate handler, so it lives on the heap, and the
        // QPointer turning null is the sign that it has gone.
        QPointer<WebLoader> loader = new WebLoader(server.url(c.path).toString(), target);
        loader->Tag = target;
        DownloadLog log;
        log.attach(*loader->Loader());
        QThread* handlerThread = nullptr;
        QString foundTag;
        bool fileThere = false;
        loader->setOnTerminate([&](QObject* sender) {
            handlerThread = QThread::currentThread();
            foundTag = static_cast<WebLoader*>(sender)->Tag;
            // Looked up inside the handler, since the file must already be in place when the
            // creator is told of the end.
            fileThere = QFile::exists(static_cast<WebLoader*>(sender)->TargetFile());
        });
        loader->setFreeOnTerminate(true);
        loader->start();
        ASSERT_TRUE(waitUntil([&] { return loader.isNull(); })) << "frees itself after the handler";
        EXPECT_EQ(handlerThread, QThread::currentThread());
        EXPECT_EQ(foundTag, target);
        EXPECT_EQ(fileThere, c.arrives);
        EXPECT_EQ(readFile(target), c.arrives ? body : QByteArray());
        // Either the completion or the abort is logged, and only once: a sum of 2 would mean that
        // both had been reported.
        EXPECT_EQ(log.after + log.aborted, 1);
    }
}

TEST(WebLoader, StoppingALoaderWithAListenerCancelsItAndNoTickFollows)
{
    LoopbackHttpServer server;
    server.serve("/slow.bin", HttpAnswer::slow(pattern(2000000), 8000, 20));
    const QString target = scratchDir("web") + "/slow.bin";
    TickCounter listener;
    WebLoader loader(server.url("/slow.bin").toString(), target);
    DownloadLog log;
    log.attach(*loader.Loader());
    loader.setProgressWindowListener(&listener);
    CancelProbe probe;
    probe.wrap(*loader.Loader());
    loader.start();
    // Three ticks prove that the transfer is under way, so the stop falls in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return listener.ticks >= 3; }));

    loader.Terminate();
    // Ticks already in the listener's queue were posted before the stop.
    QCoreApplication::sendPostedEvents(&listener, WM_DOWNLOAD_PROGRESS);
    const int ticksAtStop = listener.ticks;
    ASSERT_TRUE(loader.wait(QDeadlineTimer(10000)));
    // The condition never holds, so this just lets 200 ms pass in which a late tick would show up.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(listener.ticks, ticksAtStop);
    // One cancelling report, which was also the last one, shows that the download asked no further
    // after being told to stop.
    EXPECT_EQ(probe.cancels, 1);
    EXPECT_TRUE(probe.cancelledLast);
    EXPECT_EQ(log.aborted, 1);
    EXPECT_EQ(log.after, 0);
    EXPECT_FALSE(QFile::exists(target));
}

// A download stopped from another thread ends at once, however far its server got: one that
// answered with a head and then nothing, one that has not answered at all, and one stopped
// before it began, which asks nothing. It aborts once and leaves no file.
TEST(WebLoader, AStoppedDownloadEndsAtOnceWhateverItsServerSends)
{
    LoopbackHttpServer server;
    server.serve("/silent.bin", HttpAnswer::headOnly(pattern(50000)));
    server.serve("/held.bin", HttpAnswer::sized(pattern(50000)));
    server.holdAnswers("/held.bin");
    server.serve("/never.bin", HttpAnswer::sized(pattern(50000)));
    struct Case {
        const char* path;
        bool started; // stopped once its request has reached the server, else before it starts
    };
    const QString dir = scratchDir("web");
    for (const Case& c :
        { Case { "/silent.bin", true }, Case { "/held.bin", true }, Case { "/never.bin", false } }) {
        SCOPED_TRACE(c.path);
        const QString target = dir + c.path;
        WebLoader loader(server.url(c.path).toString(), target);
        DownloadLog log;
        log.attach(*loader.Loader());
        if (c.started) {
            loader.start();
            // The silent server's head has gone out; the held request waits for its answer.
            ASSERT_TRUE(waitUntil([&] {
                // A counted request is enough for the held path, but the silent one must also have
                // sent bytes, or the stop could come before its head.
                return server.requestCount(c.path) > 0
                    && (QByteArray(c.path) != "/silent.bin" || server.bytesSent(c.path) > 0);
            }));
            loader.Loader()->cancel();
        } else {
            // A cancel given before start has to stay in force: the thread still runs and logs its
            // abort, but the server sees no request.
            loader.Loader()->cancel();
            loader.start();
        }
        // Long before the download's idle time (a minute) would end it.
        ASSERT_TRUE(waitUntil([&] { return loader.isFinished(); }, 30000));
        EXPECT_EQ(log.aborted, 1);
        EXPECT_EQ(log.after, 0);
        EXPECT_EQ(loader.Loader()->failureText(), "Cancelled.");
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(server.requestCount(c.path), c.started ? 1 : 0);
    }
    // Released only after the loop, so the held request goes unanswered for the whole of its case.
    server.releaseAnswers("/held.bin");
}

TEST(TFoDownloadProgress, BarRules)
{
    struct Case {
        bool advanced;
        int progress, max, currentMax;
        // The maximum comes first and the value second: { 20, 30 } is a bar at 30 with a maximum
        // of 20.
        DownloadBarRange expected;
    };
    // When an inexact report has max equal to progress, the current maximum is kept if it reaches
    // the progress: at 5000, both 105000 and 5000 stay, while 4999 gives way to 5000 + 100000.
    // Near the top, 2147483000 + 100000 would exceed an int, so the maximum stops at 2147483647.
    const Case cases[] = {
        { true, 30, 20, 100, { 20, 30 } }, // exact reports taken as they stand
        { true, 0, 0, 100, { 0, 0 } },
        { false, 5000, 0, 100, { 105000, 5000 } }, // no size: 100000 above what arrived
        { false, 0, 0, 100, { 100000, 0 } }, { false, 5000, -1, 100, { 105000, 5000 } },
        { false, 5000, 5000, 105000, { 105000, 5000 } }, // the end of an unsized download
        { false, 5000, 5000, 5000, { 5000, 5000 } },
        { false, 5000, 5000, 4999, { 105000, 5000 } }, // a maximum below the progress is lifted
        { false, 5000, 9000, 100, { 9000, 5000 } }, // a known size
        { false, 2147483000, 0, 100, { 2147483647, 2147483000 } }, // no overflow near the top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadBarRange(c.advanced, c.progress, c.max, c.currentMax), c.expected)
            << c.advanced << " " << c.progress << "/" << c.max << " on " << c.currentMax;
    }
}

TEST(TFoDownloadProgress, ShowsTheDownloadAndCancelStopsItAtTheNextReport)
{
    LoopbackHttpServer server;
    server.serve("/slow.bin", HttpAnswer::slow(pattern(3000000), 8000, 15));
    const QString target = scratchDir("web") + "/photo.jpg";
    // The target exists beforehand, so the test can show that a cancelled download leaves the
    // earlier content untouched.
    writeFile(target, "the old picture");
    WebLoader loader(server.url("/slow.bin").toString(), target);
    DownloadLog log;
    log.attach(*loader.Loader());
    loader.setProgressUi();
    CancelProbe probe;
    probe.wrap(*loader.Loader());
    TFoDownloadProgress* window = loader.progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->size(), QSize(341, 185));
    EXPECT_EQ(window->windowTitle(), "Tellora - Processing...");
    // The controls are found by object name, so renaming one in the window breaks these lookups.
    auto* title = window->findChild<QLabel*>("lblFormTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Downloading");
    EXPECT_EQ(title->font().pixelSize(), 16);
    EXPECT_TRUE(title->font().bold());
    auto* bar = window->findChild<QProgressBar*>("pbDownload");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(32, 88, 273, 17));

    loader.start();
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 900000; }));
    // The server gives the size here, so the maximum is the exact 3000000 and not a figure 100000
    // ahead of the value.
    EXPECT_EQ(bar->maximum(), 3000000);
    EXPECT_FALSE(window->Cancelled());
    saveGrab(*window, "TFoDownloadProgress_downloading");
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(246, 223, 58));

    auto* cancel = window->findChild<QPushButton*>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(cancel->geometry(), QRect(120, 141, 75, 25));
    // The click only sets the window's flag; the download learns of it when its next progress
    // report hands back cancel.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(window->Cancelled());
    // This wait blocks the test thread, so the download has to notice the cancel without any
    // events being handled here.
    ASSERT_TRUE(loader.wait(QDeadlineTimer(10000)));
    EXPECT_EQ(probe.cancels, 1);
    EXPECT_TRUE(probe.cancelledLast) << "the report that saw Cancel was the last";
    EXPECT_EQ(log.aborted, 1);
    EXPECT_EQ(log.after, 0);
    EXPECT_EQ(readFile(target), "the old picture");
    // The window stays until the loader goes.
    EXPECT_TRUE(window->isVisible());
}

TEST(TFoDownloadProgress, AnUnsizedDownloadKeepsTheBar100000AheadOfWhatArrived)
{
    LoopbackHttpServer server;
    const QByteArray body = pattern(600000);
    server.serve("/unsized.bin", HttpAnswer::slow(body, 16000, 10, true));
    const QString target = scratchDir("web") + "/unsized.bin";
    WebLoader loader(server.url("/unsized.bin").toString(), target);
    loader.setProgressUi();
    auto* bar = loader.progressWindow()->findChild<QProgressBar*>("pbDownload");
    ASSERT_NE(bar, nullptr);
    loader.start();
    int checked = 0;
    ASSERT_TRUE(waitUntil([&] {
        // Leaves out the bar's starting state and its final value, because at the end the maximum
        // may stay where the previous report put it.
        if (bar->value() > 25 && bar->value() < body.size()) {
            EXPECT_EQ(bar->maximum(), bar->value() + 100000);
            ++checked;
        }
        // The thread can finish before the bar has shown the last report, so both conditions are
        // needed.
        return loader.isFinished() && bar->value() == body.size();
    }));
    // Without this the test could pass with the check inside the wait never having run.
    EXPECT_GT(checked, 0);
    // Only a lower bound holds: if the bar last stood at 590000, its maximum of 690000 is kept
    // when the value reaches 600000.
    EXPECT_GE(bar->maximum(), body.size());
    saveGrab(*loader.progressWindow(), "TFoDownloadProgress_unsized_done");
    EXPECT_EQ(readFile(target), body);
}
