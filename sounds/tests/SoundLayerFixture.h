#pragma once

#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "platform/com/ComPtr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

// The sound layer over the fake recorder component, registered in the test's private registry:
// the sound manager makes its client on first need. Reports to ErrorHandler are kept with their
// levels. Every case leaves the manager and the shared factories as a new process has them.
class SoundLayerTest : public ::testing::Test {
protected:
    struct Report {
        QString text;
        int level;
        // The manager's state when it was told: a message box over a take that still shows as
        // running is not what the user should see.
        std::string toldIn;
    };

    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            const tellora::SoundMgrState* state = tellora::SoundMgr::liveState();
            reports.push_back({ msg, level, state ? state->className() : "" });
        });
        testing_support::TestEnvironment::clearHives();
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        dir = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("sounds").string());
    }

    void TearDown() override
    {
        // Reports still posted to the messenger belong to this case, not to the next one.
        QCoreApplication::processEvents();
        tellora::SoundMgr::freeInstance();
        tellora::SoundTrackFactory::freeFactories();
        tellora::ErrorHandler::instance().setErrorListener(nullptr);
        tellora::UserDialogs::setInstance(nullptr);
    }

    // The fake behind the manager's client (made now when needed).
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake()
    {
        platform::com::ComPtr<testing_support::IFakeVoiceRecorder> result;
        tellora::TCoVoiceRecorder* client = tellora::SoundMgr::getInstance().getRecorder();
        if (client)
            client->DefaultInterface()->QueryInterface(
                testing_support::IFakeVoiceRecorder::iid, result.putVoid());
        return result;
    }

    std::vector<std::string> methods()
    {
        std::vector<std::string> names;
        for (const auto& call : fake()->calls())
            names.push_back(call.method);
        return names;
    }

    // A file in the scratch folder with the given content.
    tellora::IFileInfoPtr makeFile(const QString& name, const QByteArray& content)
    {
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        return tellora::FileInfo::create(dir + "/" + name);
    }

    QByteArray contentOf(const QString& name) const
    {
        QFile f(dir + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QStringList filesInDir() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<Report> reports;
    QString dir;
};
