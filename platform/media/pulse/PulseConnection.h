#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "platform/media/MediaResult.h"

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace media {

// One connection to the sound server: a threaded PulseAudio main loop and a context on it,
// connected at open and torn down by the destructor. Every call into libpulse holds the loop's
// lock (Lock); libpulse callbacks run on the loop's thread with that lock held and report by
// changing their state and calling wake(). Waiting happens without the loop's lock, on a
// condition variable of our own, so every wait can have a time limit and a stop request.
class PulseConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout { 3000 };

    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the server that $PULSE_SERVER or the user's configuration names, never
    // starting one. VFW_E_NO_AUDIO_HARDWARE when no server answers (or libpulse cannot be
    // loaded), VFW_E_TIMEOUT when it does not finish the handshake in time.
    static HRESULT open(const std::string& clientName, std::unique_ptr<PulseConnection>& connection,
        std::chrono::milliseconds timeout = kDefaultTimeout);

    pa_context* context() const { return fContext; }
    pa_threaded_mainloop* mainloop() const { return fLoop; }
    // False once the server went away.
    bool isAlive() const { return !fFailed.load(); }

    // Holds the main loop's lock for the scope; never wait() while holding it.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* fLoop;
    };

    // Waits until the server has carried out `operation` (taken over from the caller, who
    // made it under the loop's lock and must not hold the lock now). False when it failed or
    // did not finish in time; it is then cancelled.
    bool finish(pa_operation* operation, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Wakes every wait(); called by callbacks after they changed what waiters look at.
    void wake();

    // Waits until done() holds, the connection fails, `stop` is requested or the time is up.
    // done() is called under our own mutex, without the loop's lock: it must only read
    // atomics. True when done() held.
    template <class Predicate>
    bool wait(std::chrono::milliseconds timeout, std::stop_token stop, Predicate done)
    {
        std::unique_lock lock(fMutex);
        fWake.wait_for(lock, stop, timeout, [&] { return done() || fFailed.load(); });
        return done();
    }
    template <class Predicate> bool wait(std::chrono::milliseconds timeout, Predicate done)
    {
        return wait(timeout, std::stop_token(), done);
    }
    // The same without a time limit, for waits that only a stop request may end.
    template <class Predicate> bool wait(std::stop_token stop, Predicate done)
    {
        std::unique_lock lock(fMutex);
        fWake.wait(lock, stop, [&] { return done() || fFailed.load(); });
        return done();
    }

private:
    PulseConnection();
    static void onContextState(pa_context* context, void* self);

    pa_threaded_mainloop* fLoop = nullptr;
    pa_context* fContext = nullptr;
    std::atomic<bool> fReady { false };
    std::atomic<bool> fFailed { false };
    std::mutex fMutex;
    std::condition_variable_any fWake;
};

} // namespace media
