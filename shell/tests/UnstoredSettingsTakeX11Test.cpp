// A take in every program that records, over settings that cannot be stored: a first start whose
// settings folder is read-only, and a settings file that cannot be read (mode 0). The installation
// registered the recorder component and the office add-in machine-wide. Each program works on with
// the first-run recording options it could not store, so Record records at once and the take
// ends in a file. Tellora and SoundDialog2 run as child processes on a virtual X screen of their
// own with openbox, driven by their keys; the word processor's stand-in runs its script with the
// add-in's recorder window. The recorder component is the real one (microphone: the file-backed
// capture device), and what is left on disk is read by ffprobe and unzip.
#include "platform/registry/Registry.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FreshHivesTest.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/WebEngineTesting.h"
#include "testing/WindowManager.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::registry::Registry;
using testing_support::processEventsUntil;
using testing_support::WindowManager;

// Part of what each program says about the settings file.
const QString kTold = QStringLiteral("changes to the settings will not be kept");
// The add-in's button on the word processor's ribbon, and "annual report" in report.docx.
constexpr char kRibbonButton[] = "adxRibbonButtonC0DF244875D54077B6E773F31D469CCB";
constexpr int kPhraseStart = 22;
constexpr int kPhraseEnd = 35;

enum class Settings {
    ReadOnlyFolder, // a first start: the settings folder is read-only and holds no settings file
    Unreadable, // the settings file cannot be read (mode 0)
};

enum class Program { Tellora, SoundDialog2, WordAddIn };

