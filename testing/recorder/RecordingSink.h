/*
 * Collects the events raised through Invoke so that a test can count, inspect and wait for them.
 * Invoke stores a copy of each event under fMutex, wakes the waiters, then runs the optional
 * callback and answers the configured result. Readers get copies made under the same mutex, so the
 * raising thread and the test thread may run at once. clear() restarts the count that
 * waitForEvents() compares with.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComVariant.h"
#include "platform/com/IDispatch.h"
#include "zavrec/VoiceRecorder.h"

namespace testing_support {

// A client's event sink for _IAudioMixEvents that keeps every event it receives.
class RecordingSink final : public platform::com::ComObject<IDispatch> {
public:
    struct Event {
        DISPID dispId;
        std::vector<platform::com::ComVariant> arguments;
    };

    HRESULT Invoke(DISPID dispId, const VARIANT* arguments, UINT count) override
    {
        std::function<void(DISPID)> during;
        {
            std::lock_guard lock(fMutex);
            Event event { dispId, {} };
            for (UINT i = 0; i < count; ++i)
                event.arguments.emplace_back(arguments[i]);
            fEvents.push_back(std::move(event));
            // Copied under the lock but run after it is released, so the callback may itself call
            // events(), clear() or setDuringEvent() without deadlocking on the non-recursive
            // mutex.
            during = fDuringEvent;
        }
        fChanged.notify_all();
        if (during)
            during(dispId);
        return fResult;
    }

    std::vector<Event> events() const
    {
        std::lock_guard lock(fMutex);
        return fEvents;
    }

    // The states of the fireStateChanged events, in order.
    std::vector<std::int64_t> states() const
    {
        std::vector<std::int64_t> result;
        for (const Event& event : events())
            if (event.dispId == _IAudioMixEvents::fireStateChanged)
                result.push_back(event.arguments.at(0).toInt64().value_or(-1));
        return result;
    }

    void clear()
    {
        std::lock_guard lock(fMutex);
        fEvents.clear();
    }

    bool waitForEvents(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(fMutex);
        // The condition is tested before any waiting, so events that came earlier count too. False
        // means the timeout passed with fewer than count events kept.
        return fChanged.wait_for(lock, timeout, [&] { return fEvents.size() >= count; });
    }

    // What every Invoke answers.
    void setResult(HRESULT hr) { fResult = hr; }
    // Runs inside each Invoke, after the event is kept, on the raising thread.
    void setDuringEvent(std::function<void(DISPID)> during)
    {
        std::lock_guard lock(fMutex);
        fDuringEvent = std::move(during);
    }

protected:
    void* findInterface(REFIID riid) override
    {
        if (riid == DIID__IAudioMixEvents)
            return static_cast<IDispatch*>(this);
        return ComObject::findInterface(riid);
    }

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<Event> fEvents;
    std::function<void(DISPID)> fDuringEvent;
    // Written by setResult() and read by Invoke without fMutex, hence atomic.
    std::atomic<HRESULT> fResult { S_OK };
};

} // namespace testing_support
