/*
 * Makes a WAV tone, converts it to WMA, exports that through AbstractPlaylist with a queued dialog
 * answer, and compares codec and length of both files as ffprobe reports them. The recorder has to
 * be registered before the conversion, and the shared instances are released at the end.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>

// The MP3 export through the real recorder component and our MP3 encoder library: a WMA the
// component made from a tone becomes an MP3 that ffprobe reads with the same length.

using namespace tellora;

namespace {

// Returns -1 when ffprobe gives no result, exits with an error or finds no audio stream. Two
// unreadable files would therefore compare as equally long, which is why the test checks both
// codecs before it compares lengths.
double secondsOf(const QString& path)
{
    const auto probe = testing_support::ffprobe(path.toStdString());
    if (!probe || probe->exitCode != 0 || !probe->stream("audio"))
        return -1.0;
    return std::stod(probe->formatValue("duration"));
}

std::string codecOf(const QString& path)
{
    const auto probe = testing_support::ffprobe(path.toStdString());
    return probe && probe->stream("audio") ? probe->stream("audio")->at("codec_name") : "<unreadable>";
}

} // namespace

TEST(PlaylistExportEndToEnd, Mp3ExportOfAComponentWmaKeepsItsLength)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    auto dialogs = RecordingUserDialogs::install();
    std::vector<QString> reports;
    // The listener refers to the local reports, so it has to be taken off before the test returns.
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { reports.push_back(msg); });

    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("mp3").string());
    testing_support::writePcmWav(
        (dir + "/tone.wav").toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 2.0, 9000.0));
    const IFileInfoPtr wma = FileInfo::create(dir + "/Morning talk.wma");
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(FileInfo::create(dir + "/tone.wav"), wma, tafWma));
    ASSERT_EQ(codecOf(wma->FullName()), "wmav2");

    // The export puts .zav into the chosen name: export.mp3 is written as export.zav.mp3.
    dialogs->saveAnswers.push_back(dir + "/export.mp3");
    ASSERT_TRUE(AbstractPlaylist::exportToMp3(wma));
    EXPECT_TRUE(dialogs->savesAsked[0].initialName.endsWith("/Morning talk.zav.mp3"));
    const QString mp3 = dir + "/export.zav.mp3";
    EXPECT_EQ(codecOf(mp3), "mp3");
    EXPECT_NEAR(secondsOf(mp3), secondsOf(wma->FullName()), 0.1);
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();

    // Pending events are delivered while the sound manager still exists.
    QCoreApplication::processEvents();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    ErrorHandler::instance().setErrorListener(nullptr);
    UserDialogs::setInstance(nullptr);
}
