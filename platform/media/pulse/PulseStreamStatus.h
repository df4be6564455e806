#pragma once

#include <atomic>

#include "platform/media/MediaResult.h"

struct pa_stream;

namespace media {

class PulseConnection;

// Where a capture or playback stream stands while it connects and plays: the main loop's state
// callback writes it, the filter's threads read it, and every change wakes the connection's
// waiters.
class PulseStreamStatus {
public:
    // Starts over for a new stream on this connection.
    void reset(PulseConnection& connection);

    // The stream's state callback; status is this object.
    static void onState(pa_stream* stream, void* status);

    // Waits until the stream is ready or has failed: S_OK, or why it cannot be used (a server
    // that went away, no answer in time, the server's own error).
    HRESULT waitReady();

    bool failed() const { return fFailed.load(); }

private:
    PulseConnection* fConnection = nullptr;
    std::atomic<bool> fReady { false };
    std::atomic<bool> fFailed { false };
    std::atomic<int> fError { 0 };
};

} // namespace media
