/*
 * Carries a stream's state from libpulse's callback to the thread that opened it. reset must run
 * before onState is installed, and waitReady then blocks until one of the flags is set.
 */
#include "platform/media/pulse/PulseStreamStatus.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include "platform/media/pulse/PulseConnection.h"
#include "platform/media/pulse/PulseResult.h"

namespace media {

void PulseStreamStatus::reset(PulseConnection& connection)
{
    fConnection = &connection;
    fReady = false;
    fFailed = false;
    fError = 0;
}

void PulseStreamStatus::onState(pa_stream* stream, void* status)
{
    auto* self = static_cast<PulseStreamStatus*>(status);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        self->fReady.store(true);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // Stored before fFailed, so a waiter that sees the failure also sees its error.
        self->fError.store(pa_context_errno(pa_stream_get_context(stream)));
        self->fFailed.store(true);
        break;
    default:
        return;
    }
    self->fConnection->wake();
}

HRESULT PulseStreamStatus::waitReady()
{
    if (!fConnection->wait(
            PulseConnection::kDefaultTimeout, [this] { return fReady.load() || fFailed.load(); }))
        return fConnection->isAlive() ? VFW_E_TIMEOUT : VFW_E_NO_AUDIO_HARDWARE;
    if (fFailed.load()) {
        const HRESULT hr = resultFromPulseError(fError.load());
        // A terminated stream may carry PA_OK, which maps to S_OK; E_FAIL keeps that from passing
        // as ready. The qualifier is needed because the member failed() hides the free function.
        return media::failed(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

} // namespace media
