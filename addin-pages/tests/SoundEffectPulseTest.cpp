#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/RecordOptionsPanel.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/RecordingPageMgrMaxi.h"
#include "addin-pages/RecordingPageRules.h"
#include "addin-pages/RecordingSoundPanel.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "shell/ZavSkin.h"
#include "sounds/IDubbController.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/RealRecorder.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSlider>

// The Sound effect tab over the real recorder component: a silent file-backed microphone and a
// 440 Hz background sound mixed in at two levels; sox measures what the takes hold. Runs against
// the private PulseAudio server of the test run, which plays the background to the speakers.

using testing_support::processEventsUntil;

namespace {

class SoundEffectPulseTest : public SoundDialogWindowTest {
protected:
    void TearDown() override
    {
        delete panel.data();
        SoundDialogWindowTest::TearDown();
    }

    // One take of about a second in the "Sound effects" mode with the background at level;
    // answers the peak amplitude sox measures in it (how much of the take the background covers
    // depends on when the component's dub player starts, so the peak, not the RMS, tells the level).
    double takeWithBackground(const QString& name, int level)
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        const ISoundTrackPtr sound = mgr.getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(dir + u'/' + name), nullptr);
        mgr.doRecord(sound, false);
        EXPECT_TRUE(
            processEventsUntil([&] { return mgr.State() == SoundMgrPausingRecord::instance(); }, 20000))
            << (reports.empty() ? std::string() : reports.front().text.toStdString());
        panel->setSoundEffect(FileInfo::create(background));
        panel->findChild<QSlider*>(QStringLiteral("slider"))->setValue(level);
        mgr.pause();
        EXPECT_TRUE(processEventsUntil([&] { return mgr.getPosition() >= 1.2; }, 20000));
        mgr.stop();
        EXPECT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }, 20000));
        const QString wma = sound->getClassification()->FullName();
        const QString decoded = wma + QStringLiteral(".decoded.wav");
        const auto converted = testing_support::runProgram(
            { "ffmpeg", "-v", "error", "-y", "-i", wma.toStdString(), "-ac", "1", decoded.toStdString() });
        EXPECT_EQ(converted.exitCode, 0) << converted.err;
        // Past the take's first tenth of a second, where the mixer starts.
        const auto stat
            = testing_support::runProgram({ "sox", decoded.toStdString(), "-n", "trim", "0.2", "stat" });
        EXPECT_EQ(stat.exitCode, 0) << stat.err;
        const QRegularExpression peak(QStringLiteral("Maximum\\s+amplitude:\\s+([0-9.]+)"));
        const auto match = peak.match(QString::fromStdString(stat.err));
        EXPECT_TRUE(match.hasMatch()) << stat.err;
        const auto frequency = QRegularExpression(QStringLiteral("Rough\\s+frequency:\\s+([0-9]+)"))
                                   .match(QString::fromStdString(stat.err));
        if (frequency.hasMatch()) {
            EXPECT_NEAR(frequency.captured(1).toDouble(), 440.0, 40.0) << "the background's tone";
        }
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    }

    // The real component registered, its microphone the file-backed device playing the stereo
    // samples (dubbing mixes the microphone into the stereo background: the device is a stereo
    // one, 44100 Hz), and a 440 Hz background tone with a peak of 9000.
    void useRealRecorder(const std::vector<std::int16_t>& microphoneSamples)
    {
        ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty())
            << "run through test.sh, which starts the private server";
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        const std::string microphone = (dir + QStringLiteral("/microphone.wav")).toStdString();
        testing_support::writePcmWav(microphone, 44100, 2, microphoneSamples);
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
        background = dir + QStringLiteral("/tone.wav");
        testing_support::writePcmWav(
            background.toStdString(), 44100, 1, testing_support::sineSamples(440.0, 44100, 6.0, 9000.0));
    }
    static std::vector<std::int16_t> silence() { return std::vector<std::int16_t>(44100 * 2 * 8, 0); }

    QString background;
    QPointer<RecordingSoundPanel> panel;
};

} // namespace

