// The three programs that record, ended from outside during a take as a desktop ends them: the
// window's close request through the window manager, and SIGTERM, SIGINT and SIGHUP to the
// process. Each case runs the real program as a child process on a virtual X screen of its own
// with openbox, over the real recorder component (microphone: the file-backed capture device;
// speaker: the private PulseAudio server) in WAV mode, so that a take is converted into its stored
// WMA file when it ends. What counts is what is left on disk, read by ffprobe, and how the program
// ends.
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/TAudioFormat.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/RepeatedSignals.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/WebEngineTesting.h"
#include "testing/WindowManager.h"
#include "zavrec/VoiceRecorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using testing_support::processEventsUntil;
using testing_support::WindowManager;

struct Program {
    const char* name;
    const char* path;
    // The photo viewer records a photo's comment beside the photo, and its close box ends the
    // take but leaves the window open.
    bool photoViewer = false;
    // A take opens the recording help in a window of its own beside the program's (which takes
    // the focus).
    bool helpOpensWithTake = false;
};

const Program kTellora { "Tellora", TELLORA_PROGRAM };
const Program kSoundDialog2 { "SoundDialog2", SOUNDDIALOG2_PROGRAM, false, true };
const Program kZavViewRec { "ZavViewRec", ZAVVIEWREC_PROGRAM, true };

// How the program is ended from outside.
enum class Road {
    CloseRequest, // the window manager's close request, as the close box sends it
    Signal, // a signal to the process
    StopThenAltF4, // Stop and at once Alt+F4: the close request comes while the take converts
};

struct Ending {
    const char* name;
    Road road;
    int signal = 0;
};

const Ending kCloseRequest { "CloseRequest", Road::CloseRequest };
const Ending kTerminate { "SIGTERM", Road::Signal, SIGTERM }; // a log-out, a shut-down, kill
const Ending kInterrupt { "SIGINT", Road::Signal, SIGINT }; // Ctrl+C in the terminal
const Ending kHangUp { "SIGHUP", Road::Signal, SIGHUP }; // the terminal went away
const Ending kStopThenAltF4 { "StopThenAltF4", Road::StopThenAltF4 };

struct Case {
    Program program;
    Ending ending;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.program.name << " " << c.ending.name;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a folder with their contents.
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = fileBytes(folder + QLatin1Char('/') + name);
    return files;
}

// The working WAV the running take grows (22050 Hz mono 16-bit), in its record of the take
// journal under the test's XDG_DATA_HOME; empty while there is none.
QString growingTake()
{
    QString newest;
    QDateTime newestTime;
    QDirIterator it(QString::fromStdString(testing_support::TestEnvironment::dataHome().string()),
        { QStringLiteral("*.wav") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".trans.wav")))
            continue;
        const QDateTime modified = it.fileInfo().lastModified();
        if (newest.isEmpty() || modified > newestTime) {
            newest = path;
            newestTime = modified;
        }
    }
    return newest;
}

double secondsIn(const QString& workingWav)
{
    const qint64 bytes = QFileInfo(workingWav).size();
    return bytes > 44 ? double(bytes - 44) / (22050.0 * 2.0) : 0.0;
}

// An earlier take of the folder, as the program stores them: WMA, made by ffmpeg.
void writeEarlierTake(const fs::path& wav, const QString& wma)
{
    testing_support::writePcmWav(wav, 22050, 1, testing_support::sineSamples(330.0, 22050, 1.5, 8000.0));
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a",
        "wmav2", "-b:a", "32k", wma.toStdString() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

void writePicture(const QString& path, const QColor& colour)
{
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path));
}

