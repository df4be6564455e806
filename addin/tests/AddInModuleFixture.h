/*
 * Gives each case an add-in module running in the test process, with process-wide state reset
 * around it. SetUp points the program directory at a scratch folder and clears the page registry
 * and log file that an earlier case may have left. A case then calls connect(), which fills the
 * application and module members, and can read the log back through logFile() and readAll().
 * TearDown disconnects first, then drops the module before the application and resets the shared
 * state.
 */
#pragma once

#include "sounds/tests/SoundLayerFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin/TAddInModule.h"
#include "common/DirectoryInfo.h"
#include "common/ProgramFolders.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"
#include "platform/office/om/WordApplication.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

// The add-in's module in process, connected to the word processor's application object over the
// fake recorder component. The install folder is the test's own, so that a case decides whether
// there is a "logging.properties".
class AddInModuleTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        install
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("install").string());
        tellora::setProgramDirectory(tellora::DirectoryInfo::create(install));
        tellora::AbstractPageFactory::clearRegistry();
        // The log's path is the same for every case run by this user, so old lines would otherwise
        // be read as new ones. Only Word's log is removed here.
        QFile::remove(logFile());
    }
    void TearDown() override
    {
        // The flag is set after OnConnection has succeeded, so a module that failed to connect, or
        // that a derived fixture connected by other means, is not disconnected here.
        if (module && connected)
            module->OnDisconnection(ext_dm_HostShutdown);
        module = nullptr;
        application = nullptr;
        tellora::AbstractPageFactory::clearRegistry();
        tellora::TLogger::resetConfiguration();
        tellora::setProgramDirectory(nullptr);
        SoundLayerTest::TearDown();
    }

    void writeLoggingProperties()
    {
        QFile file(install + "/logging.properties");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("log4j.rootLogger=DEBUG, A1\nlog4j.appender.A1=org.apache.log4j.FileAppender\n");
    }

    // Connects the module as the office program does; the beeps go to the test's dialogs again.
    void connect(const std::string& version = "16.0", LONG hostType = ohtWord)
    {
        application = platform::com::makeComObject<platform::office::WordApplication>(
            std::make_shared<platform::office::FailurePlan>(), hostType, version);
        module = platform::com::makeComObject<tellora::addin::TTellora_MSO>();
        ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
        connected = true;
        tellora::UserDialogs::setInstance(dialogs);
    }

    static QString privateFolder() { return QDir::tempPath() + "/Tellora-" + QString::number(::geteuid()); }
    static QString logFile(const QString& host = QStringLiteral("Word"))
    {
        return privateFolder() + "/ZAV." + host + ".log";
    }
    static QString readAll(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty string, just like an empty file.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString install;
    platform::com::ComPtr<platform::office::WordApplication> application;
    platform::com::ComPtr<tellora::addin::TTellora_MSO> module;
    bool connected = false;
};