TEST_F(SoundEffectPulseTest, TheBackgroundIsMixedIntoTheTakeAtTheChosenLevel)
{
    ASSERT_NO_FATAL_FAILURE(useRealRecorder(silence()));

    useModule("mso-outlook");
    AppProps::setPreferredAudioFormat(QStringLiteral("mso-outlook"), tafWma);
    TFoSoundDialog2& w = open();
    w.onTrayPageAdjust(true, 0, 0);
    SoundMgr& mgr = SoundMgr::getInstance();
    ASSERT_TRUE(mgr.getRecordingOptions())
        << (reports.empty() ? std::string() : reports.front().text.toStdString());
    mgr.getRecordingOptions()->setRecMode(rmWmaDubbing);
    mgr.getRecordingOptions()->setInstantRecording(false);
    panel = new RecordingSoundPanel(&w, 402, 134, w.width() - 447, w.height() - 179, true);

    const double full = takeWithBackground(QStringLiteral("full.wma"), 100);
    const double fifth = takeWithBackground(QStringLiteral("fifth.wma"), 20);
    // The tone was written with a peak of 9000 of 32768.
    EXPECT_NEAR(full, 9000.0 / 32768.0, 0.03) << "the background at full level";
    EXPECT_NEAR(fifth / full, 0.2, 0.03) << "peaks " << full << " and " << fifth;
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// The skin the page gives a take (from the Skin tab or the catalogue) is the take's own: the
// component's writer must not leave it out of the file in the "Sound effects" mode, where the
// background is mixed in, any more than in the plain one.
TEST_F(SoundEffectPulseTest, TheTakesSkinReachesItsFileWithOrWithoutABackground)
{
    ASSERT_NO_FATAL_FAILURE(useRealRecorder(silence()));
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");

    useModule("mso-outlook");
    AppProps::setPreferredAudioFormat(QStringLiteral("mso-outlook"), tafWma);
    TFoSoundDialog2& w = open();
    w.onTrayPageAdjust(true, 0, 0);
    SoundMgr& mgr = SoundMgr::getInstance();
    ASSERT_TRUE(mgr.getRecordingOptions());
    panel = new RecordingSoundPanel(&w, 402, 134, w.width() - 447, w.height() - 179, true);
    auto* options = new RecordOptionsPanel(panel, w, 0, 0, 600, 200);
    auto* modes = options->findChild<QComboBox*>(QStringLiteral("comboMode"));
    const struct {
        const char* name;
        TRecorderMode mode;
        TRecorderMode switchedTo; // chosen on the page while the take waits; the mode itself if none
        bool withBackground;
    } cases[] = {
        { "plain.wma", rmWma, rmWma, false },
        { "effects.wma", rmWmaDubbing, rmWmaDubbing, true },
        { "effects-none.wma", rmWmaDubbing, rmWmaDubbing, false },
        { "switched.wma", rmWma, rmWmaDubbing, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mgr.getRecordingOptions()->setRecMode(c.mode);
        mgr.getRecordingOptions()->setInstantRecording(false);
        const ISoundTrackPtr sound = mgr.getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(dir + u'/' + c.name), nullptr);
        mgr.doRecord(sound, false);
        ASSERT_TRUE(
            processEventsUntil([&] { return mgr.State() == SoundMgrPausingRecord::instance(); }, 20000));
        if (c.switchedTo != c.mode) {
            modes->setCurrentIndex(modes->findData(int(c.switchedTo)));
            emit modes->activated(modes->currentIndex());
            ASSERT_EQ(mgr.getRecordingOptions()->RecMode(), c.switchedTo);
            ASSERT_TRUE(
                processEventsUntil([&] { return mgr.State() == SoundMgrPausingRecord::instance(); }, 20000));
        }
        if (c.withBackground)
            panel->setSoundEffect(FileInfo::create(background));
        sound->setSkinId(green);
        mgr.pause();
        ASSERT_TRUE(processEventsUntil([&] { return mgr.getPosition() >= 1.0; }, 20000));
        mgr.stop();
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }, 20000));
        const ISoundTrackPtr fresh = SoundTrack::createFromFile(
            sound->getClassification(), SoundTrackFactory::getDefaultFactory()->getStore());
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(fresh->getImplementation()->loadHeaderInfo());
        EXPECT_EQ(fresh->getSkinId(), green) << "a fresh read of " << c.name << "'s tags";
    }
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
}

