#pragma once

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace testing_support {

// A window test on a real X screen over the real recorder component: the microphone is the
// file-backed capture device playing an 8 s tone, the speaker the private PulseAudio server of
// the test run, WMA takes land in a voice folder of the test's own. Reports are kept instead of
// shown. Call start() with ASSERT_NO_FATAL_FAILURE, finish() at the end of the test; a test that
// brings its own microphone recording names it to start().
class RealRecordingSession {
public:
    void start(const std::filesystem::path& microphoneFile = {})
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty())
            << "run through test.sh, which starts the private server";
        const auto registered = registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports.push_back(msg); });

        const std::filesystem::path scratch = TestEnvironment::makeScratchDir("x11");
        std::filesystem::path microphone = microphoneFile;
        if (microphone.empty()) {
            microphone = scratch / "microphone.wav";
            writePcmWav(microphone, 44100, 1, sineSamples(440.0, 44100, 8.0, 9000.0));
        }
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
        voice = QString::fromStdString((scratch / "voice").string());
        QDir().mkpath(voice);

        using namespace tellora;
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
        SoundMgr& manager = SoundMgr::getInstance();
        ASSERT_TRUE(manager.getRecordingOptions()) << firstReport();
        manager.getRecordingOptions()->setRecMode(rmWma);
        manager.getRecordingOptions()->setInstantRecording(true);
    }
    void finish()
    {
        tellora::SoundMgr::freeInstance();
        tellora::SoundTrackFactory::freeFactories();
        tellora::ErrorHandler::instance().setErrorListener(nullptr);
        tellora::UserDialogs::setInstance(nullptr);
    }
    std::string firstReport() const { return reports.empty() ? std::string() : reports[0].toStdString(); }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<QString> reports;
    QString voice;
};

} // namespace testing_support
