#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "testing/recorder/RecordingSink.h"

namespace testing_support {

// Tests of the recorder component as a client reaches it: the recorder object made in this
// process with the dependencies the test chooses (a fake or a real graph, a fake device list),
// and a RecordingSink advised on its events. Tests of a registered library make the recorder
// with CoCreateInstance instead.
class InProcessRecorderTest : public ::testing::Test {
protected:
    // Makes the recorder and advises the sink. A failed step fails the test; call it under
    // ASSERT_NO_FATAL_FAILURE where the test goes on with the recorder.
    void createRecorder(zavrec::KVoiceRecorder::Dependencies dependencies = {})
    {
        ASSERT_EQ(platform::com::createInstance<zavrec::KVoiceRecorder>(
                      IID_IVoiceRecorder, fRecorder.putVoid(), std::move(dependencies)),
            S_OK);
        fSink = platform::com::makeComObject<RecordingSink>();
        platform::com::ComPtr<IConnectionPointContainer> container
            = fRecorder.as<IConnectionPointContainer>();
        ASSERT_TRUE(container);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IAudioMixEvents, fPoint.put()), S_OK);
        ASSERT_EQ(fPoint->Advise(fSink.get(), &fCookie), S_OK);
    }

    zavrec::KVoiceRecorder& recorderObject()
    {
        return *static_cast<zavrec::KVoiceRecorder*>(fRecorder.get());
    }

    TRecorderState state()
    {
        TRecorderState s = static_cast<TRecorderState>(-1);
        EXPECT_EQ(fRecorder->getState(&s), S_OK);
        return s;
    }

    // A WAV recording to `file` that has just stopped: the moment a client converts its file.
    // The sink is emptied after it.
    void recordWav(const std::filesystem::path& file)
    {
        ASSERT_EQ(fRecorder->prepareToRecord(platform::com::ComBstr(file.string()).get(), rmWav), S_OK);
        ASSERT_EQ(fRecorder->resume(), S_OK);
        ASSERT_EQ(fRecorder->stop(), S_OK);
        ASSERT_EQ(state(), rsWavWritten);
        fSink->clear();
    }

    // Waits, with a timeout, for the event that ends a conversion: fireStateChanged(rsIdle).
    bool waitForIdleEvent(std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (std::size_t seen = 1;; ++seen) {
            const auto left = std::chrono::duration_cast<std::chrono::seconds>(
                deadline - std::chrono::steady_clock::now());
            if (!fSink->waitForEvents(seen, std::max(left, std::chrono::seconds(0))))
                return false;
            const auto states = fSink->states();
            if (!states.empty() && states.back() == rsIdle)
                return true;
        }
    }

    platform::com::ComPtr<IVoiceRecorder> fRecorder;
    platform::com::ComPtr<RecordingSink> fSink;
    platform::com::ComPtr<IConnectionPoint> fPoint;
    DWORD fCookie = 0;
};

} // namespace testing_support
