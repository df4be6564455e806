#pragma once

#include <memory>
#include <string>

#include "platform/swf/SwfAudioOutput.h"

namespace media {
class FilterGraph;
}

namespace platform::swf {

class SwfQueueSource;

// The player's sound on the sound server: a small graph of a queue source, fed by write, and
// the media layer's PulseAudio renderer, which plays at the device's pace. When the queue runs
// dry the server plays silence; when it holds more than a second, the oldest part is dropped
// so that the sound never lags the pictures by more.
class SwfPulseOutput : public SwfAudioOutput {
public:
    ~SwfPulseOutput() override;

    // Connects and starts the graph; null with the reason when there is no sound server.
    static std::unique_ptr<SwfPulseOutput> open(std::string& error, const std::string& sinkName = {});

    void write(std::span<const std::int16_t> stereo) override;

private:
    SwfPulseOutput();

    std::shared_ptr<SwfQueueSource> fSource;
    std::unique_ptr<media::FilterGraph> fGraph;
};

} // namespace platform::swf
