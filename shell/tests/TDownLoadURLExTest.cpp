#include <QDir>
#include <gtest/gtest.h>

#include "shell/TDownLoadURLEx.h"
#include "shell/tests/DownloadFixtures.h"
#include "testing/LoopbackHttpServer.h"

using namespace tellora;
using namespace download_fixtures;
using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;

namespace {

struct Download {
    TDownLoadURLEx loader;
    DownloadLog log;
    Download(const QString& url, const QString& file, int cancelAt = -1)
    {
        loader.setURL(url);
        loader.setFilename(file);
        log.cancelAt = cancelAt;
        log.attach(loader);
        loader.ExecuteTarget();
    }
};

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(TDownLoadURLEx, SizedAndUnsizedFilesArriveWholeWithOneAfterDownload)
{
    LoopbackHttpServer server;
    // Slow enough for several reports: the network layer reports at most every 100 ms.
    const QByteArray body = pattern(300000);
    server.serve("/sized.bin", HttpAnswer::slow(body, 20000, 40));
    server.serve("/unsized.bin", HttpAnswer::slow(body, 20000, 40, true));
    server.serve("/empty.bin", HttpAnswer::sized(QByteArray()));
    server.serve("/moved", HttpAnswer::redirect(302, server.url("/sized.bin").toEncoded()));
    struct Case {
        const char* path;
        QByteArray expected;
        quint32 reportedMax; // of the reports before the end
    };
    const Case cases[] = {
        { "/sized.bin", body, 300000 },
        { "/unsized.bin", body, 0 },
        { "/empty.bin", QByteArray(), 0 },
        { "/moved", body, 300000 },
    };
    const QString dir = scratchDir("downloads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString target = dir + c.path + ".out";
        Download d(server.url(c.path).toString(), target);
        EXPECT_EQ(readFile(target), c.expected);
        EXPECT_EQ(d.log.before, 1);
        EXPECT_EQ(d.log.after, 1);
        EXPECT_EQ(d.log.aborted, 0);
        EXPECT_EQ(d.log.order.front(), "before");
        EXPECT_EQ(d.log.order.back(), "after");
        ASSERT_FALSE(d.log.reports.isEmpty());
        // The last report is the end: progress equals the total received.
        const auto end = d.log.reports.back();
        EXPECT_EQ(end.statusCode, BINDSTATUS_ENDDOWNLOADDATA);
        EXPECT_EQ(end.progress, quint32(c.expected.size()));
        EXPECT_EQ(end.progressMax, quint32(c.expected.size()));
        quint32 last = 0;
        for (qsizetype i = 0; i + 1 < d.log.reports.size(); ++i) {
            const auto& r = d.log.reports[i];
            EXPECT_EQ(r.statusCode, i == 0 ? BINDSTATUS_BEGINDOWNLOADDATA : BINDSTATUS_DOWNLOADINGDATA);
            EXPECT_EQ(r.progressMax, c.reportedMax);
            EXPECT_GE(r.progress, last);
            last = r.progress;
        }
        if (!c.expected.isEmpty()) {
            EXPECT_GE(d.log.reports.size(), 3) << "a slow answer gives several reports";
        }
    }
    EXPECT_EQ(filesIn(dir).size(), 4) << filesIn(dir).join(", ").toStdString();
}

TEST(TDownLoadURLEx, FailuresAbortOnceAndLeaveNoTarget)
{
    LoopbackHttpServer server;
    const QByteArray body = pattern(200000);
    server.serve("/gone", HttpAnswer::failing(404));
    server.serve("/broken", HttpAnswer::failing(500));
    server.serve("/forbidden", HttpAnswer::failing(403));
    server.serve("/dropped", HttpAnswer::dropped(body, 70000));
    // Answers without a length: one cut inside a chunk, one that only the close ends (whole here,
    // but a client cannot tell it from a cut one).
    HttpAnswer cutChunked = HttpAnswer::dropped(pattern(1 << 20), 640 << 10);
    cutChunked.chunked = true;
    server.serve("/dropped-chunked", cutChunked);
    HttpAnswer untilClose = HttpAnswer::sized(body);
    untilClose.untilClose = true;
    server.serve("/until-close", untilClose);
    server.serve("/to-file", HttpAnswer::redirect(302, "file:///etc/passwd"));
    server.serve("/slow", HttpAnswer::slow(pattern(400000), 10000, 30));
    struct Case {
        QString url;
        int cancelAt;
        bool started; // BeforeDownload fired: the address was taken
    };
    const Case cases[] = {
        { server.url("/gone").toString(), -1, true },
        { server.url("/broken").toString(), -1, true },
        { server.url("/forbidden").toString(), -1, true },
        { server.url("/dropped").toString(), -1, true },
        { server.url("/dropped-chunked").toString(), -1, true },
        { server.url("/until-close").toString(), -1, true },
        { server.url("/to-file").toString(), -1, true },
        { server.url("/slow").toString(), 0, true }, // cancelled at the first report
        { server.url("/slow").toString(), 3, true }, // cancelled midway
        { "file:///etc/hostname", -1, false },
        { "ftp://127.0.0.1/x", -1, false },
        { "data:text/plain,hello", -1, false },
        { "not an address", -1, false },
        { "http://", -1, false },
        { "", -1, false },
    };
    const QString dir = scratchDir("downloads");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString() + " cancel at " + std::to_string(c.cancelAt));
        const QString fresh = dir + QStringLiteral("/fresh%1.bin").arg(n);
        const QString existing = dir + QStringLiteral("/existing%1.bin").arg(n++);
        writeFile(existing, "what was there before");
        for (const QString& target : { fresh, existing }) {
            Download d(c.url, target, c.cancelAt);
            EXPECT_EQ(d.log.aborted, 1);
            EXPECT_EQ(d.log.after, 0);
            EXPECT_EQ(d.log.before, c.started ? 1 : 0);
            EXPECT_EQ(d.log.abortedWithoutSender, c.started ? 0 : 1);
            EXPECT_EQ(d.log.order.back(), "aborted");
            if (c.cancelAt >= 0) {
                EXPECT_EQ(d.log.reports.size(), c.cancelAt + 1) << "no report after the cancel";
            }
        }
        EXPECT_FALSE(QFile::exists(fresh));
        EXPECT_EQ(readFile(existing), "what was there before");
    }
    // Nothing but the untouched files: no temporary file stays behind either.
    EXPECT_EQ(filesIn(dir).size(), n) << filesIn(dir).join(", ").toStdString();
}

