/*
 * Keeps the loaded model and the on/off state of one dictation, and tells the owning context when
 * it becomes active. Loading has to come before activating; unloading undoes both.
 */
#include "platform/speech/SpeechRecoGrammar.h"

#include "platform/speech/SpInProcRecoContext.h"
#include "platform/speech/SpeechError.h"
#include "platform/speech/SpeechModel.h"

namespace platform::speech {

SpeechRecoGrammar::SpeechRecoGrammar(SpInProcRecoContext& context, int id)
    : fContext(context)
    , fId(id)
{
}

void SpeechRecoGrammar::dictationLoad(const std::string& topicName, SpeechLoadOption)
{
    if (!topicName.empty())
        throw SpeechError("Unknown dictation topic \"" + topicName + "\"");
    fModel = SpeechModel::load(SpeechModel::configuration());
}

void SpeechRecoGrammar::dictationSetState(SpeechGrammarState state)
{
    if (state == SpeechGrammarState::SGDSActive && !fModel)
        throw SpeechError("The dictation is not loaded");
    // Stored before the context is told, so that grammarActivated already finds this grammar
    // active.
    fState = state;
    if (state == SpeechGrammarState::SGDSActive)
        fContext.grammarActivated(*this);
}

void SpeechRecoGrammar::dictationUnload()
{
    // Switched off without notifying the context.
    fState = SpeechGrammarState::SGDSInactive;
    fModel.reset();
}

} // namespace platform::speech
