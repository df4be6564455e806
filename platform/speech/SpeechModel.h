#pragma once

#include "platform/speech/RecognizerConfig.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform::speech {

// The loaded recogniser: acoustic model, dictionary and the language model or grammar of one
// configuration, over a PocketSphinx decoder. Loading takes about half a second with a grammar
// and longer with the dictation language model, so a model is loaded once and kept for the
// process; a request with another configuration loads that one in its place (a recognition
// still running keeps the old one until it ends).
//
// One decoder hears one stream at a time: whoever feeds it holds decodingLock() from the first
// utterance to the last.
class SpeechModel {
public:
    // The configuration of the program's recogniser; the installed en-us model until set.
    static RecognizerConfig configuration();
    static void setConfiguration(const RecognizerConfig& config);

    // The model of config, loaded now or earlier. Throws SpeechError with the engine's own
    // complaint (a missing model file, a grammar that does not parse, a word the dictionary
    // lacks); a failed load is not remembered, the next call tries again.
    static std::shared_ptr<SpeechModel> load(const RecognizerConfig& config);

    SpeechModel(const SpeechModel&) = delete;
    SpeechModel& operator=(const SpeechModel&) = delete;
    ~SpeechModel();

    const RecognizerConfig& config() const { return fConfig; }

    std::unique_lock<std::mutex> decodingLock() { return std::unique_lock(fDecodingMutex); }

    // The calls below need decodingLock() held. Samples are 16 kHz mono (kEngineFormat).
    // A new input stream: the engine's noise estimate and its times start over.
    void startStream();
    void startUtterance();
    void process(const std::int16_t* samples, std::size_t count);
    // Whether the audio fed last still belongs to speech; it turns false some tenths of a
    // second after the speaker stopped.
    bool inSpeech() const;
    // Ends the utterance; answers the words heard in it, empty when none.
    std::string endUtterance();

private:
    struct Decoder;
    SpeechModel(const RecognizerConfig& config, std::unique_ptr<Decoder> decoder);

    const RecognizerConfig fConfig;
    std::unique_ptr<Decoder> fDecoder;
    std::mutex fDecodingMutex;
};

} // namespace platform::speech
