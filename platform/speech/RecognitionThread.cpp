#include "platform/speech/RecognitionThread.h"

#include "platform/speech/SpeechAudioFormat.h"
#include "platform/speech/SpeechModel.h"
#include "platform/wmf/PcmReader.h"

#include <vector>

namespace platform::speech {

namespace {
// 64 ms of the engine format: fine enough that a phrase's end is placed within a few
// hundredths of a second of where the engine noticed it.
constexpr std::size_t kChunkSamples = 1024;
constexpr std::int64_t kBytesPerSample = kEngineFormat.bitsPerSample / 8;
} // namespace

RecognitionThread::RecognitionThread(std::shared_ptr<SpeechModel> model,
    std::unique_ptr<platform::wmf::PcmReader> input, int streamNumber, const std::atomic<bool>& enabled,
    Post post)
    : fModel(std::move(model))
    , fInput(std::move(input))
    , fStreamNumber(streamNumber)
    , fEnabled(enabled)
    , fPost(std::move(post))
    , fThread([this](std::stop_token stop) { run(stop); })
{
}

RecognitionThread::~RecognitionThread()
{
    fThread.request_stop();
}

void RecognitionThread::run(std::stop_token stop)
{
    auto lock = fModel->decodingLock();
    std::int64_t fed = 0; // samples
    std::string failure;
    bool inUtterance = false;
    auto recognition = [&](std::string text) {
        if (!text.empty() && fEnabled && !stop.stop_requested())
            fPost({ SpeechEvent::Kind::Recognition, fStreamNumber, fed * kBytesPerSample, std::move(text),
                {} });
    };
    try {
        fModel->startStream();
        fModel->startUtterance();
        std::vector<std::int16_t> chunk(kChunkSamples);
        while (!stop.stop_requested() && fEnabled) {
            const std::size_t got = fInput->readSamples(chunk.data(), chunk.size());
            if (got == 0)
                break;
            fModel->process(chunk.data(), got);
            fed += static_cast<std::int64_t>(got);
            const bool speech = fModel->inSpeech();
            if (speech && !inUtterance) {
                inUtterance = true;
            } else if (!speech && inUtterance) {
                recognition(fModel->endUtterance());
                fModel->startUtterance();
                inUtterance = false;
            }
        }
    } catch (const std::exception& ex) {
        failure = ex.what();
    }
    try {
        // Speech that runs up to the end of the file is a phrase too; what the engine made of
        // the silence after the last phrase is not.
        std::string last = fModel->endUtterance();
        if (inUtterance && failure.empty())
            recognition(std::move(last));
    } catch (const std::exception& ex) {
        if (failure.empty())
            failure = ex.what();
    }
    lock.unlock();
    if (!stop.stop_requested())
        fPost({ SpeechEvent::Kind::EndStream, fStreamNumber, fed * kBytesPerSample, {}, failure });
}

} // namespace platform::speech
