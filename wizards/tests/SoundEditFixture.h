#pragma once

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "sounds/FormatMgr.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/TfoWizard.h"

#include <QAbstractButton>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The sound-edit wizard over the real recorder component (registered by zavregsvr in the test's
// private registry) and the real sound manager, offscreen. The sounds are tones the component
// converts into the stored formats; ffprobe and sox judge what the wizard writes.
namespace sound_edit_fixtures {

namespace fs = std::filesystem;
using testing_support::Bytes;

constexpr std::uint32_t kRate = 22050;

// The form that opened the wizard: keeps the actions the wizard forwards to it.
class OpenerForm : public QWidget {
public:
    std::vector<int> actions;

protected:
    bool event(QEvent* e) override
    {
        if (static_cast<int>(e->type()) == tellora::WM_EXECUTE_ACTION) {
            actions.push_back(static_cast<int>(static_cast<tellora::WindowMessageEvent*>(e)->WParam()));
            return true;
        }
        return QWidget::event(e);
    }
};

// The stored formats a test sound comes in.
enum class Stored { Wma, Mp3, Adpcm, Pcm };

inline tellora::IFileInfoPtr fileInfo(const fs::path& path)
{
    return tellora::FileInfo::create(QString::fromStdString(path.string()));
}

inline double secondsOf(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file);
    return probe && probe->exitCode == 0 && !probe->formatValue("duration").empty()
        ? std::stod(probe->formatValue("duration"))
        : -1.0;
}

inline std::string codecOf(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file);
    const testing_support::ProbeSection* audio = probe ? probe->stream("audio") : nullptr;
    return audio && audio->count("codec_name") ? audio->at("codec_name") : std::string();
}

// Runs sox with args after the file as a WAV (sox reads WAV only here, so other formats go
// through ffmpeg first) and answers the number after label in what it prints; -1 without one.
inline double soxValue(const fs::path& file, std::vector<std::string> args, const std::string& label)
{
    fs::path wav = file;
    if (file.extension() != ".wav") {
        wav = file.parent_path() / (file.filename().string() + ".probe.wav");
        const auto decoded = testing_support::runProgram(
            { "ffmpeg", "-v", "error", "-y", "-i", file.string(), "-acodec", "pcm_s16le", wav.string() });
        if (decoded.exitCode != 0)
            return -1.0;
    }
    args.insert(args.begin(), { "sox", wav.string(), "-n" });
    const auto out = testing_support::runProgram(args);
    if (wav != file)
        fs::remove(wav);
    // stat prints its table on standard error.
    const auto at = out.err.find(label);
    return at == std::string::npos ? -1.0 : std::stod(out.err.substr(at + label.size()));
}

// The strongest frequency sox finds in [from, from + length) seconds of the file.
inline double frequencyOf(const fs::path& file, double from, double length)
{
    return soxValue(file, { "trim", std::to_string(from), std::to_string(length), "stat", "-freq" },
        "Rough   frequency:");
}

// The RMS amplitude sox finds in the whole file (1.0 full scale).
inline double rmsOf(const fs::path& file)
{
    return soxValue(file, { "stat" }, "RMS     amplitude:");
}

class SoundEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tellora::setLanguage(QStringLiteral("en_US"));
        testing_support::TestEnvironment::clearHives();
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { errors << msg; });
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        folder = testing_support::TestEnvironment::makeScratchDir("soundedit");
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QDir().mkpath(desktop);
        workingBefore = workingFiles();
    }
    void TearDown() override
    {
        delete window.data();
        flushEvents();
        tellora::setLibmp3lameProbe({});
        tellora::SoundMgr::freeInstance();
        tellora::SoundTrackFactory::freeFactories();
        tellora::ErrorHandler::instance().setErrorListener(nullptr);
        tellora::UserDialogs::setInstance(nullptr);
    }

    // A tone as a 16-bit PCM WAV of the test's folder.
    fs::path toneWav(const std::string& name, double seconds, double frequency, double amplitude = 8000.0)
    {
        const fs::path file = folder / name;
        testing_support::writePcmWav(
            file, kRate, 1, testing_support::sineSamples(frequency, kRate, seconds, amplitude));
        return file;
    }

    // A tone stored as the program stores sounds: converted by the component from a PCM tone.
    fs::path storedTone(const std::string& name, Stored format, double seconds, double frequency)
    {
        if (format == Stored::Pcm)
            return toneWav(name, seconds, frequency);
        const fs::path pcm = toneWav(name + ".src.wav", seconds, frequency);
        const fs::path target = folder / name;
        const tellora::TAudioFormat taf = format == Stored::Wma ? tellora::tafWma
            : format == Stored::Mp3                             ? tellora::tafMp3
                                                                : tellora::tafAdpcm;
        EXPECT_TRUE(tellora::FormatMgr::getInstance()->convertWav(fileInfo(pcm), fileInfo(target), taf));
        fs::remove(pcm);
        return target;
    }

    static tellora::ISoundTrackPtr soundOn(const fs::path& file)
    {
        return tellora::SoundTrackFactory::byName(QStringLiteral("FixedFileSoundTrackFactory"))
            ->newSoundTrack(tellora::TGlob {}, fileInfo(file), nullptr);
    }

    // The wizard as the main window opens it for the sound: owned by the opener, at the menu.
    void openWizard(const tellora::ISoundTrackPtr& sound)
    {
        window = new tellora::TfoWizard(&opener);
        window->setManager(std::make_unique<tellora::WizardManager>(window.data(), tellora::wpDontCare));
        tellora::SoundTrackList sounds;
        sounds.Add(sound);
        window->Manager()->setSounds(&sounds);
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSoundEdit"));
    }

    template <class T = QWidget> T* child(const char* name)
    {
        T* widget = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // The control of the step shown now (steps may share control names).
    template <class T = QWidget> T* stepChild(const char* name)
    {
        T* widget = window && window->Manager()->Step()
            ? window->Manager()->Step()->findChild<T*>(QLatin1String(name))
            : nullptr;
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // A button of the step shown now, or else of the window (OK, Cancel).
    void click(const char* name)
    {
        QAbstractButton* button = nullptr;
        if (window && window->Manager()->Step())
            button = window->Manager()->Step()->findChild<QAbstractButton*>(QLatin1String(name));
        if (!button)
            button = child<QAbstractButton>(name);
        // Near the left edge: a radio button or a check box takes clicks on its mark and text only.
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    QString stepName() const
    {
        return window && window->Manager()->Step() ? window->Manager()->Step()->className() : QString();
    }
    // Lets queued closes and deferred deletes run; true when the wizard is gone.
    bool wizardClosed()
    {
        flushEvents();
        return window.isNull();
    }

    // The working files of the temporary "Tellora\Wav" folder that came since the case began.
    QStringList workingFiles() const
    {
        QStringList files
            = QDir(tellora::SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Wav"))->FullName())
                  .entryList(QDir::Files);
        for (const QString& old : workingBefore)
            files.removeAll(old);
        return files;
    }

    OpenerForm opener;
    QPointer<tellora::TfoWizard> window;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList errors;
    fs::path folder;
    QString desktop;
    QStringList workingBefore;
};

} // namespace sound_edit_fixtures
