#pragma once

#include <memory>
#include <string>

namespace platform::speech {

class SpInProcRecoContext;
class SpeechModel;

// How a grammar is loaded: static (SLOStatic) or meant to be changed later (SLODynamic).
// Dictation here is always static; the option is kept for the callers' sake.
enum class SpeechLoadOption { SLOStatic = 0, SLODynamic = 1 };
// Whether a loaded grammar is heard.
enum class SpeechGrammarState { SGDSInactive = 0, SGDSActive = 1 };

// The dictation grammar of a recognition context, made by SpInProcRecoContext::createGrammar.
// Loading it loads the recogniser's model (SpeechModel, as configured); setting it active
// starts hearing the context's input when the context is enabled.
//
// A grammar belongs to its context and must not outlive it; the context hears through it
// only while it lives.
class SpeechRecoGrammar : public std::enable_shared_from_this<SpeechRecoGrammar> {
public:
    SpeechRecoGrammar(SpInProcRecoContext& context, int id);
    SpeechRecoGrammar(const SpeechRecoGrammar&) = delete;
    SpeechRecoGrammar& operator=(const SpeechRecoGrammar&) = delete;

    int id() const { return fId; }

    // Only the unnamed (general) dictation topic exists. Throws SpeechError when the model
    // does not load or another topic is asked for.
    void dictationLoad(const std::string& topicName, SpeechLoadOption option);
    // Active needs a loaded dictation (else SpeechError); it starts the recognition of the
    // context's input stream when there is one and the context is enabled.
    void dictationSetState(SpeechGrammarState state);
    void dictationUnload();

    SpeechGrammarState dictationState() const { return fState; }
    bool isLoaded() const { return fModel != nullptr; }
    const std::shared_ptr<SpeechModel>& model() const { return fModel; }

private:
    SpInProcRecoContext& fContext;
    const int fId;
    std::shared_ptr<SpeechModel> fModel;
    SpeechGrammarState fState = SpeechGrammarState::SGDSInactive;
};

} // namespace platform::speech
