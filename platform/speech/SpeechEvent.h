#pragma once

#include <cstdint>
#include <string>

namespace platform::speech {

// One notification of the recogniser, queued by the recognition thread and handed out on the
// owner's thread by SpInProcRecoContext::dispatchEvents.
struct SpeechEvent {
    enum class Kind { Recognition, EndStream };

    Kind kind = Kind::Recognition;
    int streamNumber = 0;
    // Bytes of the engine format (kEngineFormat) from the start of the stream: for a
    // recognition, where the phrase was found to have ended; for the end of the stream, all of it.
    std::int64_t streamPosition = 0;
    // The phrase's words, separated by single spaces (recognitions only).
    std::string text;
    // Why the stream ended before the end of the file (a file that breaks off or does not
    // decode); empty when it was read to its end or the recognition was disabled.
    std::string failure;
};

} // namespace platform::speech
