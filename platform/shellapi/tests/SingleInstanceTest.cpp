/*
 * Checks how a second start of a program finds the first and hands its request over. The first
 * instance to claim a folder and name holds the lock file and listens; a later one fails to claim
 * and uses notifyFirst, and the first then emits requestReceived. Both instances live in this one
 * process, so handOver sends from a second thread while the calling thread runs the event loop
 * that serves the first. The other cases cover a missing listener, leftovers of a dead process, a
 * lock that can't be made, and the encoding of requests.
 */
#include <gtest/gtest.h>

#include "platform/shellapi/SingleInstance.h"
#include "testing/EventLoopWait.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <future>
#include <thread>

using namespace platform::shellapi;
using testing_support::TestEnvironment;

namespace {

QString scratch(const char* hint)
{
    return QString::fromStdString(TestEnvironment::makeScratchDir(hint).string());
}

// The request a later start delivers, received by the first instance on its event loop.
SingleInstance::Request handOver(SingleInstance& first, const SingleInstance& later,
    const SingleInstance::Request& request, bool& delivered)
{
    std::vector<SingleInstance::Request> received;
    // Connected before the send starts, so that no request can arrive unseen. The slot refers to a
    // local vector, which is why the connection is cut again before returning.
    const auto connection = QObject::connect(&first, &SingleInstance::requestReceived,
        [&](const SingleInstance::Request& r) { received.push_back(r); });
    // The later start blocks until the first confirms, so it runs beside our event loop.
    auto sent = std::async(std::launch::async, [&] { return later.notifyFirst(request); });
    // Asks with a zero wait so that the event loop keeps turning. Blocking on the future here
    // would leave the first instance unable to confirm, and the hand-over would fail.
    testing_support::processEventsUntil(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    delivered = sent.get();
    QObject::disconnect(connection);
    EXPECT_EQ(received.size(), 1u);
    // A lost request comes back as an empty one, so the test goes on to its own checks instead of
    // reading the front of an empty vector.
    return received.empty() ? SingleInstance::Request {} : received.front();
}

} // namespace

TEST(SingleInstanceTest, TheLaterStartFindsTheFirstAndHandsItsRequestOver)
{
    const QString folder = scratch("single");
    SingleInstance first(folder, QStringLiteral("TfoMainSquare"));
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.lockError().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/TfoMainSquare-mutex")));

    SingleInstance later(folder, QStringLiteral("TfoMainSquare"));
    EXPECT_FALSE(later.claim());

    // Two rounds over the same pair also show that the first instance goes on listening after a
    // request.
    for (const bool file : { true, false }) {
        SCOPED_TRACE(file);
        bool delivered = false;
        const auto got = handOver(first, later, { file, "token-17_TIME42" }, delivered);
        EXPECT_TRUE(delivered);
        EXPECT_EQ(got.fileHandedOver, file);
        EXPECT_EQ(got.activationToken, QByteArray("token-17_TIME42"));
    }
}

TEST(SingleInstanceTest, NobodyListeningMeansTheHandOverFailsInTime)
{
    const QString folder = scratch("nobody");
    SingleInstance later(folder, QStringLiteral("TfoMainSquare"));
    // Nobody has claimed this fresh folder, so no confirmation can come and notifyFirst has to
    // give up by itself.
    EXPECT_FALSE(later.notifyFirst({ true, {} }, 300));
}

TEST(SingleInstanceTest, ALockLeftByADeadProcessIsTakenOver)
{
    const QString folder = scratch("dead");
    // A process that has ended leaves its number free.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    QFile lock(folder + QStringLiteral("/TfoMainSquare-mutex"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Three lines: process number, application name and host name. The host is this machine, since
    // a process number can only be looked up where it was given out.
    lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    // And a socket file of the dead process, which must not stop us from listening.
    QFile(folder + QStringLiteral("/TfoMainSquare-socket")).open(QIODevice::WriteOnly);

    SingleInstance first(folder, QStringLiteral("TfoMainSquare"));
    EXPECT_TRUE(first.claim());
    // The result of claim isn't enough here, as it is also true when no lock could be made; only
    // an empty lockError shows that the old lock was really taken over.
    EXPECT_TRUE(first.lockError().isEmpty()) << first.lockError().toStdString();
    SingleInstance later(folder, QStringLiteral("TfoMainSquare"));
    EXPECT_FALSE(later.claim());
    bool delivered = false;
    // The delivery proves that the first instance listens despite the leftover socket file, which
    // claim alone wouldn't show.
    handOver(first, later, { false, {} }, delivered);
    EXPECT_TRUE(delivered);
}

TEST(SingleInstanceTest, ALockThatCannotBeMadeStartsTheProgramWithTheReason)
{
    SingleInstance alone(
        scratch("missing") + QStringLiteral("/no/such/folder"), QStringLiteral("TfoMainSquare"));
    // A broken folder must not keep the program from starting, so claim answers as for a first
    // instance and lockError carries the reason.
    EXPECT_TRUE(alone.claim());
    EXPECT_FALSE(alone.lockError().isEmpty());
}

TEST(SingleInstanceTest, RequestsTravelAsOneLineWhateverTheTokenHolds)
{
    struct Case {
        SingleInstance::Request request;
        QByteArray expectedToken;
    };
    // Blanks and control characters are dropped from the token, not escaped: "a b\nraise x" comes
    // back as "abraisex". A line break left in would cut the request in two and let the rest pass
    // for a line of its own.
    const Case cases[] = {
        { { true, "abc" }, "abc" },
        { { false, {} }, {} },
        { { true, "a b\nraise x" }, "abraisex" },
        { { false, "\x01tok\x7f" }, "tok" },
    };
    for (const Case& c : cases) {
        const QByteArray line = SingleInstance::encode(c.request);
        // The one line break is the end of the request, so none may come from the token.
        EXPECT_EQ(line.count('\n'), 1);
        SingleInstance::Request back;
        ASSERT_TRUE(SingleInstance::decode(line, back));
        EXPECT_EQ(back.fileHandedOver, c.request.fileHandedOver);
        EXPECT_EQ(back.activationToken, c.expectedToken);
    }
    SingleInstance::Request ignored;
    // An unknown line and a blank one are both refused rather than read as a request with default
    // values.
    EXPECT_FALSE(SingleInstance::decode("delete everything\n", ignored));
    EXPECT_FALSE(SingleInstance::decode("\n", ignored));
}

TEST(SingleInstanceTest, ALiveHolderStaysFirstWhateverTheApplicationCallsItself)
{
    const QString folder = scratch("renamed");
    const QString oldName = QCoreApplication::applicationName();
    // Set before the claim, so the lock is made under a name unlike the executable's. The holder
    // is this running process, and that difference must not make its lock look left behind.
    QCoreApplication::setApplicationName(QStringLiteral("ZAV Voice Recorder"));
    SingleInstance first(folder, QStringLiteral("TfoMainSquare"));
    ASSERT_TRUE(first.claim());
    SingleInstance later(folder, QStringLiteral("TfoMainSquare"));
    EXPECT_FALSE(later.claim());
    // Neither claim may leave the application's name changed.
    EXPECT_EQ(QCoreApplication::applicationName(), "ZAV Voice Recorder");
    // The name is shared by the whole test process, so later tests need the old one back.
    QCoreApplication::setApplicationName(oldName);
}
