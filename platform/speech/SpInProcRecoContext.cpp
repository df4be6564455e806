/*
 * Runs one recognition at a time and brings its events to the owner's thread. setState and
 * grammarActivated both try startWhenReady, which waits until the context is enabled and has an
 * input and an active grammar with a model. setAudioInputStream does not try, so the input must be
 * set before the last of those two calls. The thread's events pass through post into the queue,
 * and dispatchEvents takes them out.
 */
#include "platform/speech/SpInProcRecoContext.h"

#include "platform/speech/RecognitionThread.h"
#include "platform/speech/SpFileStream.h"
#include "platform/speech/SpeechError.h"
#include "platform/speech/SpeechRecoGrammar.h"
#include "platform/wmf/PcmReader.h"

namespace platform::speech {

SpInProcRecoContext::SpInProcRecoContext() = default;

SpInProcRecoContext::~SpInProcRecoContext()
{
    fThread.reset();
}

void SpInProcRecoContext::setState(SpeechRecoContextState state)
{
    // The recognition thread reads this same flag, so disabling ends its loop after the current
    // chunk; nothing is joined here.
    fEnabled = state == SpeechRecoContextState::SRCS_Enabled;
    if (fEnabled)
        startWhenReady();
}

SpeechRecoContextState SpInProcRecoContext::state() const
{
    return fEnabled ? SpeechRecoContextState::SRCS_Enabled : SpeechRecoContextState::SRCS_Disabled;
}

void SpInProcRecoContext::setAudioInputStream(const SpFileStream& stream)
{
    if (fRecognizing)
        throw SpeechError("The recogniser is still hearing another stream");
    if (!stream.isOpen())
        throw SpeechError("The audio input stream is not open");
    // If the reader throws, fInput keeps what it held before.
    try {
        fInput = std::make_unique<platform::wmf::PcmReader>(stream.fileName(),
            platform::wmf::PcmFormat { kEngineFormat.samplesPerSec, kEngineFormat.channels });
    } catch (const std::exception& ex) {
        throw SpeechError(ex.what());
    }
}

std::shared_ptr<SpeechRecoGrammar> SpInProcRecoContext::createGrammar(int id)
{
    return std::make_shared<SpeechRecoGrammar>(*this, id);
}

void SpInProcRecoContext::setEventNotify(std::function<void()> notify)
{
    std::lock_guard lock(fQueueMutex);
    fNotify = std::move(notify);
}

void SpInProcRecoContext::grammarActivated(SpeechRecoGrammar& grammar)
{
    // Held weakly: a grammar its owner has released cannot start a recognition.
    fActiveGrammar = grammar.weak_from_this();
    startWhenReady();
}

void SpInProcRecoContext::startWhenReady()
{
    const auto grammar = fActiveGrammar.lock();
    if (fRecognizing || !fEnabled || !fInput || !grammar
        || grammar->dictationState() != SpeechGrammarState::SGDSActive || !grammar->model())
        return;
    fThread.reset(); // the previous stream's thread has posted its last event already
    fRecognizing = true;
    // The input is moved out, so each recognition needs a new setAudioInputStream. Stream numbers
    // start at 1.
    fThread = std::make_unique<RecognitionThread>(grammar->model(), std::move(fInput), ++fStreamNumber,
        fEnabled, [this](SpeechEvent event) { post(std::move(event)); });
}

void SpInProcRecoContext::post(SpeechEvent event)
{
    std::function<void()> notify;
    {
        std::lock_guard lock(fQueueMutex);
        fQueue.push_back(std::move(event));
        // Copied under the lock and called outside it, so the function may itself call
        // setEventNotify without a deadlock.
        notify = fNotify;
    }
    if (notify)
        notify();
}

void SpInProcRecoContext::dispatchEvents()
{
    for (;;) {
        SpeechEvent event;
        {
            // Locked for one event at a time, so the thread can post while a handler runs.
            std::lock_guard lock(fQueueMutex);
            if (fQueue.empty())
                return;
            event = std::move(fQueue.front());
            fQueue.pop_front();
        }
        if (event.kind == SpeechEvent::Kind::Recognition) {
            if (fEnabled && fOnRecognition)
                fOnRecognition(event.streamNumber, event.streamPosition, event.text);
        } else {
            // Cleared before the handler, which may therefore set the next input itself. The
            // grammar is dropped too and has to be activated again.
            fRecognizing = false;
            fActiveGrammar.reset();
            if (fOnEndStream)
                fOnEndStream(event.streamNumber, event.streamPosition, event.failure);
        }
    }
}

} // namespace platform::speech