struct Case {
    const char* name;
    Program program;
    Settings settings;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sound files of a folder.
QStringList soundsIn(const QString& folder)
{
    return QDir(folder).entryList(
        { QStringLiteral("*.wma"), QStringLiteral("*.mp3"), QStringLiteral("*.wav") }, QDir::Files);
}

class UnstoredSettingsTakeTest : public testing_support::FreshHivesTest,
                                 public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        // The installation's registrations: the recorder component and the word processor's add-in
        // in the machine's hive, which the user's settings do not hold.
        ASSERT_EQ(testing_support::registerRealRecorder().exitCode, 0);
        const auto addIn = testing_support::runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH });
        ASSERT_EQ(addIn.exitCode, 0) << addIn.err;
        const fs::path machine = Registry::hiveFile(Hive::LocalMachine);
        fs::create_directories(machine.parent_path());
        fs::rename(Registry::hiveFile(Hive::CurrentUser), machine);

        scratch = testing_support::TestEnvironment::makeScratchDir("unstored-take");
        microphone = scratch / "microphone.wav";
        testing_support::writePcmWav(
            microphone, 22050, 1, testing_support::sineSamples(440.0, 22050, 60.0, 9000.0));
        voice = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + QStringLiteral("/My Voice Messages");
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        unreadable.reset();
        readOnly.reset();
        windowManager.stop();
    }

    // Settings that cannot be stored, as the case has them; the settings file is what stays.
    void refuseSettings(Settings settings)
    {
        settingsFile = Registry::hiveFile(Hive::CurrentUser);
        fs::create_directories(settingsFile.parent_path());
        if (settings == Settings::Unreadable)
            std::ofstream(settingsFile) << "[Software\\Brellion\\Tellora]\n\"Volume\"=int:-800\n";
        settingsBefore = fileText(settingsFile);
        hadFile = fs::exists(settingsFile);
        if (settings == Settings::Unreadable)
            unreadable.emplace(settingsFile);
        else
            readOnly.emplace(settingsFile.parent_path());
    }

    void startProgram(const QString& path, const QStringList& arguments, const char* platform)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("QT_LOGGING_RULES", "tellora.soundmgr.debug=true");
        environment.insert("TELLORA_CAPTURE_FILE", QString::fromStdString(microphone.string()));
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier(testing_support::keepPermissionsBindingAfterExec);
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { log += QString::fromLocal8Bit(process.readAllStandardError()); });
        process.start(path, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    bool waitForLog(const QString& text, int milliseconds = 30000)
    {
        return processEventsUntil(
                   [&] { return log.contains(text) || process.state() == QProcess::NotRunning; },
                   milliseconds)
            && log.contains(text);
    }
    bool waitForExit(int milliseconds = 120000)
    {
        return processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, milliseconds);
    }
    static void saveScreen(const QString& name)
    {
        testing_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
    }

    // A program with a window of its own on the screen: the settings message is answered, then
    // Alt+R records, the take grows, Alt+S stops it and it is stored in the voice-message folder.
    // SoundDialog2's first take opens the help beside the window, which leaves the window the keys.
    void recordThroughTheKeys(const QString& path, const QString& name, bool helpComesWithTheTake)
    {
        ASSERT_NO_FATAL_FAILURE(windowManager.start());
        // SoundDialog2 opens its recording page in the browser engine when a take starts.
        testing_support::prepareWebEngine();
        ASSERT_NO_FATAL_FAILURE(startProgram(path, {}, "xcb"));
        // The one message about the settings file, in a box over the window: the user reads it
        // and closes it. The box may map before the window or after it: of the program's two
        // windows, the box is the smaller.
        ASSERT_TRUE(waitForLog(kTold)) << log.toStdString();
        std::vector<std::string> windows;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                windows = WindowManager::windowsOf(process.processId());
                const bool framed = std::all_of(windows.begin(), windows.end(),
                    [](const std::string& window) { return !WindowManager::frameOf(window).isEmpty(); });
                return (windows.size() >= 2 && framed) || process.state() == QProcess::NotRunning;
            },
            30000))
            << "no message box beside the window:\n"
            << log.toStdString();
        ASSERT_GE(windows.size(), 2u) << log.toStdString();
        const auto area = [](const std::string& window) {
            const QRect frame = WindowManager::frameOf(window);
            return frame.width() * frame.height();
        };
        std::sort(windows.begin(), windows.end(),
            [&](const std::string& a, const std::string& b) { return area(a) > area(b); });
        const std::string main = windows.front();
        const std::string box = windows.back();
        saveScreen(name + QStringLiteral("-told"));
        ASSERT_TRUE(WindowManager::activate(box));
        ASSERT_TRUE(WindowManager::pressKeys({ "key", "Return" }));
        ASSERT_TRUE(processEventsUntil([&] {
            const auto now = WindowManager::windowsOf(process.processId());
            return std::find(now.begin(), now.end(), box) == now.end();
        })) << "the box stays";
        const QStringList before = soundsIn(voice);

        ASSERT_TRUE(WindowManager::activate(main));
        ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "r", "keyup", "alt" }));
        // A take is prepared paused and then runs at once, as the first-run options say; a take
        // that is to wait paused stays there.
        const bool recording = waitForLog(QStringLiteral("new state: SoundMgrRecording"));
        saveScreen(name + QStringLiteral("-record"));
        ASSERT_TRUE(recording) << "Record records at once:\n" << log.toStdString();
        // The take's working WAV grows in its record of the take journal.
        ASSERT_TRUE(processEventsUntil([&] { return secondsRecorded() >= 1.5; })) << log.toStdString();
        if (helpComesWithTheTake) {
            ASSERT_TRUE(processEventsUntil([&] {
                const auto now = WindowManager::windowsOf(process.processId());
                return std::any_of(now.begin(), now.end(), [&](const std::string& window) {
                    return window != main && !WindowManager::frameOf(window).isEmpty();
                });
            })) << "no help beside the window:\n"
                << log.toStdString();
            saveScreen(name + QStringLiteral("-help"));
        }
        // The help the take brought stands beside the window and leaves it the keys: Alt+S stops
        // the take without the user going back to the window first.
        EXPECT_EQ(WindowManager::activeWindow(), main);
        ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "s", "keyup", "alt" }));
        ASSERT_TRUE(waitForLog(QStringLiteral("new state: SoundMgrIdle"), 60000)) << log.toStdString();
        QStringList added;
        ASSERT_TRUE(processEventsUntil([&] {
            added = soundsIn(voice);
            for (const QString& old : before)
                added.removeAll(old);
            return !added.isEmpty();
        })) << "no take in "
            << voice.toStdString() << "\n"
            << log.toStdString();
        saveScreen(name + QStringLiteral("-stored"));
        const auto probe = testing_support::ffprobe((voice + u'/' + added.first()).toStdString());
        ASSERT_TRUE(probe && probe->stream("audio")) << added.first().toStdString();
        EXPECT_GE(std::stod(probe->formatValue("duration")), 1.0);
    }

    // The longest working WAV (22050 Hz mono 16-bit) of the take journal, in seconds.
    static double secondsRecorded()
    {
        double seconds = 0;
        const fs::path takes = testing_support::TestEnvironment::dataHome() / "Tellora" / "Takes";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(takes, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".wav" && it->is_regular_file(ec))
                seconds = std::max(seconds, (double(it->file_size(ec)) - 44.0) / (22050.0 * 2.0));
        }
        return seconds;
    }

    // The word processor's stand-in with the add-in: its recorder window over the selected words,
    // Record, and the window closed while the take records, which stores the take into the
    // document; the changed document is saved.
    void recordInTheWordProcessor(const QString& name)
    {
        const fs::path document = scratch / "report.docx";
        fs::copy_file(fs::path(OFFICE_FIXTURES) / "report.docx", document);
        fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write);
        const fs::path script = scratch / "script.txt";
        // The user speaks for a moment after the take has started: the take's length.
        std::ofstream(script) << "wait " << kRibbonButton << " 20000\n"
                              << "select " << kPhraseStart << ' ' << kPhraseEnd << "\n"
                              << "click " << kRibbonButton << "\n"
                              << "wait btnRecord 20000\n"
                              << "press btnRecord\n"
                              << "wait btnPauseRec 30000\n"
                              << "pause 1500\n"
                              << "grab " << TELLORA_SCREENSHOT_DIR << "/" << name.toStdString() << ".png\n"
                              << "close\n"
                              << "wait saveChanges 60000\n"
                              << "press saveChanges/Save\n";
        fs::create_directories(TELLORA_SCREENSHOT_DIR);
        ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(OFFICE_HOST_PROGRAM),
            { QString::fromStdString(document.string()), QStringLiteral("--script"),
                QString::fromStdString(script.string()) },
            "offscreen"));
        ASSERT_TRUE(waitForExit()) << log.toStdString();
        // The script's lines all ran.
        EXPECT_EQ(process.exitCode(), 0) << log.toStdString();
        EXPECT_TRUE(log.contains(kTold)) << log.toStdString();
        const auto comments
            = testing_support::runProgram({ "unzip", "-p", document.string(), "word/comments.xml" });
        EXPECT_NE(comments.out.find("Tellora"), std::string::npos)
            << "the take is a voice comment of the document:\n"
            << comments.out;
    }

    WindowManager windowManager;
    fs::path scratch;
    fs::path microphone;
    QString voice;
    fs::path settingsFile;
    std::string settingsBefore;
    bool hadFile = false;
    std::optional<testing_support::ReadOnlyFolder> readOnly;
    std::optional<testing_support::UnreadableFile> unreadable;
    QProcess process;
    QString log;
};

