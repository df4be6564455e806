#include <gtest/gtest.h>

#include "common/LosslessJpegRotation.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tellora;

namespace {

// Lets the window's events run until done() holds, for 30 s at most.
bool processEventsUntil(const std::function<bool()>& done)
{
    return testing_support::processEventsUntil(done, 30000);
}

// A share that stops answering: the turn of a file named "stalled.jpg" waits before reading it,
// or before writing its turn, until the test lets it go.
struct StalledShare {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool waiting = false;
    static inline bool answers = false;

    static void observe(const QString& path)
    {
        if (!path.endsWith(QLatin1String("stalled.jpg")))
            return;
        std::unique_lock lock(mutex);
        waiting = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [] { return answers; });
    }
    static bool waitUntilWaiting()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [] { return waiting; });
    }
    static void answer()
    {
        std::lock_guard lock(mutex);
        answers = true;
        changed.notify_all();
    }
    static void reset()
    {
        std::lock_guard lock(mutex);
        waiting = false;
        answers = false;
    }
};

// Where the share stops answering: as the photo is read, or as its turn is written.
enum class StallAt { Read, Write };

void stallAt(StallAt step, bool on)
{
    StalledShare::reset();
    if (step == StallAt::Read)
        lossless_jpeg::setReadObserver(on ? &StalledShare::observe : nullptr);
    else
        lossless_jpeg::setWriteObserver(on ? &StalledShare::observe : nullptr);
}

QString writePhoto(const QString& path)
{
    writeFile(path, jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(160, 96)));
    return path;
}

} // namespace

// A pipe nobody writes to is refused in words at once, and the photo turned after it turns.
TEST(PhotoTurns, APipeIsRefusedInWordsAndThePhotoAfterItTurns)
{
    const QString dir = scratchDir("pipe");
    const QString pipe = dir + "/pipe.jpg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString photo = writePhoto(dir + "/photo.jpg");
    QObject context;
    std::optional<QString> pipeAnswer, photoAnswer;
    lossless_jpeg::rotateJpegFileAsync(&context, pipe, true, [&](const QString& e) { pipeAnswer = e; });
    lossless_jpeg::rotateJpegFileAsync(&context, photo, true, [&](const QString& e) { photoAnswer = e; });

    ASSERT_TRUE(processEventsUntil([&] { return pipeAnswer && photoAnswer; }))
        << "the pipe answered: " << pipeAnswer.has_value() << ", the photo: " << photoAnswer.has_value();
    EXPECT_TRUE(pipeAnswer->contains(QLatin1String("no ordinary file"))) << pipeAnswer->toStdString();
    EXPECT_EQ(*photoAnswer, QString());
    EXPECT_EQ(QImage(photo).size(), QSize(96, 160));
}

// A turn whose file does not answer, as it is read or as its turn is written, holds up neither the
// turn of another photo nor the program's end.
class StalledTurn : public ::testing::TestWithParam<StallAt> { };

TEST_P(StalledTurn, HoldsUpNeitherOtherTurnsNorTheEnd)
{
    const QString dir = scratchDir(GetParam() == StallAt::Read ? "stalled-read" : "stalled-write");
    const QString stalled = writePhoto(dir + "/stalled.jpg");
    const QString photo = writePhoto(dir + "/photo.jpg");
    stallAt(GetParam(), true);
    QObject context;
    std::optional<QString> stalledAnswer, photoAnswer;
    lossless_jpeg::rotateJpegFileAsync(&context, stalled, true, [&](const QString& e) { stalledAnswer = e; });
    ASSERT_TRUE(StalledShare::waitUntilWaiting());
    lossless_jpeg::rotateJpegFileAsync(&context, photo, true, [&](const QString& e) { photoAnswer = e; });

    ASSERT_TRUE(processEventsUntil([&] { return photoAnswer.has_value(); }));
    EXPECT_EQ(*photoAnswer, QString());
    EXPECT_EQ(QImage(photo).size(), QSize(96, 160));
    EXPECT_FALSE(stalledAnswer.has_value());

    // The end waits a moment at most for a turn whose writing stopped.
    auto ended = std::async(std::launch::async, [] { lossless_jpeg::endTurnsForQuit(); });
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the end waits for a file that does not answer";

    // Once the file answers, its turn is made.
    StalledShare::answer();
    ASSERT_TRUE(processEventsUntil([&] { return stalledAnswer.has_value(); }));
    EXPECT_EQ(*stalledAnswer, QString());
    EXPECT_EQ(QImage(stalled).size(), QSize(96, 160));
    stallAt(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(PhotoTurns, StalledTurn, ::testing::Values(StallAt::Read, StallAt::Write),
    [](const auto& info) { return info.param == StallAt::Read ? "Read" : "Write"; });

// A program killed while it turns a photo leaves its working file in the photo's folder: the next
// turn there sweeps it, as the suite's own mark proves it the suite's, and keeps a user's file of
// the same shape, which carries no mark, and the photo the killed turn left as it was.
TEST(PhotoTurns, TheNextTurnInAFolderSweepsTheWorkingFileOfAKilledTurn)
{
    const QString dir = scratchDir("killed");
    const QString photo = dir + "/a.jpg";
    writeFile(photo, jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(320, 240)));
    const QByteArray photoBefore = readFile(photo);
    const QString users = dir + "/.a.jpg.copy-1f2e";
    writeFile(users, "the user's own");
    const QString other = writePhoto(dir + "/b.jpg");

    // Ended by the file-size limit while it writes the turned photo, as a kill ends it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit { 300, 300 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        lossless_jpeg::rotateJpegFile(photo, true);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the turn ended by itself: " << WEXITSTATUS(status);
    const QStringList hidden = QStringList { QStringLiteral(".a.jpg.copy-*") };
    ASSERT_EQ(QDir(dir).entryList(hidden, QDir::Files | QDir::Hidden).size(), 2)
        << "the killed turn's leftover";

    ASSERT_EQ(lossless_jpeg::rotateJpegFile(other, true), QString());

    EXPECT_EQ(QDir(dir).entryList(hidden, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral(".a.jpg.copy-1f2e") });
    EXPECT_EQ(readFile(users), "the user's own");
    EXPECT_EQ(readFile(photo), photoBefore);
}
