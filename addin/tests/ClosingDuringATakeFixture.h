#pragma once

// The office program's window over a document or mailbox, with the add-in's module loaded into it
// by the add-in host as the program loads it, over the real recorder component whose file-backed
// microphone speaks a phrase. The settings are one per process: a program of these tests keeps to
// one office program.
#include "addin/tests/AddInModuleFixture.h"

#include "addin/ControlWindow.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/host/AddInHost.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "shell/TfoMainSquare.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The log's lines, kept in memory.
class LogLines : public tellora::LogAppender {
public:
    void append(const QString& line) override { lines << line; }
    // The number of the first line holding text; -1 when none does.
    int find(const QString& text) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }
    QStringList lines;
};

class ClosingDuringATakeTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        // The recorder's WAV takes are 22050 Hz mono, as the microphone's file must be.
        const std::filesystem::path voice
            = testing_support::TestEnvironment::makeScratchDir("microphone") / "voice.wav";
        phrase = testing_support::makeSpokenRecording(voice, { "see you at the lake" }, 0.5, 22050);
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", voice.c_str(), 1), 0);
        // The recording profiles stand in the install folder, which is the test's own.
        std::filesystem::create_directories(std::filesystem::path(install.toStdString()) / "sounds");
        std::filesystem::copy(testing_support::installRoot() / "sounds" / "profiles",
            std::filesystem::path(install.toStdString()) / "sounds" / "profiles",
            std::filesystem::copy_options::recursive);
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
    }
    void TearDown() override
    {
        // The add-ins go as the program ends, while its window and document are still there.
        addIns.reset();
        window.reset();
        ::unsetenv("TELLORA_CAPTURE_FILE");
        AddInModuleTest::TearDown();
    }

    // The office program's window over the application, with the add-in loaded into it by the
    // add-in host as the program loads it, logging at debug level.
    void openProgram()
    {
        window = std::make_unique<platform::office::OfficeHostWindow>(*application);
        window->resize(900, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        addIns = std::make_unique<platform::office::AddInHost>(*application, *window);
        addIns->onFailure = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        module = platform::com::makeComObject<tellora::addin::TTellora_MSO>();
        ASSERT_TRUE(addIns->connect(QString::fromLatin1(tellora::addin::kProgId), module));
        addIns->startupComplete();
        tellora::UserDialogs::setInstance(dialogs);
        log = std::make_shared<LogLines>();
        tellora::TLogger::getRootLogger()->setLevel(tellora::LogLevel::Debug);
        tellora::TLogger::getRootLogger()->addAppender(log);
    }
    // The add-in's button in a window, pressed as a user presses it: the recorder window opens.
    static tellora::TfoMainSquare* pressTellora(QWidget& in, const char* button)
    {
        auto* tellora = in.findChild<QToolButton*>(QString::fromLatin1(button));
        EXPECT_TRUE(tellora);
        if (!tellora)
            return nullptr;
        tellora->click();
        return tellora::addin::ControlWindow::getLiveInstance();
    }
    // Record in the recorder window, until the microphone has spoken the phrase into the take.
    void recordThePhrase(tellora::TfoMainSquare& recorder)
    {
        auto* record = recorder.findChild<QToolButton*>(QStringLiteral("btnRecord"));
        ASSERT_TRUE(record);
        QTest::mouseClick(record, Qt::LeftButton);
        tellora::SoundMgr& manager = tellora::SoundMgr::getInstance();
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return manager.State() == tellora::SoundMgrRecording::instance(); }, 10000))
            << (reports.empty() ? std::string() : reports.front().text.toStdString());
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return manager.getPosition() >= phrase.duration + 0.3; }, 30000));
    }

    // The office window with the recorder window beside it, as the user sees them during the take.
    static void saveGrabBeside(QWidget& office, QWidget& recorder, const QString& name)
    {
        const QPixmap left = office.grab();
        const QPixmap right = recorder.grab();
        QImage picture(
            left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, left);
        painter.drawPixmap(left.width(), 0, right);
        painter.end();
        testing_support::saveScreenshot(picture, name);
    }

    testing_support::SpokenRecording phrase;
    std::unique_ptr<platform::office::OfficeHostWindow> window;
    std::unique_ptr<platform::office::AddInHost> addIns;
    std::shared_ptr<LogLines> log;
};