class ProgramEndFixture : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty())
            << "run through test.sh, which starts the private server";
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        // SoundDialog2 opens its recording page in the browser engine when a take starts.
        testing_support::prepareWebEngine();
        ASSERT_NO_FATAL_FAILURE(windowManager.start());

        scratch = testing_support::TestEnvironment::makeScratchDir("program-end");
        microphone = scratch / "microphone.wav";
        testing_support::writePcmWav(
            microphone, 22050, 1, testing_support::sineSamples(440.0, 22050, 60.0, 9000.0));
        folder = QString::fromStdString((scratch / "voice").string());
        QDir().mkpath(folder);

        using namespace tellora;
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(folder));
        AppProps::setRecordingMode(rmWav);
        // Instant recording: Record records at once in every program, not first waiting paused.
        constexpr int kInstantRecording = 4;
        AppProps::setRecordingOptions(AppProps::getRecordingOptions() | kInstantRecording);
        for (const char* purpose : { "default", "foto", "email" })
            AppProps::setPreferredAudioFormat(QString::fromLatin1(purpose), tafWma);
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        windowManager.stop();
    }

    void startProgram(const Program& which, const QStringList& arguments)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LOGGING_RULES", "tellora.soundmgr.debug=true");
        environment.insert("TELLORA_CAPTURE_FILE", QString::fromStdString(microphone.string()));
        program.setProcessEnvironment(environment);
        QObject::connect(&program, &QProcess::readyReadStandardError,
            [this] { log += QString::fromLocal8Bit(program.readAllStandardError()); });
        program.start(QString::fromLatin1(which.path), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(program.processId());
                return !windows.empty() || program.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_FALSE(windows.empty()) << which.name << " showed no window: " << log.toStdString();
    }

    bool logShows(const QString& text) const { return log.contains(text); }
    bool waitForLog(const QString& text, int milliseconds = 30000)
    {
        return processEventsUntil(
                   [&] { return logShows(text) || program.state() == QProcess::NotRunning; }, milliseconds)
            && logShows(text);
    }
    bool waitForExit(int milliseconds = 60000)
    {
        return processEventsUntil([&] { return program.state() == QProcess::NotRunning; }, milliseconds);
    }
    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    static int greenPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                n += c.green() > 200 && c.red() < 60 && c.blue() < 60;
            }
        return n * 4;
    }
    static void saveScreen(const QString& name) { testing_support::saveScreenshot(screen(), name); }

    // Starts the program over a folder with an earlier take that a new one must not replace:
    // message.wma in the voice folder; for the photo viewer, the first photo's comment in the
    // photo folder, the viewer showing the second photo, whose comment a take records.
    void startOverAnEarlierTake(const Program& which)
    {
        QStringList arguments;
        if (which.photoViewer) {
            for (auto [picture, colour] : { std::pair { "a.png", QColor(Qt::red) },
                     std::pair { "b.png", QColor(Qt::green) }, std::pair { "c.png", QColor(Qt::blue) } })
                ASSERT_NO_FATAL_FAILURE(writePicture(folder + "/" + picture, colour));
            ASSERT_NO_FATAL_FAILURE(writeEarlierTake(scratch / "a.wav", folder + "/a.wma"));
            arguments << folder + "/b.png";
        } else {
            ASSERT_NO_FATAL_FAILURE(writeEarlierTake(scratch / "message.wav", folder + "/message.wma"));
        }
        ASSERT_NO_FATAL_FAILURE(startProgram(which, arguments));
        if (which.photoViewer) {
            // The take is the shown photo's comment: the user waits for the green photo.
            ASSERT_TRUE(processEventsUntil([&] { return greenPixels(screen()) > 300 * 200; }, 30000))
                << "the photo is not shown";
        }
    }

    // Alt+R on the program's window, as the user starts a take.
    void pressRecord()
    {
        ASSERT_TRUE(WindowManager::activate(windows.front()));
        ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "r", "keyup", "alt" }));
    }

    WindowManager windowManager;
    fs::path scratch;
    fs::path microphone;
    QString folder;
    QProcess program;
    QString log;
    std::vector<std::string> windows;
};

class ProgramEndTest : public ProgramEndFixture, public ::testing::WithParamInterface<Case> { };

