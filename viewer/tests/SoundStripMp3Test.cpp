#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "viewer/TfoFotoShow2.h"
#include "viewer/TfrSoundTrackMiniPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tellora;

// The sound strip writes title and speaker into a photo's MP3 comment through the real recorder
// component; ffprobe reads what it wrote.
class SoundStripMp3Test : public ::testing::Test {
protected:
    // An ASSERT that fails here leaves SetUp and the test body is skipped, but TearDown still
    // runs; a window never made is no trouble there, since resetting an empty pointer does
    // nothing.
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        // The listener captures this fixture, so it must be taken off again before the fixture is
        // destroyed; TearDown does so.
        ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports.push_back(msg); });
        AppProps::createInstance(QStringLiteral("zavviewer"));
        dir = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("strip").string());
        QImage photo(60, 40, QImage::Format_RGB32);
        photo.fill(Qt::green);
        ASSERT_TRUE(photo.save(dir + "/b.png"));
        const auto tone = std::filesystem::path(dir.toStdString()) / "tone.wav";
        testing_support::writePcmWav(tone, 22050, 1, testing_support::sineSamples(440.0, 22050, 2.0, 9000.0));
        ASSERT_TRUE(
            FormatMgr::getInstance()->convertWav(FileInfo::create(QString::fromStdString(tone.string())),
                FileInfo::create(dir + "/b.mp3"), tafMp3));
        // The tone was needed for the conversion alone; b.png and b.mp3 are what the window is to
        // find.
        QFile::remove(QString::fromStdString(tone.string()));
    }
    void TearDown() override
    {
        // The window goes first, and events still queued are handled while the manager and the
        // factories exist.
        window.reset();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<QString> reports;
    QString dir;
    std::unique_ptr<TfoFotoShow2> window;
};

TEST_F(SoundStripMp3Test, ReturnInTheSpeakerBoxWritesTitleAndSpeakerIntoTheMp3WhenIdle)
{
    window = std::make_unique<TfoFotoShow2>(QStringList { dir + "/b.png" });
    window->show();
    QCoreApplication::processEvents();
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_FALSE(strip.isHidden()) << "the photo's comment b.mp3 was found";
    QTest::mouseClick(strip.btnEdit, Qt::LeftButton);
    ASSERT_FALSE(strip.edTitle->isHidden());
    strip.edTitle->setFocus();
    // With the old text selected, the typed characters replace it instead of being added to it.
    strip.edTitle->selectAll();
    QTest::keyClicks(strip.edTitle, QStringLiteral("Trip"));
    strip.edSpeaker->setFocus();
    strip.edSpeaker->selectAll();
    QTest::keyClicks(strip.edSpeaker, QStringLiteral("Ann"));
    EXPECT_TRUE(strip.edSpeaker->font().italic()) << "changed texts show until they are saved";
    // Return is pressed in the speaker box alone, yet both boxes are saved: the title typed before
    // it must reach the file too.
    QTest::keyClick(strip.edSpeaker, Qt::Key_Return);
    EXPECT_TRUE(strip.edTitle->isHidden()) << "saved, the strip shows its title line again";
    EXPECT_EQ(strip.lblTitle->text().toStdString(), "Trip - Ann");

    // Reading the file with another program shows that the texts were stored, not just displayed;
    // the speaker ends up in the artist tag.
    const auto probed = testing_support::ffprobe((dir + "/b.mp3").toStdString());
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->formatValue("TAG:title"), "Trip");
    EXPECT_EQ(probed->formatValue("TAG:artist"), "Ann");
    // The message is evaluated when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
}
