// A take from the control window over the presentation program's window, through the real
// recorder component recording a spoken phrase from the file-backed microphone; ffprobe reads
// the file it leaves beside the presentation.
#include "addin/tests/PowerStoreFixture.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/host/SlidePane.h"
#include "sounds/SoundMgrIdle.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::processEventsUntil;

// The presentation program has no button of ours: the launch runs as one would, with slide 2
// picked in the window's slide list.
TEST_F(PowerStoreTest, aTakeOnSlideTwoIsSpokenIntoTalkZavWmaUnderTheSlidesTitle)
{
    const fs::path voice = testing_support::TestEnvironment::makeScratchDir("microphone") / "voice.wav";
    const auto phrase = testing_support::makeSpokenRecording(voice, { "the numbers are good" }, 0.5, 44100);
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", voice.c_str(), 1), 0);
    // The recording profiles stand in the install folder, which is the test's own.
    fs::create_directories(fs::path(install.toStdString()) / "sounds");
    fs::copy(testing_support::installRoot() / "sounds" / "profiles",
        fs::path(install.toStdString()) / "sounds" / "profiles", fs::copy_options::recursive);
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;

    platform::office::OfficeHostWindow host(*application);
    host.resize(900, 600);
    host.show();
    host.slidePane().selectSlide(2);
    module->barMurmexWordControls0Click();
    TfoMainSquare* window = addin::ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    SoundMgr& manager = SoundMgr::getInstance();
    manager.getRecordingOptions()->setRecMode(rmWma);
    manager.getRecordingOptions()->setInstantRecording(true);

    auto* record = window->findChild<QToolButton*>(QStringLiteral("btnRecord"));
    auto* stop = window->findChild<QToolButton*>(QStringLiteral("btnStop"));
    ASSERT_TRUE(record && stop);
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }, 10000))
        << (reports.empty() ? std::string() : reports.front().text.toStdString());
    ASSERT_TRUE(processEventsUntil([&] { return manager.getPosition() >= phrase.duration + 0.3; }, 30000));
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
    ASSERT_TRUE(host.save());
    // The control window over the host's window, which shows the take's mark on slide 2.
    window->move(host.pos() + QPoint(160, 230));
    QCoreApplication::processEvents();
    QImage picture = host.grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawPixmap(window->pos() - host.pos(), window->grab());
    }
    testing_support::saveScreenshot(
        picture, QStringLiteral("PowerStore_end_to_end_control_window_over_host"));

    const auto read = testing_support::ffprobe((folder + QStringLiteral("/Talk.zav.wma")).toStdString());
    ASSERT_TRUE(read && read->exitCode == 0 && read->stream("audio"));
    EXPECT_EQ(read->stream("audio")->at("codec_name"), "wmav2");
    EXPECT_GE(std::stod(read->formatValue("duration")), phrase.duration);
    EXPECT_EQ(read->formatValue("TAG:title"), "The numbers");
    const platform::office::Presentation saved(path);
    ASSERT_EQ(media(2).size(), 1u);
    EXPECT_EQ(saved.shapes(2).back().link, QStringLiteral("Talk.zav.wma"));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}
