#include "platform/speech/SpeechModel.h"

#include "platform/loader/OutsideLibraries.h"
#include "platform/speech/SpeechError.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace platform::speech {

namespace {

// The engine logs through one process-wide hook. Its chatter (the configuration table,
// progress of the model load) is dropped; its complaints are kept so that a failed load can
// say why. Declared before the loaded model, so they outlive it when the process ends.
std::mutex gLogMutex;
std::string gComplaints;

std::mutex gConfigMutex;
RecognizerConfig gConfig;
std::shared_ptr<SpeechModel> gLoaded;

void logHook(void*, err_lvl_t level, const char* format, ...)
{
    if (level < ERR_WARN || !format)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard lock(gLogMutex);
    if (gComplaints.size() < 4096)
        gComplaints += line;
}

void installLogHook()
{
    static std::once_flag once;
    std::call_once(once, [] {
        err_set_callback(logHook, nullptr);
        err_set_logfp(nullptr);
    });
}

std::string takeComplaints()
{
    std::lock_guard lock(gLogMutex);
    std::string text;
    text.swap(gComplaints);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// PocketSphinx is loaded with the first model, not when the program starts; a missing engine is
// the load's error, in words.
void requireEngine()
{
    std::string why;
    for (platform::loader::LazyLibrary* library :
        { &platform::loader::sphinxbase(), &platform::loader::pocketsphinx() })
        if (!library->loads(&why))
            throw SpeechEngineMissing(why);
}

void requireFile(const std::filesystem::path& path, const char* what)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw SpeechError(
            std::string("The speech model is not installed: ") + what + " " + path.string() + " not found");
}

} // namespace

struct SpeechModel::Decoder {
    ps_decoder_t* ps = nullptr;

    ~Decoder()
    {
        if (ps)
            ps_free(ps);
    }
};

RecognizerConfig SpeechModel::configuration()
{
    std::lock_guard lock(gConfigMutex);
    return gConfig;
}

void SpeechModel::setConfiguration(const RecognizerConfig& config)
{
    std::lock_guard lock(gConfigMutex);
    gConfig = config;
}

std::shared_ptr<SpeechModel> SpeechModel::load(const RecognizerConfig& config)
{
    static std::mutex loadMutex; // one load at a time, so the complaints belong to it
    std::lock_guard loading(loadMutex);
    {
        std::lock_guard lock(gConfigMutex);
        if (gLoaded && gLoaded->config() == config)
            return gLoaded;
    }
    requireEngine();
    installLogHook();
    // The engine's own messages for a missing model are about its inner files; say which
    // part of the package is missing first.
    requireFile(config.acousticModel(), "acoustic model");
    requireFile(config.dictionary(), "dictionary");
    if (config.grammarFile.empty())
        requireFile(config.languageModel(), "language model");
    else
        requireFile(config.grammarFile, "grammar");

    takeComplaints();
    const std::string hmm = config.acousticModel().string();
    const std::string dict = config.dictionary().string();
    const bool grammar = !config.grammarFile.empty();
    const std::string search = grammar ? config.grammarFile.string() : config.languageModel().string();
    // Variadic, so not forwarded: taken from the library with its own prototype.
    const auto commandLine
        = reinterpret_cast<decltype(&cmd_ln_init)>(platform::loader::sphinxbase().function("cmd_ln_init"));
    cmd_ln_t* args = commandLine(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(),
        grammar ? "-jsgf" : "-lm", search.c_str(), static_cast<char*>(nullptr));
    if (!args)
        throw SpeechError("The speech engine refused its configuration: " + takeComplaints());
    auto decoder = std::make_unique<Decoder>();
    decoder->ps = ps_init(args);
    cmd_ln_free_r(args); // the decoder keeps its own reference
    if (!decoder->ps) {
        const std::string why = takeComplaints();
        throw SpeechError("The speech model did not load" + (why.empty() ? std::string() : ": " + why));
    }
    takeComplaints();

    std::shared_ptr<SpeechModel> model(new SpeechModel(config, std::move(decoder)));
    std::lock_guard lock(gConfigMutex);
    gLoaded = model;
    return model;
}

SpeechModel::SpeechModel(const RecognizerConfig& config, std::unique_ptr<Decoder> decoder)
    : fConfig(config)
    , fDecoder(std::move(decoder))
{
}

SpeechModel::~SpeechModel() = default;

void SpeechModel::startStream()
{
    if (ps_start_stream(fDecoder->ps) < 0)
        throw SpeechError("The speech engine could not start a stream");
}

void SpeechModel::startUtterance()
{
    if (ps_start_utt(fDecoder->ps) < 0)
        throw SpeechError("The speech engine could not start an utterance");
}

void SpeechModel::process(const std::int16_t* samples, std::size_t count)
{
    if (ps_process_raw(fDecoder->ps, samples, count, FALSE, FALSE) < 0)
        throw SpeechError("The speech engine could not process the audio");
}

bool SpeechModel::inSpeech() const
{
    return ps_get_in_speech(fDecoder->ps) != 0;
}

std::string SpeechModel::endUtterance()
{
    if (ps_end_utt(fDecoder->ps) < 0)
        throw SpeechError("The speech engine could not end an utterance");
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(fDecoder->ps, &score);
    return hypothesis ? std::string(hypothesis) : std::string();
}

} // namespace platform::speech