// The same on the recording page of the window: a take in the "Sound effects" mode with the
// background the user chose beforehand, its skin chosen on the Skin tab or put on the window by
// the catalogue while the page waits for one, and the file read afresh after the take.
TEST_F(SoundEffectPulseTest, ASkinChosenOnTheRecordingPageReachesAFileWithABackground)
{
    // A voice loud enough for the page's level check, on both channels.
    std::vector<std::int16_t> voiced;
    for (const std::int16_t sample : testing_support::sineSamples(300.0, 44100, 8.0, 12000.0))
        voiced.insert(voiced.end(), { sample, sample });
    ASSERT_NO_FATAL_FAILURE(useRealRecorder(voiced));
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    writeLocalSkin(green, "title=Green\r\nversion=2.0\r\ncolor.tray.background=306030\r\n");

    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    useModule("mso-outlook");
    AppProps::setPreferredAudioFormat(QStringLiteral("mso-outlook"), tafWma);
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0); // the take waits paused
    TFoSoundDialog2& w = open();
    w.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
    SoundMgr& mgr = SoundMgr::getInstance();
    for (const bool onTheTab : { true, false }) {
        SCOPED_TRACE(onTheTab ? "the Skin tab" : "the catalogue");
        SoundEffectSettings pending;
        pending.filename = background;
        pending.level = 40;
        SoundEffect::setNextEffectSettings(pending);
        QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(
            processEventsUntil([&] { return mgr.State() == SoundMgrPausingRecord::instance(); }, 20000))
            << (reports.empty() ? std::string() : reports.front().text.toStdString());
        auto* page = qobject_cast<RecordingPage*>(w.getTrayManager().getRecordingPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return mgr.State() == SoundMgrPausingRecord::instance() && mgr.DubbController()
                    && mgr.DubbController()->GetDubbSource();
            },
            20000))
            << "the take has its background";
        const ISoundTrackPtr take = w.getSound();
        ASSERT_NE(take, nullptr);
        // A control of the page by its name: one of its components or inside one.
        const auto control = [page](const char* name) -> QObject* {
            for (QObject* owned : page->components()) {
                if (owned->objectName() == QLatin1String(name))
                    return owned;
                if (QObject* inside = owned->findChild<QObject*>(QLatin1String(name)))
                    return inside;
            }
            return nullptr;
        };
        auto* tabs = qobject_cast<OzBiColorTabControl*>(control("tabs"));
        ASSERT_NE(tabs, nullptr);
        tabs->setTabIndex(recording_page_rules::tabSkin);
        if (onTheTab) {
            ASSERT_TRUE(clickSkinThumbnail(qobject_cast<QListWidget*>(control("thumbSkins")), green));
        } else {
            dynamic_cast<RecordingPageMgrMaxi&>(page->PageMgr()).setWaitingForSkinSelect(true);
            ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(green, &w);
            ASSERT_NE(skin, nullptr);
            w.setSkin(skin);
        }
        ASSERT_EQ(take->getSkinId(), green);
        mgr.pause();
        ASSERT_TRUE(processEventsUntil([&] { return mgr.getPosition() >= 1.0; }, 20000));
        mgr.stop();
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }, 20000));
        QCoreApplication::processEvents();
        const ISoundTrackPtr fresh = SoundTrack::createFromFile(
            take->getClassification(), SoundTrackFactory::getDefaultFactory()->getStore());
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(fresh->getImplementation()->loadHeaderInfo());
        EXPECT_EQ(fresh->getSkinId(), green)
            << "a fresh read of " << take->getClassification()->Name().toStdString();
        w.setSkin(ZavSkinProvider::getInstance().requestSkin(ZavSkin::defaultSkinId(), &w));
    }
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
    AbstractPageFactory::clearRegistry();
    ZavSkinProvider::freeInstance();
}
