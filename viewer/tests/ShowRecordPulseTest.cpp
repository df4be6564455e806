#include "viewer/tests/FotoShowFixture.h"

#include "common/ZipReader.h"
#include "photos/FotoPlayList2.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/ZipBuilder.h"

#include <QLabel>

// A comment recorded in a show opened from an archive, over the real recorder component: the
// microphone the file-backed device playing a tone, the speaker the private PulseAudio server of
// the test run. ffprobe reads what the take wrote.

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

class ShowRecordPulseTest : public FotoShowTest {
protected:
    void SetUp() override
    {
        FotoShowTest::SetUp();
        ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty())
            << "run through test.sh, which starts the private server";
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        const std::string microphone = (dir + QStringLiteral("/microphone.wav")).toStdString();
        testing_support::writePcmWav(
            microphone, 44100, 1, testing_support::sineSamples(440.0, 44100, 8.0, 9000.0));
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
    }
    // A show of two photos without comments, as it arrives by mail, in a folder of its own.
    QString receivedShow(const QString& folder)
    {
        testing_support::ZipBuilder zip;
        zip.add("Tellora.xml",
            "<zav-archive><slideshow><image filename=\"r.jpg\"/><image filename=\"g.jpg\"/></slideshow>"
            "</zav-archive>");
        for (const auto& [name, colour] :
            { std::pair { "r.jpg", QColor(Qt::red) }, { "g.jpg", QColor(Qt::green) } }) {
            QImage photo(300, 200, QImage::Format_RGB32);
            photo.fill(colour);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            EXPECT_TRUE(photo.save(&buffer, "JPG", 90));
            zip.add(name, jpeg);
        }
        QDir().mkpath(dir + "/" + folder);
        const QString archive = dir + "/" + folder + "/sent.zav";
        zip.write(archive);
        return archive;
    }
    void TearDown() override
    {
        ::unsetenv("TELLORA_CAPTURE_FILE");
        FotoShowTest::TearDown();
    }

    // How long the sound file at path plays, as ffprobe reads it; 0 when it cannot tell.
    static double secondsOf(const QString& path)
    {
        const auto probed = testing_support::runProgram({ "ffprobe", "-v", "error", "-show_entries",
            "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", path.toStdString() });
        return probed.exitCode == 0 ? QString::fromStdString(probed.out).trimmed().toDouble() : 0.0;
    }
    std::string told() const
    {
        std::string text;
        for (const Report& report : reports)
            text += report.text.toStdString() + "\n";
        for (const auto& asked : dialogs->asked)
            text += asked.text.toStdString() + "\n";
        return text;
    }
};

} // namespace

// The user opens a show received as an archive and records a comment for its first photo with
// Record, then Stop: with takes set to start at once, the take runs from Record on ("Recording",
// its time counting); with the settings' default, where a take waits paused until the user
// starts it, Record shows "Paused" and the pause button starts it. Stop stores the comment beside
// the photo, it plays for as long as the take ran, and the show saved keeps it in the archive.
TEST_F(ShowRecordPulseTest, RecordThenStopStoresACommentThatPlaysAndTheArchiveKeepsIt)
{
    const struct {
        const char* settings;
        int recordingOptions;
        bool waitsPaused;
    } cases[] = {
        { "the settings' default: takes wait paused", 1, true },
        { "takes start at once, as the first start sets them", 7, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The manager reads the settings when it is made.
        SoundMgr::freeInstance();
        AppProps::setRecordingOptions(c.recordingOptions);
        const QString archive = receivedShow(QString::number(c.recordingOptions));
        ASSERT_TRUE(manager().getRecordingOptions());
        reports.clear();
        dialogs->asked.clear();
        open({ archive });
        ASSERT_TRUE(processEventsUntil([&] { return window->fotoPlayList()->Count() == 2; }));
        settle();
        ASSERT_TRUE(window->btnRecord->isEnabled()) << told();

        QTest::mouseClick(window->btnRecord, Qt::LeftButton);
        if (c.waitsPaused) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return manager().State() == SoundMgrPausingRecord::instance(); }, 20000))
                << told();
            EXPECT_TRUE(window->lblState->text().startsWith(QStringLiteral("Paused")))
                << window->lblState->text().toStdString();
            saveGrab(*window, QStringLiteral("FotoShow_show_take_waits_paused"));
            ASSERT_TRUE(window->btnPauseRec->isVisible() && window->btnPauseRec->isEnabled());
            QTest::mouseClick(window->btnPauseRec, Qt::LeftButton);
        }
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return manager().State() == SoundMgrRecording::instance() && manager().getPosition() >= 1.5;
            },
            20000))
            << "the take did not run; the state reads " << window->lblState->text().toStdString() << "\n"
            << told();
        saveGrab(*window, QStringLiteral("FotoShow_show_recording"));
        EXPECT_TRUE(window->lblState->text().startsWith(QStringLiteral("Recording")))
            << window->lblState->text().toStdString();
        QTest::mouseClick(window->btnStop, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return manager().State() == SoundMgrIdle::instance(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(told(), "");

        ASSERT_TRUE(window->fotoPlayList()->imageHasSoundTrack(0));
        const ISoundTrackPtr comment = window->fotoPlayList()->getItem(0);
        const QString file = comment->getClassification()->FullName();
        EXPECT_GE(secondsOf(file), 1.0) << file.toStdString();
        saveGrab(*window, QStringLiteral("FotoShow_show_recorded"));

        // Saved with Save: the archive holds the comment, and it plays from there too.
        window->executeAction(ACTION_SAVE_SHOW, false);
        EXPECT_EQ(told(), "");
        const QString name = QFileInfo(file).fileName();
        const QByteArray stored = ZipReader(archive).read(name, 1 << 24);
        ASSERT_FALSE(stored.isEmpty()) << name.toStdString();
        const QString extracted = dir + "/extracted-" + name;
        QFile out(extracted);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(stored);
        out.close();
        EXPECT_GE(secondsOf(extracted), 1.0);
        window.reset();
    }
}
