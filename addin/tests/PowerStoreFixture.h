/*
 * Gives each test a module connected to the presentation program over its own copy of the talk,
 * with helpers to plant links, launch, record and read back. The program and the fixture share one
 * Presentation object, so media() sees what the module links on a slide without a save. A take
 * needs the control window first: launchOn() opens it, shownPlaylist() finds its playlist and
 * takeOne() records through that.
 */
#pragma once

#include "addin/ControlWindow.h"
#include "addin/PowerStore.h"
#include "addin/SlideWrapper.h"
#include "addin/tests/AddInModuleFixture.h"
#include "platform/office/pptx/tests/TalkFixture.h"
#include "shell/TfoMainSquare.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// The log's lines, kept in memory.
class PowerLogLines : public tellora::LogAppender {
public:
    void append(const QString& line) override { lines << line; }
    bool has(const QString& text) const
    {
        return std::any_of(
            lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
    }
    QStringList lines;
};

// The module in the presentation program over a copy of Talk.pptx, logging at debug level.
class PowerStoreTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        path = office_testing::copyOfTalk("power");
        folder = QFileInfo(path).absolutePath();
        connect("16.0", ohtPowerPoint);
        talk = std::make_shared<platform::office::Presentation>(path);
        application->setPresentation(talk);
        log = std::make_shared<PowerLogLines>();
        tellora::TLogger::getRootLogger()->setLevel(tellora::LogLevel::Debug);
        tellora::TLogger::getRootLogger()->addAppender(log);
        // This setting is static and some tests switch it off, so it is put back here and again in
        // TearDown.
        tellora::addin::SlideWrapper::setShowCommentsOnSlide(true);
    }
    void TearDown() override
    {
        // The window goes first, and its pending events run while the module from the base fixture
        // still exists.
        tellora::addin::ControlWindow::closeInstance();
        QCoreApplication::processEvents();
        tellora::addin::SlideWrapper::setShowCommentsOnSlide(true);
        AddInModuleTest::TearDown();
    }

    // The user picks the slide, then runs the launch as the add-in's button would.
    tellora::TfoMainSquare* launchOn(int slide)
    {
        // EXPECT, since ASSERT can only be used in a function that returns void. A failed
        // selection therefore still goes on to the launch.
        EXPECT_EQ(application->selectSlide(slide), S_OK);
        module->barMurmexWordControls0Click();
        return tellora::addin::ControlWindow::getLiveInstance();
    }

    std::shared_ptr<tellora::addin::SlideWrapper> shownPlaylist()
    {
        tellora::TfoMainSquare* window = tellora::addin::ControlWindow::getLiveInstance();
        // Null both when no window is open and when its playlist is not a slide's.
        return window ? std::dynamic_pointer_cast<tellora::addin::SlideWrapper>(window->getPlayList())
                      : nullptr;
    }

    // A take from the control window's record button, stopped and stored.
    void takeOne()
    {
        tellora::SoundMgr& manager = tellora::SoundMgr::getInstance();
        manager.getRecordingOptions()->setInstantRecording(true);
        const auto playlist = shownPlaylist();
        ASSERT_TRUE(playlist);
        playlist->doRecord(false);
        // A failed ASSERT leaves only takeOne(), and the calling test runs on.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return manager.State() == tellora::SoundMgrRecording::instance(); }));
        manager.stop();
        ASSERT_TRUE(testing_support::processEventsUntil([] { return tellora::SoundMgr::isIdleNow(); }));
    }

    std::vector<platform::office::SlideShape> media(int slide)
    {
        std::vector<platform::office::SlideShape> found;
        for (const platform::office::SlideShape& shape : talk->shapes(slide))
            if (shape.type == platform::office::SlideShapeType::Media)
                found.push_back(shape);
        return found;
    }

    // The content is filler, not audio. Tests pass different sizes to tell files apart by length,
    // and the returned path lets the call stand inside link().
    QString makeSound(const QString& at, int size = 400)
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        QFile file(at);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 's'));
        return at;
    }

    // The top is given in points: 30 becomes 381000 EMU at 12700 to the point.
    void link(int slide, const QString& file, int top = 0)
    {
        talk->addMediaObject(slide, file, 10 * platform::office::kEmuPerPoint,
            top * platform::office::kEmuPerPoint, 20 * platform::office::kEmuPerPoint,
            20 * platform::office::kEmuPerPoint);
    }

    QStringList warnings() const
    {
        QStringList texts;
        for (const Report& report : reports)
            texts << report.text;
        return texts;
    }

    QString path;
    QString folder;
    std::shared_ptr<platform::office::Presentation> talk;
    std::shared_ptr<PowerLogLines> log;
};
