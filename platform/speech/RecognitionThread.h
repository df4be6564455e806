#pragma once

#include "platform/speech/SpeechEvent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform::wmf {
class PcmReader;
}

namespace platform::speech {

class SpeechModel;

// Hears one input stream on a thread of its own: decodes it in the engine format, feeds the
// model and splits the speech into phrases. A phrase ends when the engine finds that speech
// has turned into silence; it is posted as a Recognition with the stream position reached at
// that moment. Reading stops at the end of the input, at a read failure, or as soon as
// `enabled` turns false (the recognition was disabled); then the EndStream is posted, always,
// as the last event. Being destroyed stops the thread without posting anything more.
class RecognitionThread {
public:
    using Post = std::function<void(SpeechEvent)>;

    RecognitionThread(std::shared_ptr<SpeechModel> model, std::unique_ptr<platform::wmf::PcmReader> input,
        int streamNumber, const std::atomic<bool>& enabled, Post post);
    RecognitionThread(const RecognitionThread&) = delete;
    RecognitionThread& operator=(const RecognitionThread&) = delete;
    ~RecognitionThread();

private:
    void run(std::stop_token stop);

    std::shared_ptr<SpeechModel> fModel;
    std::unique_ptr<platform::wmf::PcmReader> fInput;
    const int fStreamNumber;
    const std::atomic<bool>& fEnabled;
    Post fPost;
    // Last: the thread stops and is joined before the members it uses go.
    std::jthread fThread;
};

} // namespace platform::speech