TEST(TDownLoadURLEx, ATargetThatCannotBeWrittenAborts)
{
    LoopbackHttpServer server;
    server.serve("/a", HttpAnswer::sized("data"));
    const QString dir = scratchDir("downloads");
    Download d(server.url("/a").toString(), dir + "/no/such/folder/a.bin");
    EXPECT_EQ(d.log.aborted, 1);
    EXPECT_EQ(d.log.after, 0);
    EXPECT_FALSE(QFile::exists(dir + "/no/such/folder/a.bin"));
}

// The limits a caller sets: the largest body (announced or not), the addresses it may come from
// (every hop of a redirect), and a check of what arrived before it replaces anything. Each refusal
// aborts once and leaves the target as it was.
TEST(TDownLoadURLEx, LimitsRefuseTooLargeElsewhereAndUncheckedDownloads)
{
    LoopbackHttpServer server;
    LoopbackHttpServer elsewhere;
    const QByteArray body = pattern(5000);
    server.serve("/fits.bin", HttpAnswer::sized(body));
    server.serve("/large.bin", HttpAnswer::sized(pattern(20000)));
    server.serve("/large-unsized.bin", HttpAnswer::unsized(pattern(20000)));
    server.serve("/here", HttpAnswer::redirect(302, server.url("/fits.bin").toEncoded()));
    server.serve("/away", HttpAnswer::redirect(302, elsewhere.url("/fits.bin").toEncoded()));
    server.serve("/away-and-back", HttpAnswer::redirect(302, elsewhere.url("/back").toEncoded()));
    elsewhere.serve("/fits.bin", HttpAnswer::sized(body));
    elsewhere.serve("/back", HttpAnswer::redirect(302, server.url("/fits.bin").toEncoded()));
    server.serve("/refused.bin", HttpAnswer::sized("not what was asked for"));
    struct Case {
        QString url;
        bool arrives;
    };
    const Case cases[] = {
        { server.url("/fits.bin").toString(), true },
        { server.url("/here").toString(), true },
        { server.url("/large.bin").toString(), false },
        { server.url("/large-unsized.bin").toString(), false },
        { server.url("/away").toString(), false },
        { server.url("/away-and-back").toString(), false },
        { server.url("/refused.bin").toString(), false },
        { elsewhere.url("/fits.bin").toString(), false },
    };
    const QString dir = scratchDir("downloads");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const QString target = dir + QStringLiteral("/target%1.bin").arg(n++);
        writeFile(target, "what was there before");
        TDownLoadURLEx loader;
        DownloadLog log;
        log.attach(loader);
        loader.setURL(c.url);
        loader.setFilename(target);
        loader.setMaximumSize(10000);
        loader.setAddressCheck([&server](const QUrl& url) { return url.port() == server.port(); });
        // What arrived is checked while the target still holds what it held.
        loader.setContentCheck([&target](const QString& file) {
            EXPECT_EQ(readFile(target), "what was there before");
            return readFile(file).startsWith(pattern(16));
        });
        loader.ExecuteTarget();
        EXPECT_EQ(log.after + log.aborted, 1);
        EXPECT_EQ(log.after, c.arrives ? 1 : 0);
        EXPECT_EQ(readFile(target), c.arrives ? body : QByteArray("what was there before"));
    }
    EXPECT_EQ(elsewhere.requestCount("/fits.bin"), 0) << "a refused hop is never fetched";
    EXPECT_EQ(filesIn(dir).size(), n) << filesIn(dir).join(", ").toStdString();
}

