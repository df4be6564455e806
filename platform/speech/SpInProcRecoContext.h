#pragma once

#include "platform/speech/SpeechAudioFormat.h"
#include "platform/speech/SpeechEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::wmf {
class PcmReader;
}

namespace platform::speech {

class RecognitionThread;
class SpFileStream;
class SpeechRecoGrammar;

// Whether a recognition context hears its input.
enum class SpeechRecoContextState { SRCS_Disabled = 0, SRCS_Enabled = 1 };

// An in-process recognition context with its recogniser: it hears one input stream at a time
// through its dictation grammar and reports what it heard as events.
//
// The order of a recognition: enable the context, give the recogniser an open file stream
// (setAudioInputStream), read the engine format, create a grammar, load its dictation and set
// it active. Hearing then runs on a thread of its own; it reports each phrase (Recognition) and
// the end of the stream (EndStream, always the last event of a stream, also after the context
// was disabled or the file failed to read).
//
// Events are queued, never called on the recognition thread: the thread calls the notify
// function (on its own thread; it should only schedule a call), and the owner calls
// dispatchEvents on its own thread, which calls the event handlers there. Disabling the
// context stops the hearing at once; a phrase that was heard but not yet dispatched is
// dropped.
class SpInProcRecoContext {
public:
    using RecognitionHandler
        = std::function<void(int streamNumber, std::int64_t streamPosition, const std::string& text)>;
    // failure: why the stream ended early, empty when it did not.
    using EndStreamHandler
        = std::function<void(int streamNumber, std::int64_t streamPosition, const std::string& failure)>;

    SpInProcRecoContext();
    SpInProcRecoContext(const SpInProcRecoContext&) = delete;
    SpInProcRecoContext& operator=(const SpInProcRecoContext&) = delete;
    // Stops a running recognition without reporting anything more.
    ~SpInProcRecoContext();

    void setState(SpeechRecoContextState state);
    SpeechRecoContextState state() const;

    // The recogniser's AudioInputStream: the stream, decoded and resampled to the engine
    // format, becomes the input of the next recognition. Throws SpeechError for a stream that
    // is not open, a file that is no sound file or cannot be decoded, or while a recognition runs.
    void setAudioInputStream(const SpFileStream& stream);
    // The recogniser's engine format (kEngineFormat).
    SpeechAudioFormat engineFormat() const { return kEngineFormat; }

    std::shared_ptr<SpeechRecoGrammar> createGrammar(int id);

    void setOnRecognition(RecognitionHandler handler) { fOnRecognition = std::move(handler); }
    void setOnEndStream(EndStreamHandler handler) { fOnEndStream = std::move(handler); }
    void setEventNotify(std::function<void()> notify);

    // Calls the handlers for the events queued so far, in their order, on the calling thread.
    void dispatchEvents();

    // True from the start of a recognition until its EndStream has been dispatched.
    bool isRecognizing() const { return fRecognizing; }

private:
    friend class SpeechRecoGrammar;
    void grammarActivated(SpeechRecoGrammar& grammar);
    void startWhenReady();
    void post(SpeechEvent event);

    std::atomic<bool> fEnabled { false };
    RecognitionHandler fOnRecognition;
    EndStreamHandler fOnEndStream;
    std::unique_ptr<platform::wmf::PcmReader> fInput;
    std::weak_ptr<SpeechRecoGrammar> fActiveGrammar;
    int fStreamNumber = 0;
    bool fRecognizing = false;

    std::mutex fQueueMutex; // guards the queue and the notify function
    std::deque<SpeechEvent> fQueue;
    std::function<void()> fNotify;

    // Last: stopped and joined first, before the queue and the flag it uses go.
    std::unique_ptr<RecognitionThread> fThread;
};

} // namespace platform::speech
