#pragma once

#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/UserDialogs.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/SpokenPhrases.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>

using namespace photo_fixtures;

// The real recorder component registered for the test; errors reported through ErrorHandler
// are kept. Every case leaves the sound manager and the factories as a new process has them.
class RealRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports << msg; });
        dir = scratch("worker");
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        tellora::SoundMgr::freeInstance();
        tellora::SoundTrackFactory::freeFactories();
        tellora::ErrorHandler::instance().setErrorListener({});
        tellora::UserDialogs::setInstance(nullptr);
    }

    // A PCM WAV of a tone, seconds long.
    tellora::IFileInfoPtr pcmComment(const QString& name, double seconds)
    {
        const QString path = dir + "/" + name;
        testing_support::writePcmWav(
            path.toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, seconds, 9000.0));
        return tellora::FileInfo::create(path);
    }
    // The same as MS ADPCM, as the program stores its WAV recordings.
    tellora::IFileInfoPtr adpcmComment(const QString& name, double seconds)
    {
        const tellora::IFileInfoPtr pcm = pcmComment("pcm-" + name, seconds);
        const QString path = dir + "/" + name;
        testing_support::convertToAdpcmWav(pcm->FullName().toStdString(), path.toStdString());
        return tellora::FileInfo::create(path);
    }

    // The length in seconds of the sound track of a video, taken out by ffmpeg; -1 without one.
    double audioSeconds(const QString& video)
    {
        const QString wav = video + ".sound.wav";
        const auto out
            = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", video.toStdString(), "-vn",
                                              "-c:a", "pcm_s16le", wav.toStdString() },
                std::chrono::seconds(60));
        const auto probe = testing_support::ffprobe(wav.toStdString());
        if (out.exitCode != 0 || !probe || probe->formatValue("duration").empty())
            return -1;
        return std::stod(probe->formatValue("duration"));
    }

    QString dir;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList reports;
};
