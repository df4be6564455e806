#pragma once

#include "shell/tests/MainWindowFixture.h"
#include "wizards/tests/WizardFixture.h"

#include "common/FileInfo.h"
#include "sounds/FormatMgr.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "wizards/TfoWizard.h"
#include "wizards/WindowWizardLauncher.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

// The main window over the real recorder component (registered by zavregsvr in the test's
// private registry), its wizards opened as the program opens them.
class RealMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The fixture's manager talks to the fake component: start again over the real one.
        tellora::SoundMgr::freeInstance();
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        ASSERT_TRUE(manager().getRecordingOptions());
        tellora::WindowWizardLauncher::install();
    }
    void TearDown() override
    {
        if (tellora::TfoWizard* wizard = shownWizard())
            wizard->close();
        flushEvents();
        MainWindowTest::TearDown();
    }

    // The wizard window on the screen; null when none is.
    static tellora::TfoWizard* shownWizard()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* wizard = qobject_cast<tellora::TfoWizard*>(w); wizard && wizard->isVisible())
                return wizard;
        }
        return nullptr;
    }

    // A WMA tone made by the component, as the program stores sounds.
    static QString wmaTone(const QString& path, double seconds, double frequency)
    {
        const QString pcm = path + QStringLiteral(".src.wav");
        testing_support::writePcmWav(
            pcm.toStdString(), 22050, 1, testing_support::sineSamples(frequency, 22050, seconds, 8000.0));
        EXPECT_TRUE(tellora::FormatMgr::getInstance()->convertWav(
            tellora::FileInfo::create(pcm), tellora::FileInfo::create(path), tellora::tafWma));
        QFile::remove(pcm);
        return path;
    }
};
