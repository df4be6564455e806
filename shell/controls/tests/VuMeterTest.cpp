/*
 * Checks a level meter of eight bars that turns a volume value into a number of lit bars. Most
 * tests call onLevelData directly and then read Level, count paint events or look at pixels in a
 * grab of the panel around the meter. The last test sends a level along the whole path, from a
 * fake recorder through the sound manager's volume callback to the meter. It uses shared
 * singletons, so it waits for the manager to be idle and frees them before it ends.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/com/ComPtr.h"
#include "shell/controls/VuMeter.h"
#include "shell/controls/tests/ControlPictures.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/EventLoopWait.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// Plain RGB values without alpha; barColor strips the alpha of a grabbed pixel to match.
const QRgb kBackground = 0xffffff;
const QRgb kGrey = 0x808080;
const QRgb kRed = 0xff0000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the meter is still painted while it is counted.
        return false;
    }
};

// A meter on a white panel, shown offscreen.
struct MeterOnPanel {
    QWidget panel;
    // A child of the panel, which deletes it.
    VuMeter* meter;
    MeterOnPanel()
    {
        panel.resize(120, 40);
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, QColor(kBackground));
        panel.setPalette(palette);
        meter = new VuMeter(&panel);
        meter->setBarSpace(3);
        meter->setBarWidth(6);
        meter->setBarHeight(24);
        // The size hint is read after the bar sizes are set, so the meter gets the room these bars
        // need. barColor relies on the place (10, 8).
        meter->setGeometry(10, 8, meter->sizeHint().width(), meter->sizeHint().height());
        panel.show();
    }
    QImage grab() { return panel.grab().toImage(); }
    // The colour in the middle of bar i.
    QRgb barColor(const QImage& image, int i) const
    {
        // With width 6 and space 3 the pitch is 9, so the middle of bar 1 is x 10 + 9 + 3 = 22 and
        // y 8 + 12 = 20. Bars are numbered from 1, as in Level.
        return image.pixel(10 + i * meter->BarPitch() + meter->BarWidth() / 2, 8 + meter->BarHeight() / 2)
            & 0xffffff;
    }
};

} // namespace

TEST(VuMeter, LevelsLightTheBarsOfTheThresholdsTheyExceed)
{
    struct Case {
        double value;
        int bars;
    };
    // The values stand in pairs just below and at a threshold: 2.74 lights nothing and 2.75 the
    // first bar, 9734.66 lights seven and 9734.67 all eight. Larger values add nothing.
    for (const Case& c : { Case { 0, 0 }, Case { 2.74, 0 }, Case { 2.75, 1 }, Case { 173.11, 3 },
             Case { 173.12, 4 }, Case { 9734.66, 7 }, Case { 9734.67, 8 }, Case { 32767, 8 } }) {
        SCOPED_TRACE(c.value);
        VuMeter meter;
        meter.onLevelData(c.value, false);
        EXPECT_EQ(meter.Level(), c.bars);
    }
}

TEST(VuMeter, RepaintsOnlyWhenTheBarsOrTheWaitingFlagChange)
{
    MeterOnPanel shown;
    PaintCounter counter;
    shown.meter->installEventFilter(&counter);
    // Works off the paints caused by showing the panel, which would otherwise be counted in the
    // first step.
    QCoreApplication::processEvents();
    const auto paintsAfter = [&](double value, bool waiting) {
        counter.paints = 0;
        shown.meter->onLevelData(value, waiting);
        // update only posts a paint, so the event loop has to run before the count is read; the
        // second round catches events posted during the first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    // At least one, since the number of paints for one change is up to the window system; zero is
    // exact where nothing changed.
    EXPECT_GE(paintsAfter(500, false), 1);
    EXPECT_EQ(paintsAfter(500, false), 0) << "the same value";
    EXPECT_EQ(paintsAfter(600, false), 0) << "another value lighting as many bars";
    EXPECT_GE(paintsAfter(600, true), 1) << "waiting";
    EXPECT_GE(paintsAfter(20000, true), 1) << "the bars changed while waiting";
}

TEST(VuMeter, WidthKeepsTheSpaceBetweenBars)
{
    VuMeter meter;
    EXPECT_EQ(meter.BarWidth(), 3);
    // A default width of 3 and a pitch of 5 mean a space of 2. A wider bar must widen the pitch by
    // as much: 6 + 3 = 9.
    EXPECT_EQ(meter.BarPitch(), 5);
    meter.setBarSpace(3);
    meter.setBarWidth(6);
    EXPECT_EQ(meter.BarWidth(), 6);
    EXPECT_EQ(meter.BarPitch(), 9);
    EXPECT_EQ(meter.BarSpace(), 3);
}

TEST(VuMeter, DrawsFilledGreyBarsAndARedLastBarAtFullLevel)
{
    MeterOnPanel shown;
    shown.meter->onLevelData(800, false); // five bars
    QImage image = shown.grab();
    EXPECT_EQ(shown.barColor(image, 1), kBackground) << "bars 1 and 2 are only outlined";
    EXPECT_EQ(shown.barColor(image, 3), kGrey);
    EXPECT_EQ(shown.barColor(image, 5), kGrey);
    EXPECT_EQ(shown.barColor(image, 6), kBackground);
    control_pictures::saveGrab(shown.panel, "vumeter-five-bars");

    // The bar colour applies to the ordinary bars; the eighth keeps its red, as the last check
    // shows.
    shown.meter->setBarColor(QColor(0, 0, 200));
    shown.meter->onLevelData(20000, false);
    image = shown.grab();
    EXPECT_EQ(shown.barColor(image, 7), QRgb(0x0000c8));
    EXPECT_EQ(shown.barColor(image, 8), kRed);
}

// The meter as the recording display uses it: fed with the levels the sound manager passes on
// while the fake component records.
TEST(VuMeter, FedFromTheManagersLevelsDuringARecording)
{
    // An empty listener takes the errors reported during this test; it is removed again at the
    // end.
    ErrorHandler::instance().setErrorListener([](const QString&, int) {});
    testing_support::TestEnvironment::clearHives();
    ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("vu").string());

    MeterOnPanel shown;
    SoundMgr& manager = SoundMgr::getInstance();
    // The callback refers to shown, so the manager has to be freed before shown goes out of scope.
    manager.setOnVolumeLevel([&](QObject*, double level) { shown.meter->onLevelData(level, false); });
    manager.getRecordingOptions()->setInstantRecording(true);
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake;
    // Asks the manager's own recorder for its test interface, so a level raised on it takes the
    // same way as a real one.
    manager.getRecorder()->DefaultInterface()->QueryInterface(
        testing_support::IFakeVoiceRecorder::iid, fake.putVoid());
    ASSERT_TRUE(fake);

    manager.doRecord(manager.getTrackFactory()->newSoundTrackForRecording(
                         TGlob {}, FileInfo::create(dir + "/level.wav"), nullptr),
        false);
    // Recording starts while events are processed, so the level is raised only once the manager
    // has reached this state.
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));
    fake->raiseVolumeChanged(30000.0);
    // The level also arrives through the event loop; 30000 is above the last threshold and lights
    // all eight bars.
    ASSERT_TRUE(processEventsUntil([&] { return shown.meter->Level() == 8; }));
    QImage image = shown.grab();
    control_pictures::saveGrab(shown.panel, "vumeter-full-level");
    EXPECT_EQ(shown.barColor(image, 8), kRed);
    for (int i = 3; i <= 7; ++i)
        EXPECT_EQ(shown.barColor(image, i), kGrey) << i;

    // The same level with the waiting flag set: neither grey nor red may be left, although the
    // value would light every bar.
    shown.meter->onLevelData(30000.0, true);
    image = shown.grab();
    control_pictures::saveGrab(shown.panel, "vumeter-waiting");
    EXPECT_TRUE(control_pictures::boxOfColor(image, kRed).isEmpty());
    EXPECT_TRUE(control_pictures::boxOfColor(image, kGrey).isEmpty());

    manager.stop();
    // Stopping also takes time, and the manager must be idle before it is freed.
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }));
    // Lets events of the fake that are still under way arrive and be handled while the manager
    // exists to receive them.
    fake->waitForEvents(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    ErrorHandler::instance().setErrorListener(nullptr);
}