TEST_P(ProgramEndTest, TheTakeIsStoredWholeAndTheProgramEndsByItself)
{
    const Case& c = GetParam();
    const QString name
        = QStringLiteral("ProgramEnd-%1-%2").arg(QLatin1String(c.program.name), QLatin1String(c.ending.name));

    ASSERT_NO_FATAL_FAILURE(startOverAnEarlierTake(c.program));
    const std::map<QString, QByteArray> before = folderContents(folder);

    ASSERT_NO_FATAL_FAILURE(pressRecord());
    ASSERT_TRUE(waitForLog(QStringLiteral("new state: SoundMgrRecording"))) << log.toStdString();
    QString take;
    ASSERT_TRUE(processEventsUntil([&] {
        take = growingTake();
        return !take.isEmpty() && secondsIn(take) >= 2.0;
    })) << "the take does not grow: "
        << take.toStdString() << "\n"
        << log.toStdString();
    if (c.program.helpOpensWithTake) {
        ASSERT_TRUE(processEventsUntil([&] {
            return WindowManager::windowsOf(program.processId()).size() >= 2;
        })) << "no recording help";
    }
    saveScreen(name + "-recording");

    const double recorded = secondsIn(take);
    switch (c.ending.road) {
    case Road::CloseRequest:
        ASSERT_TRUE(WindowManager::requestClose(windows.front()));
        break;
    case Road::StopThenAltF4:
        // The user comes back to the program's window from the help.
        ASSERT_TRUE(WindowManager::activate(windows.front()));
        ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "s", "key", "F4", "keyup", "alt" }));
        break;
    case Road::Signal:
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.ending.signal), 0);
        break;
    }

    if (c.ending.road == Road::CloseRequest && c.program.photoViewer) {
        // The viewer's close box ends the take and keeps the window; the desktop's end then
        // ends the program.
        ASSERT_TRUE(waitForLog(QStringLiteral("new state: SoundMgrIdle"))) << log.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
        EXPECT_FALSE(WindowManager::windowsOf(program.processId()).empty());
        saveScreen(name + "-after-close");
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    }
    ASSERT_TRUE(waitForExit()) << c.program.name << " did not end by itself:\n" << log.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    if (c.ending.road == Road::StopThenAltF4) {
        // The close request came while the take was being stopped and converted, and waited.
        EXPECT_TRUE(logShows(QStringLiteral("ending SoundMgrStoppingrecord first"))) << log.toStdString();
    }

    // One new file, the take, whole: its length is about what was recorded; the earlier files
    // as they were.
    const std::map<QString, QByteArray> after = folderContents(folder);
    QStringList added;
    for (const auto& [file, bytes] : after) {
        const auto earlier = before.find(file);
        if (earlier == before.end())
            added << file;
        else
            EXPECT_EQ(bytes, earlier->second) << file.toStdString() << " was changed";
    }
    for (const auto& [file, bytes] : before)
        EXPECT_TRUE(after.count(file)) << file.toStdString() << " is gone";
    ASSERT_EQ(added.size(), 1) << "new files: " << added.join(' ').toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(added.first().endsWith(QLatin1String(".wma"))) << added.first().toStdString();
    const auto probe = testing_support::ffprobe((folder + "/" + added.first()).toStdString());
    ASSERT_TRUE(probe && probe->stream("audio")) << added.first().toStdString();
    const double duration = std::stod(probe->formatValue("duration"));
    EXPECT_GE(duration, recorded - 0.5) << "recorded " << recorded << " s";
    EXPECT_LE(duration, recorded + 5.0) << "recorded " << recorded << " s";
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramEndTest,
    ::testing::Values(Case { kTellora, kCloseRequest }, Case { kTellora, kTerminate },
        Case { kTellora, kInterrupt }, Case { kTellora, kHangUp }, Case { kTellora, kStopThenAltF4 },
        Case { kSoundDialog2, kCloseRequest }, Case { kSoundDialog2, kTerminate },
        Case { kSoundDialog2, kInterrupt }, Case { kSoundDialog2, kHangUp },
        Case { kSoundDialog2, kStopThenAltF4 }, Case { kZavViewRec, kCloseRequest },
        Case { kZavViewRec, kTerminate }, Case { kZavViewRec, kInterrupt }, Case { kZavViewRec, kHangUp }),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(info.param.program.name) + "_" + info.param.ending.name;
    });

