// Whether another program holds a file open: found by its mount and inode or its path in /proc,
// never by following another process's open files into their file systems. A process holding a
// file on a FUSE mount whose program is stopped (a stalled network mount) holds nothing up, and
// what must wait on a stalled file system waits away from the window's thread, the window
// answering meanwhile.
#include "common/HeldOpenFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/QuietProgram.h"

namespace {

using namespace tellora;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Another process holding a file open (read only) until it goes.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        fPid = ::fork();
        if (fPid == 0) {
            const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            const char opened = fd >= 0 ? '1' : '0';
            if (::write(ready[1], &opened, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        char opened = '0';
        fHolds = fPid > 0 && ::read(ready[0], &opened, 1) == 1 && opened == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Holder()
    {
        if (fPid > 0) {
            ::kill(fPid, SIGKILL);
            ::waitpid(fPid, nullptr, 0);
        }
    }
    bool holds() const { return fHolds; }

private:
    pid_t fPid = -1;
    bool fHolds = false;
};

TEST(HeldOpenFilesTest, aFileIsHeldWhileAnyProcessHoldsItUnderAnyOfItsNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("voice.wma"));
    writeFile(file, "sound");
    EXPECT_FALSE(held_open::isHeldOpen(file));
    EXPECT_FALSE(held_open::isHeldOpen(dir.filePath(QStringLiteral("missing.wma"))));
    {
        const Holder holder(file);
        ASSERT_TRUE(holder.holds());
        EXPECT_TRUE(held_open::isHeldOpen(file));
    }
    EXPECT_FALSE(held_open::isHeldOpen(file));

    // Held under another name: a second link, a name given after it was opened.
    const QString link = dir.filePath(QStringLiteral("link.wma"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    {
        const Holder holder(link);
        ASSERT_TRUE(holder.holds());
        EXPECT_TRUE(held_open::isHeldOpen(file));
    }
    const QString renamed = dir.filePath(QStringLiteral("renamed.wma"));
    {
        const Holder holder(file);
        ASSERT_TRUE(holder.holds());
        ASSERT_TRUE(QFile::rename(file, renamed));
        EXPECT_TRUE(held_open::isHeldOpen(renamed));
    }
    // Held by this process.
    QFile own(renamed);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(held_open::isHeldOpen(renamed));
}

// A FAT image mounted by fusefat in the foreground, its program a child of the test, which stops
// and continues it as a stalled network mount stops and goes on. Every stat goes to the program
// (nothing is answered from the kernel's cache).
class StallingMount {
public:
    explicit StallingMount(const QString& folder)
        : fFolder(folder)
    {
        const QString image = folder + QStringLiteral(".img");
        QDir().mkpath(folder);
        if (!testing_support::runQuietly({ "truncate", "-s", "16M", image.toStdString() })
            || !testing_support::runQuietly({ "mkfs.vfat", image.toStdString() }))
            return;
        fProgram.start(QStringLiteral("fusefat"),
            { QStringLiteral("-f"), QStringLiteral("-o"),
                QStringLiteral("rw+,attr_timeout=0,entry_timeout=0"), image, folder });
        if (!fProgram.waitForStarted(30'000))
            return;
        // Mounted once the folder is a mount of its own.
        for (int tries = 0; tries < 600 && !fMounted; ++tries) {
            QFile mounts(QStringLiteral("/proc/self/mountinfo"));
            fMounted = mounts.open(QIODevice::ReadOnly)
                && mounts.readAll().contains(" " + QFile::encodeName(folder) + " ");
            if (!fMounted && !fProgram.waitForFinished(100) && fProgram.state() == QProcess::NotRunning)
                return;
        }
    }
    ~StallingMount()
    {
        go();
        testing_support::runQuietly({ "fusermount", "-u", "-z", fFolder.toStdString() });
        fProgram.terminate();
        if (!fProgram.waitForFinished(30'000))
            fProgram.kill();
        fProgram.waitForFinished(30'000);
    }
    bool mounted() const { return fMounted; }
    // Stopped once every thread of the program is: a thread busy at the signal would otherwise
    // still answer the next request.
    void stall()
    {
        const auto pid = pid_t(fProgram.processId());
        ::kill(pid, SIGSTOP);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (;;) {
            bool stopped = true;
            for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
                const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
                // The state follows the command's closing bracket; a thread that ended counts.
                const qsizetype close = text.lastIndexOf(')');
                stopped = stopped && (close < 0 || QByteArray("TtZX").contains(text.mid(close + 2, 1)));
            }
            if (stopped || !QFileInfo::exists(tasks))
                return;
            // Asked again a millisecond later: the threads that are still to stop get the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void go() { ::kill(pid_t(fProgram.processId()), SIGCONT); }

private:
    QString fFolder;
    QProcess fProgram;
    bool fMounted = false;
};

TEST(HeldOpenFilesTest, aProcessHoldingAFileOnAStalledMountHoldsNothingUp)
{
    QTemporaryDir dir;
    StallingMount mount(dir.filePath(QStringLiteral("stick")));
    ASSERT_TRUE(mount.mounted()) << "cannot mount a FAT image (fusefat, /dev/fuse)";
    const QString far = dir.filePath(QStringLiteral("stick/far.wma"));
    writeFile(far, "far away");
    const Holder farHolder(far);
    ASSERT_TRUE(farHolder.holds());
    const QString near = dir.filePath(QStringLiteral("near.wma"));
    writeFile(near, "near");
    const Holder nearHolder(near);
    ASSERT_TRUE(nearHolder.holds());

    mount.stall();
    auto asked = std::async(std::launch::async, [&] { return held_open::isHeldOpen(near); });
    const bool answered = asked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    mount.go(); // an answer that waited on the mount comes now, so that the test ends
    EXPECT_TRUE(answered) << "the question waited on the stalled mount";
    EXPECT_TRUE(asked.get());
}

// The question about a file on the stalled mount itself waits for the mount, away from the
// window's thread: the window's timer goes on firing meanwhile, and the answer comes once the
// mount goes on.
TEST(HeldOpenFilesTest, aQuestionThatWaitsOnAStalledMountLeavesTheWindowAnswering)
{
    int argc = 1;
    char name[] = "held_open_files_tests";
    char* argv[] = { name, nullptr };
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    StallingMount mount(dir.filePath(QStringLiteral("stick")));
    ASSERT_TRUE(mount.mounted()) << "cannot mount a FAT image (fusefat, /dev/fuse)";
    const QString far = dir.filePath(QStringLiteral("stick/far.wma"));
    writeFile(far, "far away");
    const Holder holder(far);
    ASSERT_TRUE(holder.holds());

    int ticks = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (++ticks == 5)
            mount.go();
    });
    window.start(20);
    // A watchdog that lets the mount go on should the window's thread itself wait on it.
    std::promise<void> answeredPromise;
    std::thread watchdog([&, answered = answeredPromise.get_future()] {
        if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            mount.go();
    });
    mount.stall();
    bool held = false;
    held_open::awayFromWindowThread([&] { held = held_open::isHeldOpen(far); });
    answeredPromise.set_value();
    watchdog.join();
    // The holder ends only once the mount answers its file's close.
    mount.go();
    EXPECT_GE(ticks, 5) << "the window did not answer while the question waited";
    EXPECT_TRUE(held);
}

} // namespace
