#pragma once

#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/RecorderMessages.h"
#include "common/TFoMessenger.h"
#include "common/WindowMessageEvent.h"
#include "platform/com/ComPtr.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

// Lets the event loop run until pred holds; false after five seconds.
template <class Pred> bool processEventsUntil(Pred pred, int milliseconds = 5000)
{
    return testing_support::processEventsUntil(pred, milliseconds);
}

// A store that answers a sound's stored file and checks that it is asked about its own sounds.
class CheckingStore : public tellora::SoundStore {
public:
    tellora::IFileInfoPtr getURL(const tellora::ISoundTrackPtr& sound) override
    {
        EXPECT_EQ(sound->getStore().get(), this);
        return SoundStore::getURL(sound);
    }
};

// A sound with a stored file and, optionally, a working WAV, in a store of its own.
inline tellora::ISoundTrackPtr makeSound(tellora::IFileInfoPtr classification, tellora::IFileInfoPtr original)
{
    auto sound = tellora::SoundTrack::create(
        tellora::TGlob {}, std::move(classification), std::make_shared<CheckingStore>(), false);
    sound->setOriginal(std::move(original));
    return sound;
}

// A client over the fake component, registered in this process's private registry in place of
// the real one; records what reaches the handlers.
class RecorderClientTest : public ::testing::Test {
protected:
    using Seconds = std::chrono::seconds;

    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int level) { reports.push_back(msg); });
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        client = std::make_unique<tellora::TCoVoiceRecorder>();
        ASSERT_EQ(client->DefaultInterface()->QueryInterface(
                      testing_support::IFakeVoiceRecorder::iid, fake.putVoid()),
            S_OK)
            << "the client did not get the fake component";
        client->setOnAudioError([this](QObject* sender, const std::exception& ex) {
            EXPECT_TRUE(isMainThread());
            const auto* murmex = dynamic_cast<const tellora::MurmexException*>(&ex);
            ASSERT_NE(murmex, nullptr);
            errors.push_back(murmex->Cause());
            errorSenders.push_back(sender);
        });
        client->setOnStateChanged([this](QObject* sender, TRecorderState state) {
            EXPECT_TRUE(isMainThread());
            states.push_back(state);
            stateSenders.push_back(sender);
        });
    }

    void TearDown() override
    {
        client.reset();
        fake = nullptr;
        tellora::ErrorHandler::instance().setErrorListener(nullptr);
        tellora::UserDialogs::setInstance(nullptr);
    }

    static bool isMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

    // Everything posted to the messenger before this call has been handled when it returns.
    void drainMessenger()
    {
        ASSERT_TRUE(fake->waitForEvents(std::chrono::seconds(5)));
        tellora::TFoMessenger* messenger = tellora::TFoMessenger::getInstance();
        bool seen = false;
        messenger->setOnUploadProgress([&](tellora::WindowMessageEvent&) { seen = true; });
        tellora::TFoMessenger::post(tellora::WM_WORKER_PROGRESS, 0, 0);
        ASSERT_TRUE(processEventsUntil([&] { return seen; }));
        messenger->setOnUploadProgress(nullptr);
    }

    std::vector<std::string> argsOfLast(const std::string& method) const
    {
        const auto calls = fake->callsOf(method);
        return calls.empty() ? std::vector<std::string> { "<not called>" } : calls.back().args;
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<QString> reports;
    std::unique_ptr<tellora::TCoVoiceRecorder> client;
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake;
    std::vector<QString> errors;
    std::vector<QObject*> errorSenders;
    std::vector<TRecorderState> states;
    std::vector<QObject*> stateSenders;
};
