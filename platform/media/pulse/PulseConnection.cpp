#include "platform/media/pulse/PulseConnection.h"

#include <cstdio>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include "platform/loader/OutsideLibraries.h"
#include "platform/media/pulse/PulseResult.h"

namespace media {

PulseConnection::PulseConnection() = default;

PulseConnection::~PulseConnection()
{
    if (!fLoop)
        return;
    if (fContext) {
        Lock lock(*this);
        pa_context_set_state_callback(fContext, nullptr, nullptr);
        pa_context_disconnect(fContext);
    }
    // Stopping joins the loop's thread, so no callback runs after this.
    pa_threaded_mainloop_stop(fLoop);
    if (fContext)
        pa_context_unref(fContext);
    pa_threaded_mainloop_free(fLoop);
}

PulseConnection::Lock::Lock(const PulseConnection& connection)
    : fLoop(connection.fLoop)
{
    pa_threaded_mainloop_lock(fLoop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(fLoop);
}

void PulseConnection::wake()
{
    {
        // Passing through the mutex orders the caller's change before a waiter's next look.
        std::lock_guard lock(fMutex);
    }
    fWake.notify_all();
}

bool PulseConnection::finish(pa_operation* operation, std::chrono::milliseconds timeout)
{
    if (!operation)
        return false;
    struct Watch {
        PulseConnection* connection;
        std::atomic<bool> over { false };
    } watch { this };
    const auto onState = [](pa_operation* op, void* userdata) {
        auto* w = static_cast<Watch*>(userdata);
        if (pa_operation_get_state(op) != PA_OPERATION_RUNNING) {
            w->over.store(true);
            w->connection->wake();
        }
    };
    {
        Lock lock(*this);
        pa_operation_set_state_callback(operation, onState, &watch);
        if (pa_operation_get_state(operation) != PA_OPERATION_RUNNING)
            watch.over.store(true);
    }
    wait(timeout, [&] { return watch.over.load(); });
    Lock lock(*this);
    // The watch lives on this stack frame: no callback may reach it after we return.
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->fReady.store(true);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->fFailed.store(true);
        break;
    default:
        return;
    }
    connection->wake();
}

HRESULT PulseConnection::open(const std::string& clientName, std::unique_ptr<PulseConnection>& connection,
    std::chrono::milliseconds timeout)
{
    connection.reset();
    // libpulse is loaded by the first connection, not when the program starts. Without it there is
    // no server for us either; the reason goes to the log.
    if (std::string missing; !platform::loader::libpulse().loads(&missing)) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    std::unique_ptr<PulseConnection> c(new PulseConnection());
    c->fLoop = pa_threaded_mainloop_new();
    if (!c->fLoop)
        return E_OUTOFMEMORY;
    c->fContext = pa_context_new(pa_threaded_mainloop_get_api(c->fLoop), clientName.c_str());
    if (!c->fContext)
        return E_OUTOFMEMORY;
    pa_context_set_state_callback(c->fContext, &PulseConnection::onContextState, c.get());
    // Never autospawn: a program without a sound server should fail at once, not start one.
    if (pa_context_connect(c->fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return VFW_E_NO_AUDIO_HARDWARE;
    if (pa_threaded_mainloop_start(c->fLoop) < 0)
        return E_FAIL;
    if (!c->wait(timeout, [&] { return c->fReady.load(); })) {
        // However the handshake failed (no socket, refused, wrong version), there is no server
        // for us; only a server that keeps silent is told apart.
        return c->fFailed.load() ? VFW_E_NO_AUDIO_HARDWARE : VFW_E_TIMEOUT;
    }
    connection = std::move(c);
    return S_OK;
}

} // namespace media
