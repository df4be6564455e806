#pragma once

#include "common/IFileInfo.h"
#include "common/TranscriptionProgressEvent.h"
#include "transcription/TranscriptionExport.h"

#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace platform::speech {
class SpFileStream;
class SpInProcRecoContext;
class SpeechRecoGrammar;
} // namespace platform::speech

namespace tellora {

// Speech-to-text is offered: the recogniser's model is installed and loads (the first call
// loads it, which takes a moment; later calls answer at once).
TELLORA_TRANSCRIPTION_EXPORT bool isSpeechAvailable();
// The warning shown instead of speech-to-text when the recogniser's model is missing: it names
// the package that brings it.
TELLORA_TRANSCRIPTION_EXPORT QString speechModelMissingText();
// Why speech-to-text is not offered, empty when it is: the engine's library that cannot be
// loaded (with the loader's reason), the model that is not installed, or the model's own failure.
TELLORA_TRANSCRIPTION_EXPORT QString speechUnavailableText();

// Turns the speech of a WAV file into text. A hidden window, one per process: the recogniser
// hears the file on a thread of its own, and what it hears reaches the listener on the main
// thread, between other events, as queued calls.
//
// Every request that told its listener tpStart ends with tpFinished, also when the recogniser
// could not be set up (reported once through ErrorHandler), when the listener cancelled, and
// when the file broke off. One request at a time: another one while a request runs is refused
// with a warning and its listener hears nothing.
class TELLORA_TRANSCRIPTION_EXPORT TTranscribeMgr : public QWidget {
    Q_OBJECT

public:
    // The one instance, made on the first call. A window as owner keeps it (as a window of its
    // own); any other owner, or none, leaves it to live until the application object goes.
    // Later owners are ignored.
    static TTranscribeMgr* getInstance(QObject* AOwner);

    // Starts hearing the file and returns; the window stays hidden, also for a request without
    // listener (whose words go nowhere).
    void requestTranscribeFromWavFile(const IFileInfoPtr& wavFile, TranscriptionProgressEvent listener);

    // A request runs: from its start to its tpFinished.
    bool isTranscribing() const { return fBusy; }

    ~TTranscribeMgr() override;

private:
    TTranscribeMgr();
    void FormCreate();

    // The recogniser's events, on the main thread.
    void onRecognition(int streamNumber, std::int64_t streamPosition, const std::string& text);
    void onEndStream(int streamNumber, std::int64_t streamPosition, const std::string& failure);

    bool setUpStep(const char* tag, const std::function<void()>& step);
    void reportSetUpFailure(const std::exception& ex, const char* tag);
    void releaseStream();
    void finishRequest(int endPos);
    int toMilliseconds(std::int64_t streamPosition) const;
    void dispatchSpeechEvents();

    std::shared_ptr<platform::speech::SpeechRecoGrammar> fMyGrammarInproc;
    std::unique_ptr<platform::speech::SpInProcRecoContext> fInProcContext;
    std::unique_ptr<platform::speech::SpFileStream> fFileIn;
    int fBytesPerSec = 0;
    TranscriptionProgressEvent fOnTranscriptionProgress;
    bool fBusy = false;
};

} // namespace tellora