TEST_P(UnstoredSettingsTakeTest, RecordRecordsAtOnceAndTheTakeIsStored)
{
    const Case& c = GetParam();
    const QString name = QStringLiteral("UnstoredSettingsTake-%1").arg(QLatin1String(c.name));
    refuseSettings(c.settings);
    switch (c.program) {
    case Program::Tellora:
        recordThroughTheKeys(QStringLiteral(TELLORA_PROGRAM), name, false);
        break;
    case Program::SoundDialog2:
        recordThroughTheKeys(QStringLiteral(SOUNDDIALOG2_PROGRAM), name, true);
        break;
    case Program::WordAddIn:
        recordInTheWordProcessor(name);
        break;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    unreadable.reset();
    readOnly.reset();
    EXPECT_EQ(fs::exists(settingsFile), hadFile);
    EXPECT_EQ(fileText(settingsFile), settingsBefore) << "the settings file stays as it was";
    EXPECT_EQ(log.count(kTold), 1) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, UnstoredSettingsTakeTest,
    ::testing::Values(Case { "Tellora_ReadOnlyFolder", Program::Tellora, Settings::ReadOnlyFolder },
        Case { "Tellora_Unreadable", Program::Tellora, Settings::Unreadable },
        Case { "SoundDialog2_ReadOnlyFolder", Program::SoundDialog2, Settings::ReadOnlyFolder },
        Case { "SoundDialog2_Unreadable", Program::SoundDialog2, Settings::Unreadable },
        Case { "WordAddIn_ReadOnlyFolder", Program::WordAddIn, Settings::ReadOnlyFolder },
        Case { "WordAddIn_Unreadable", Program::WordAddIn, Settings::Unreadable }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
