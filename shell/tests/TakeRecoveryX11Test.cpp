// Takes left by killed programs, met by the real programs starting over them on a laptop's
// desktop (Xvfb at 1366 x 768 with openbox): Tellora and SoundDialog2 started at the same moment
// over two hundred records of the take journal each show their window, recover the takes beside
// it (each take once, between the two of them), and each tells what it recovered once, in a box
// that lies inside the work area. An empty reservation such a take left in the voice folder is a
// message without sound at every start, never an error box.
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "sounds/takes/TakeRecord.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/WindowManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <memory>
#include <sys/xattr.h>

namespace {

namespace fs = std::filesystem;
using testing_support::processEventsUntil;
using testing_support::WindowManager;

// What a folder holds, every name under it, for a failure's message.
std::string leftIn(const fs::path& folder)
{
    std::string names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        names += fs::relative(it->path(), folder).string() + ' ';
    return names.empty() ? std::string("nothing") : names;
}

struct Started {
    const char* name;
    std::unique_ptr<QProcess> process;
    QString log;
    std::vector<std::string> windows;
};

class TakeRecoveryDesktopTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
        voice = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("voice").string());
        tellora::AppProps::createInstance(QString::fromLatin1(tellora::AppProps::kMainModule));
        tellora::AppProps::setMurmexNotesDirectory(tellora::DirectoryInfo::create(voice));
        journal = testing_support::TestEnvironment::dataHome() / "Tellora" / "Takes";
    }

    void TearDown() override
    {
        for (Started& program : programs)
            if (program.process && program.process->state() != QProcess::NotRunning) {
                program.process->kill();
                program.process->waitForFinished(5000);
            }
        windowManager.stop();
    }

    Started& start(const char* name, const char* path, const QStringList& arguments)
    {
        programs.push_back({ name, std::make_unique<QProcess>(), {}, {} });
        Started& started = programs.back();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LOGGING_RULES", "tellora.soundmgr.info=true");
        started.process->setProcessEnvironment(environment);
        QProcess* process = started.process.get();
        QString* log = &started.log;
        QObject::connect(process, &QProcess::readyReadStandardError,
            [process, log] { *log += QString::fromLocal8Bit(process->readAllStandardError()); });
        process->start(QString::fromLatin1(path), arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << name;
        return started;
    }

    WindowManager windowManager;
    QString voice;
    fs::path journal;
    std::deque<Started> programs;
};

TEST_F(TakeRecoveryDesktopTest, TwoProgramsStartedTogetherShowTheirWindowsAndTellOnceInABoxThatFits)
{
    constexpr int kTakes = 200;
    for (int i = 0; i < kTakes; ++i) {
        const fs::path record = journal / ("20261201-101010-" + std::to_string(10000 + i));
        fs::create_directories(record);
        // The origin the journal makes every record with: this machine's.
        const QByteArray origin = tellora::TakeRecord::thisMachine();
        testing_support::writeFileBytes(
            record / "origin", testing_support::Bytes(origin.begin(), origin.end()));
        testing_support::writeFileBytes(record / "message.wav",
            testing_support::pcmWavWithoutSizes(
                22050, 1, testing_support::sineSamples(300.0 + i, 22050, 0.05)));
    }

    Started& tellora = start("Tellora", TELLORA_PROGRAM, {});
    Started& dialog = start(
        "SoundDialog2", SOUNDDIALOG2_PROGRAM, { QStringLiteral("--module"), QStringLiteral("base-exe") });
    for (Started* program : { &tellora, &dialog })
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return !(program->windows = WindowManager::windowsOf(program->process->processId())).empty();
            },
            60000))
            << program->name << " showed no window: " << program->log.toStdString();
    ASSERT_TRUE(processEventsUntil(
        [&] { return fs::is_empty(journal) && QDir(voice).entryList(QDir::Files).size() == kTakes; }, 120000))
        << "the takes were not all recovered: " << QDir(voice).entryList(QDir::Files).size() << " of "
        << kTakes << " in the voice folder; left in the journal: " << leftIn(journal)
        << "\nTellora: " << tellora.log.toStdString() << "\nSoundDialog2: " << dialog.log.toStdString();

    // Together they recovered each take once; each tells of the takes it recovered, once.
    const auto recoveredBy = [](const Started& program) {
        return static_cast<int>(program.log.count(QStringLiteral("recovered a take into")));
    };
    EXPECT_TRUE(
        processEventsUntil([&] { return recoveredBy(tellora) + recoveredBy(dialog) >= kTakes; }, 30000));
    EXPECT_EQ(recoveredBy(tellora) + recoveredBy(dialog), kTakes);
    for (Started* program : { &tellora, &dialog }) {
        SCOPED_TRACE(program->name);
        if (recoveredBy(*program) == 0)
            continue;
        std::vector<std::string> windows;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(program->process->processId());
                return windows.size() >= 2;
            },
            30000))
            << "no message about the recovered takes";
        const QRect work = WindowManager::workArea();
        for (const std::string& window : windows) {
            QRect frame;
            ASSERT_TRUE(
                processEventsUntil([&] { return !(frame = WindowManager::frameOf(window)).isEmpty(); }));
            EXPECT_TRUE(work.contains(frame))
                << program->name << ": a window of " << frame.width() << " x " << frame.height() << " at ("
                << frame.x() << ", " << frame.y() << ") is not inside the work area";
        }
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
            QStringLiteral("TakeRecovery-%1").arg(QLatin1String(program->name)));
        EXPECT_EQ(windows.size(), 2u) << "one window and one box";
        // The box answered No: the folder is not opened.
        for (const std::string& window : windows)
            if (window != program->windows.front()) {
                ASSERT_TRUE(WindowManager::activate(window));
                ASSERT_TRUE(WindowManager::pressKeys({ "key", "Escape" }));
            }
        EXPECT_TRUE(processEventsUntil(
            [&] { return WindowManager::windowsOf(program->process->processId()).size() == 1; }, 30000));
    }

    for (Started* program : { &tellora, &dialog }) {
        ::kill(static_cast<pid_t>(program->process->processId()), SIGTERM);
        EXPECT_TRUE(
            processEventsUntil([&] { return program->process->state() == QProcess::NotRunning; }, 60000));
    }
}