// A take whose preparation fails shows the failure in a box; a log-out (or Ctrl+C, or the
// terminal going away) while that box waits for its OK does not wait for it: the program ends by
// itself with 0, as with no take, and the box's words stay in its log. The microphone cannot be
// opened (its file is not there), so the component answers "Error configuring audio subsystem"
// in either mode.
struct FailedTakeCase {
    Program program;
    Ending ending;
    TRecorderMode mode;
};

void PrintTo(const FailedTakeCase& c, std::ostream* out)
{
    *out << c.program.name << " " << c.ending.name << (c.mode == rmWav ? " WAV" : " WMA");
}

class FailedTakeEndTest : public ProgramEndFixture, public ::testing::WithParamInterface<FailedTakeCase> { };

TEST_P(FailedTakeEndTest, TheErrorBoxOfAFailedTakeDoesNotHoldUpTheEnd)
{
    const FailedTakeCase& c = GetParam();
    const QString name = QStringLiteral("ProgramEnd-failed-take-%1-%2-%3")
                             .arg(QLatin1String(c.program.name), QLatin1String(c.ending.name),
                                 QLatin1String(c.mode == rmWav ? "wav" : "wma"));
    tellora::AppProps::setRecordingMode(c.mode);
    microphone = scratch / "unplugged.wav";
    ASSERT_NO_FATAL_FAILURE(startOverAnEarlierTake(c.program));
    const std::map<QString, QByteArray> before = folderContents(folder);

    ASSERT_NO_FATAL_FAILURE(pressRecord());
    std::vector<std::string> boxes;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            boxes = WindowManager::modalWindowsOf(program.processId());
            return !boxes.empty() || program.state() == QProcess::NotRunning;
        },
        60000))
        << "no box told of the failed take:\n"
        << log.toStdString();
    ASSERT_FALSE(boxes.empty()) << log.toStdString();
    saveScreen(name);

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.ending.signal), 0);
    ASSERT_TRUE(waitForExit()) << c.program.name << " waits for its box to be answered:\n"
                               << log.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(logShows(QStringLiteral("Error configuring audio subssystem"))) << log.toStdString();
    // No take was made: the folder is as it was, with no name left reserved.
    EXPECT_EQ(folderContents(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, FailedTakeEndTest,
    ::testing::Values(FailedTakeCase { kTellora, kTerminate, rmWma },
        FailedTakeCase { kTellora, kHangUp, rmWav }, FailedTakeCase { kSoundDialog2, kTerminate, rmWma },
        FailedTakeCase { kSoundDialog2, kInterrupt, rmWav },
        FailedTakeCase { kZavViewRec, kTerminate, rmWma }),
    [](const ::testing::TestParamInfo<FailedTakeCase>& info) {
        return std::string(info.param.program.name) + "_" + info.param.ending.name
            + (info.param.mode == rmWav ? "_WAV" : "_WMA");
    });

// The desktop may send its end signals more than once (a log-out's SIGTERM and then the terminal's
// SIGHUP, Ctrl+C pressed again): the test sends the signal over and over, from the first until the
// process is gone, so that some arrive while the program tears down after its main loop. Each one
// ends the program no other way than the first: by itself, with 0, and the folder as it was.
class RepeatedEndSignalsTest : public ProgramEndFixture, public ::testing::WithParamInterface<Case> { };

TEST_P(RepeatedEndSignalsTest, SignalsUntilTheProgramIsGoneEndItWithZero)
{
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOverAnEarlierTake(c.program));
    const std::map<QString, QByteArray> before = folderContents(folder);
    const int sent = testing_support::signalUntilEnded(program, c.ending.signal);
    ASSERT_GE(sent, 0) << c.program.name << " did not end:\n" << log.toStdString();
    EXPECT_GE(sent, 1);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
        << "ended by a signal after " << sent << " signals:\n"
        << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_EQ(folderContents(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, RepeatedEndSignalsTest,
    ::testing::Values(
        Case { kTellora, kTerminate }, Case { kSoundDialog2, kHangUp }, Case { kZavViewRec, kInterrupt }),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(info.param.program.name) + "_" + info.param.ending.name;
    });

} // namespace
