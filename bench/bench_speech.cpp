// Measures the recogniser: how long the model takes to load (with a small grammar and with the
// dictation language model) and how fast a spoken recording is heard against real time:
//
//   bench_speech [phrases]        default 20 (about a minute of speech and silence)
//
// The recording is made with espeak-ng and sox in a temporary folder. Targets: the model with a
// grammar loads in about half a second, a second load of the same model costs nothing, and
// hearing runs at least 5 x faster than real time with the grammar.

#include "bench/BenchMeasures.h"
#include "platform/speech/SpFileStream.h"
#include "platform/speech/SpInProcRecoContext.h"
#include "platform/speech/SpeechModel.h"
#include "platform/speech/SpeechRecoGrammar.h"
#include "testing/SpokenPhrases.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::since;
namespace speech = platform::speech;

double loadSeconds(const speech::RecognizerConfig& config)
{
    const auto start = Clock::now();
    speech::SpeechModel::load(config);
    return since(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    char pattern[] = "/tmp/bench_speech.XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);

    speech::RecognizerConfig grammar;
    grammar.grammarFile = testing_support::writeGrammar(dir / "commands.gram");
    std::printf("model load, grammar:          %.3f s\n", loadSeconds(grammar));
    std::printf("model load, grammar, again:   %.3f s\n", loadSeconds(grammar));
    std::printf("model load, dictation:        %.3f s\n", loadSeconds(speech::RecognizerConfig {}));

    const char* phrases[] = { "go forward two meters", "stop left two seconds", "go left one meters" };
    std::vector<std::string> script;
    for (int i = 0; i < count; ++i)
        script.push_back(phrases[i % 3]);
    const auto recording = testing_support::makeSpokenRecording(dir / "speech.wav", script, 1.0);

    speech::SpeechModel::setConfiguration(grammar);
    speech::SpInProcRecoContext context;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool ended = false;
    int heard = 0;
    context.setEventNotify([&] {
        std::lock_guard lock(mutex);
        pending = true;
        wake.notify_one();
    });
    context.setOnRecognition([&](int, std::int64_t, const std::string&) { ++heard; });
    context.setOnEndStream([&](int, std::int64_t, const std::string&) { ended = true; });

    const auto start = Clock::now();
    speech::SpFileStream stream;
    stream.open(recording.file);
    context.setState(speech::SpeechRecoContextState::SRCS_Enabled);
    context.setAudioInputStream(stream);
    auto dictation = context.createGrammar(0);
    dictation->dictationLoad("", speech::SpeechLoadOption::SLOStatic);
    dictation->dictationSetState(speech::SpeechGrammarState::SGDSActive);
    while (!ended) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return pending; });
        pending = false;
        lock.unlock();
        context.dispatchEvents();
    }
    const double seconds = since(start);
    std::printf("heard %d of %d phrases in %.1f s of sound: %.2f s, %.1f x real time\n", heard, count,
        recording.duration, seconds, recording.duration / seconds);
    std::filesystem::remove_all(dir);
    return 0;
}