// A take killed before its note named its reservation, or one on a stick that keeps no reservation
// mark, leaves the empty name it reserved in the voice folder, where the start cannot tell it from
// an empty file of the user's: it stays, and Tellora starts on it as on a message without sound,
// with no error box, whatever the format. A later start handing Tellora a recording is opened once
// the window has dealt with everything its start posted, so by then a box would be up.
TEST_F(TakeRecoveryDesktopTest, AnEmptyReservationLeftInTheVoiceFolderStartsWithoutAnErrorBox)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    const fs::path elsewhere = testing_support::TestEnvironment::makeScratchDir("handed");
    testing_support::writePcmWav(
        elsewhere / "tone.wav", 22050, 1, testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
    const QString handed = QString::fromStdString((elsewhere / "tone.wav").string());
    const auto titleOf = [](const std::string& window) {
        return QString::fromStdString(
            testing_support::runProgram({ "xdotool", "getwindowname", window }).out);
    };

    for (const char* name : { "message.wav", "message (2).mp3", "message (3).wma" }) {
        SCOPED_TRACE(name);
        const QString folder
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("voice").string());
        tellora::AppProps::setMurmexNotesDirectory(tellora::DirectoryInfo::create(folder));
        const QString empty = folder + QLatin1Char('/') + QLatin1String(name);
        testing_support::writeFileBytes(empty.toStdString(), {});

        Started& tellora = start("Tellora", TELLORA_PROGRAM, {});
        std::vector<std::string> windows;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(tellora.process->processId());
                return !windows.empty() && titleOf(windows.front()).contains(QLatin1String(name));
            },
            60000))
            << "Tellora did not start on " << name << ": " << tellora.log.toStdString();
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
            QStringLiteral("EmptyReservationAtStart-%1-started").arg(QFileInfo(empty).suffix()));

        Started& later = start("a later Tellora", TELLORA_PROGRAM, { handed });
        ASSERT_TRUE(later.process->waitForFinished(30000));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(tellora.process->processId());
                return std::any_of(windows.begin(), windows.end(),
                    [&](const std::string& w) { return titleOf(w).contains(QLatin1String("tone.wav")); });
            },
            30000))
            << "the handed recording was not opened";
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
            QStringLiteral("EmptyReservationAtStart-%1").arg(QFileInfo(empty).suffix()));
        EXPECT_EQ(windows.size(), 1u) << "a box over the window";
        EXPECT_TRUE(QFileInfo::exists(empty)) << "a file the start cannot prove the suite made stays";

        ::kill(static_cast<pid_t>(tellora.process->processId()), SIGTERM);
        EXPECT_TRUE(
            processEventsUntil([&] { return tellora.process->state() == QProcess::NotRunning; }, 60000));
    }
}

// An earlier build's empty reservation, whose take ended before anything was stored in it, is what
// Tellora starts on; the start's recovery removes it beside the window. The window then shows the
// folder as it is: its caption no longer names the removed file, and it holds no sound of it.
TEST_F(TakeRecoveryDesktopTest, AReservationTheStartRemovesIsNoLongerShown)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    const QString empty = voice + QStringLiteral("/message.mp3");
    testing_support::writeFileBytes(empty.toStdString(), {});
    QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(bootId.open(QIODevice::ReadOnly));
    const QByteArray mark = bootId.read(64).trimmed() + QByteArrayLiteral(" 2147483646");
    if (::setxattr(QFile::encodeName(empty).constData(), "user.tellora.reserved", mark.constData(),
            static_cast<size_t>(mark.size()), 0)
        != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes: nothing is ever removed";
    const auto titleOf = [](const std::string& window) {
        return QString::fromStdString(
            testing_support::runProgram({ "xdotool", "getwindowname", window }).out);
    };

    Started& tellora = start("Tellora", TELLORA_PROGRAM, {});
    std::vector<std::string> windows;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            windows = WindowManager::windowsOf(tellora.process->processId());
            return !windows.empty() && !QFileInfo::exists(empty)
                && !titleOf(windows.front()).contains(QLatin1String("message.mp3"));
        },
        60000))
        << "the window still shows the removed reservation: "
        << (windows.empty() ? std::string() : titleOf(windows.front()).toStdString()) << " "
        << tellora.log.toStdString();
    testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
        QStringLiteral("ReservationRemovedAtStart"));
    EXPECT_EQ(windows.size(), 1u) << "nothing to tell in a box";
    ::kill(static_cast<pid_t>(tellora.process->processId()), SIGTERM);
    EXPECT_TRUE(processEventsUntil([&] { return tellora.process->state() == QProcess::NotRunning; }, 60000));
}

} // namespace