// A server cannot hold a download up: one that answers a byte now and then, even after a redirect,
// ends at the download's deadline, and a redirect whose own body runs on ends at the largest size,
// which its body counts against though it goes nowhere. Each aborts once and leaves no target;
// a download that comes in time arrives.
// A download whose server never answers ends at its deadline, and says so, every time (libcurl,
// which ends it, keeps a clock of its own: a stalled card of three seconds was once told in its
// words, "Operation timed out after 3000 milliseconds", a hair before the deadline by ours).
TEST(TDownLoadURLEx, AStalledDownloadIsToldAsNotEndedInTimeEveryTime)
{
    LoopbackHttpServer server;
    server.serve("/stalled.bin", HttpAnswer::sized(pattern(100)));
    server.holdAnswers(QStringLiteral("/stalled.bin"));
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(20));
    const QString dir = scratchDir("stalled");
    QStringList told;
    for (int n = 0; n < 60; ++n) {
        TDownLoadURLEx loader;
        loader.setURL(server.url("/stalled.bin").toString());
        loader.setFilename(dir + QStringLiteral("/stalled%1.out").arg(n));
        loader.ExecuteTarget();
        if (!loader.failureText().contains(QLatin1String("did not end in time")))
            told << loader.failureText();
    }
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(0));
    EXPECT_TRUE(told.isEmpty()) << told.size()
                                << " of 60 told otherwise, as: " << told.value(0).toStdString();
    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(", ").toStdString();
}

TEST(TDownLoadURLEx, AHeldUpDownloadEndsAtItsDeadlineAndARedirectsBodyCounts)
{
    LoopbackHttpServer server;
    const QByteArray body = pattern(5000);
    server.serve("/fits.bin", HttpAnswer::sized(body));
    // A byte every fifth of a second: the whole would take hours.
    server.serve("/trickle.bin", HttpAnswer::slow(pattern(100000), 1, 200));
    server.serve("/to-trickle", HttpAnswer::redirect(302, server.url("/trickle.bin").toEncoded()));
    HttpAnswer runsOn = HttpAnswer::endless(pattern(4096));
    runsOn.status = 302;
    runsOn.location = server.url("/fits.bin").toEncoded();
    server.serve("/redirect-runs-on", runsOn);
    struct Case {
        const char* path;
        bool arrives;
    };
    const Case cases[] = {
        { "/fits.bin", true },
        { "/trickle.bin", false },
        { "/to-trickle", false },
        { "/redirect-runs-on", false },
    };
    // Three seconds in place of the minutes a real download has.
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(3000));
    const QString dir = scratchDir("downloads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString target = dir + c.path + ".out";
        TDownLoadURLEx loader;
        DownloadLog log;
        log.attach(loader);
        loader.setURL(server.url(c.path).toString());
        loader.setFilename(target);
        loader.setMaximumSize(1024 * 1024);
        loader.ExecuteTarget();
        EXPECT_EQ(log.after, c.arrives ? 1 : 0);
        EXPECT_EQ(log.aborted, c.arrives ? 0 : 1);
        EXPECT_EQ(readFile(target), c.arrives ? body : QByteArray());
    }
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(0));
    EXPECT_EQ(filesIn(dir).size(), 1) << filesIn(dir).join(", ").toStdString();
    EXPECT_EQ(
        TDownLoadURLEx::deadlineFor(16 * 1024 * 1024), std::chrono::milliseconds((10 * 60 + 1024) * 1000))
        << "ten minutes and a second for every 16 KiB";
}
