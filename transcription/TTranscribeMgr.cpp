/*
 * Feeds a WAV file to the in-process speech recogniser and passes the recognised text to one
 * listener. Recognition runs on its own thread; its notification only queues a call, and
 * dispatchSpeechEvents then delivers the events on the thread of this object. A request goes
 * through opening the file, four set-up steps, recognition events and the end of the stream.
 * Failed set-ups and finished streams both release the stream first and then call finishRequest,
 * which clears fBusy and sends tpFinished.
 */
#include "transcription/TTranscribeMgr.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/speech/SpFileStream.h"
#include "platform/speech/SpInProcRecoContext.h"
#include "platform/speech/SpeechError.h"
#include "platform/speech/SpeechModel.h"
#include "platform/speech/SpeechRecoGrammar.h"

#include <QCoreApplication>
#include <QPointer>
#include <filesystem>
#include <limits>

namespace tellora {

namespace speech = platform::speech;

namespace {

// Becomes null by itself when a parent window deletes the instance, so a later getInstance makes a
// new one and deleteInstance has no stale pointer to delete.
QPointer<TTranscribeMgr> gInstance;

void deleteInstance()
{
    delete gInstance.data();
}

// The files of the recogniser's model are where it looks for them.
bool speechModelInstalled()
{
    // The error_code overloads make an unreadable path count as not installed instead of throwing.
    const speech::RecognizerConfig config = speech::SpeechModel::configuration();
    std::error_code ec;
    return std::filesystem::exists(config.acousticModel(), ec)
        && std::filesystem::exists(config.dictionary(), ec);
}

} // namespace

QString speechModelMissingText()
{
    return translate("Speech to text needs the speech model of the package pocketsphinx-en-us. "
                     "Please install it and try again.");
}

QString speechUnavailableText()
{
    // Finds out by really loading the model. A missing engine library is caught first, so that it
    // is not mistaken for a missing model.
    try {
        speech::SpeechModel::load(speech::SpeechModel::configuration());
        return {};
    } catch (const speech::SpeechEngineMissing& ex) {
        return translate("Speech to text cannot start: %1").arg(QString::fromStdString(ex.what()));
    } catch (const std::exception& ex) {
        // Missing files lead to the advice to install the package; files that are there but do not
        // load lead to the load's own message.
        if (!speechModelInstalled())
            return speechModelMissingText();
        return translate("Speech to text cannot start: %1").arg(QString::fromStdString(ex.what()));
    }
}

bool isSpeechAvailable()
{
    return speechUnavailableText().isEmpty();
}

TTranscribeMgr* TTranscribeMgr::getInstance(QObject* AOwner)
{
    // The owner matters only when the instance is made. Qt::Window keeps it a separate window
    // although the parent now deletes it; without a window as owner, the post routine does.
    if (!gInstance) {
        gInstance = new TTranscribeMgr();
        if (auto* window = qobject_cast<QWidget*>(AOwner))
            gInstance->setParent(window, Qt::Window);
        else
            qAddPostRoutine(deleteInstance); // before the application object takes its windows down
    }
    return gInstance;
}

TTranscribeMgr::TTranscribeMgr()
{
    setWindowTitle(QStringLiteral("TranscribeMgr"));
    resize(115, 37);
    FormCreate();
}

// Members are destroyed in reverse order of declaration, which would take the listener and the
// file stream away before the context. The explicit reset puts the context first.
TTranscribeMgr::~TTranscribeMgr()
{
    // The recognition thread stops before anything it reports to goes away.
    fInProcContext.reset();
}

void TTranscribeMgr::FormCreate()
{
    setVisible(false);
    // Availability is decided once, here. Without it fInProcContext and fFileIn stay null for the
    // life of the window, and each request ends in the set-up failure branch.
    if (!isSpeechAvailable())
        return;
    fInProcContext = std::make_unique<speech::SpInProcRecoContext>();
    fInProcContext->setOnRecognition([this](int number, std::int64_t position, const std::string& text) {
        onRecognition(number, position, text);
    });
    fInProcContext->setOnEndStream([this](int number, std::int64_t position, const std::string& failure) {
        onEndStream(number, position, failure);
    });
    // Called on the recognition thread: only schedule the hand-out on ours.
    fInProcContext->setEventNotify([this] {
        // With this object as context, the queued call runs on its thread and is dropped if the
        // object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { dispatchSpeechEvents(); }, Qt::QueuedConnection);
    });
    fFileIn = std::make_unique<speech::SpFileStream>();
}

void TTranscribeMgr::requestTranscribeFromWavFile(
    const IFileInfoPtr& wavFile, TranscriptionProgressEvent listener)
{
    // The refusal comes before any member is touched, so the running request keeps its listener
    // and its stream.
    if (fBusy) {
        ErrorHandler::instance().warn(
            translate("Speech to text is already running. Please wait until it has finished, or cancel it."));
        return;
    }
    // Set before the listener hears tpStart, so a request made from inside that call is refused.
    fBusy = true;
    // A cancelled request leaves the context disabled, so each new one enables it again.
    if (fInProcContext)
        fInProcContext->setState(speech::SpeechRecoContextState::SRCS_Enabled);
    fOnTranscriptionProgress = std::move(listener);
    // The manager's own window has nothing to show: a window left open would only keep the
    // program from ending when its last real window closes.
    if (fOnTranscriptionProgress) {
        bool cancel = false; // not asked before anything was heard
        TranscriptionProgressEvent listenerNow = fOnTranscriptionProgress;
        listenerNow(QString(), 0, tpStart, cancel);
    }

    if (!fInProcContext) {
        // Speech-to-text was not available when this window was made.
        reportSetUpFailure(Exception(translate("The speech model is not installed or does not load.")),
            " [ISpeechFileStream]");
        finishRequest(0);
        return;
    }
    try {
        // A null wavFile is passed on as an empty path.
        fFileIn->open(wavFile ? wavFile->FullName().toStdString() : std::string());
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
        releaseStream();
        finishRequest(0);
        return;
    }

    // The && chain stops at the first step that fails, so only that step is reported. The order
    // matters: the input stream is set before the format is asked for, and the grammar must exist
    // before dictation is loaded into it.
    const bool ready = setUpStep(" [ISpeechFileStream]", [this] {
        fInProcContext->setAudioInputStream(*fFileIn);
    }) && setUpStep(" [ISpeechFormat]", [this] {
        const speech::SpeechAudioFormat format = fInProcContext->engineFormat();
        // Bytes of audio per second, used to turn stream positions into time: 16 bits at 16000
        // samples and one channel give 16 * 16000 * 1 / 8 = 32000.
        fBytesPerSec = format.bitsPerSample * static_cast<int>(format.samplesPerSec) * format.channels / 8;
    }) && setUpStep(" [CreateGrammar]", [this] {
        fMyGrammarInproc = fInProcContext->createGrammar(0);
    }) && setUpStep(" [Init]", [this] {
        fMyGrammarInproc->dictationLoad(std::string(), speech::SpeechLoadOption::SLOStatic);
        fMyGrammarInproc->dictationSetState(speech::SpeechGrammarState::SGDSActive);
    });
    if (!ready) {
        releaseStream();
        finishRequest(0);
    }
    // From here the recogniser hears the file on its own and reports through the two events.
}

// Turns an exception from a step into a report and a false, which is what lets the caller chain
// the steps with &&.
bool TTranscribeMgr::setUpStep(const char* tag, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& ex) {
        reportSetUpFailure(ex, tag);
        return false;
    }
}

void TTranscribeMgr::reportSetUpFailure(const std::exception& ex, const char* tag)
{
    // The details hold the exception's class, its message and the tag of the failed step. The tag
    // brings its own leading space.
    const Exception details(Exception::classNameOf(ex) + QStringLiteral(": ") + Exception::messageOf(ex)
        + QString::fromLatin1(tag));
    // Said as it is here: the speech engine did not start, and without its model what to install.
    const QString text = speechModelInstalled()
        ? translate("Speech to text could not start: the speech engine failed to set up.")
        : speechModelMissingText();
    ErrorHandler::instance().error(text, details);
}

void TTranscribeMgr::onRecognition(int, std::int64_t streamPosition, const std::string& text)
{
    // Without a listener the words are dropped; without a byte rate their position could not be
    // given as time.
    if (!fOnTranscriptionProgress || fBytesPerSec == 0)
        return;
    bool cancel = false;
    TranscriptionProgressEvent listener = fOnTranscriptionProgress; // it may start over from inside
    listener(QString::fromStdString(text), toMilliseconds(streamPosition), tpProgress, cancel);
    // Cancelling only disables recognition. The request stays busy until onEndStream closes it, so
    // tpFinished is still sent from one place.
    if (cancel && fInProcContext) {
        fInProcContext->setState(speech::SpeechRecoContextState::SRCS_Disabled);
        UserDialogs::instance()->beep();
    }
}

void TTranscribeMgr::onEndStream(int, std::int64_t streamPosition, const std::string& failure)
{
    // The stream is released before the listener hears tpFinished, so a request started from
    // inside that call finds the file closed.
    releaseStream();
    if (!failure.empty())
        ErrorHandler::instance().error(translate("Speech to text stopped before the end of the recording."),
            Exception(QString::fromStdString(failure)));
    finishRequest(toMilliseconds(streamPosition));
}

void TTranscribeMgr::releaseStream()
{
    // Null when set-up failed before a first grammar was made. After a request the grammar is
    // kept, unloaded, until the next createGrammar replaces it.
    if (fMyGrammarInproc) {
        try {
            fMyGrammarInproc->dictationSetState(speech::SpeechGrammarState::SGDSInactive);
        } catch (const std::exception&) {
            // Inactive needs nothing loaded; nothing to report.
        }
        fMyGrammarInproc->dictationUnload();
    }
    if (fFileIn)
        fFileIn->close();
}

void TTranscribeMgr::finishRequest(int endPos)
{
    // The busy flag and the stored listener are cleared before the call, so the listener may start
    // the next request from inside tpFinished. Clearing them afterwards would wipe out that new
    // request.
    fBusy = false;
    TranscriptionProgressEvent listener = std::move(fOnTranscriptionProgress);
    fOnTranscriptionProgress = nullptr;
    if (listener) {
        // Required by the signature; the answer is ignored, as there is nothing left to cancel.
        bool cancel = false;
        listener(QString(), endPos, tpFinished, cancel);
    }
}

int TTranscribeMgr::toMilliseconds(std::int64_t streamPosition) const
{
    if (fBytesPerSec == 0)
        return 0;
    // At 32000 bytes per second, position 48000 gives 48000 * 1000 / 32000 = 1500 ms. The product
    // is 64 bits wide, and a result too large for int is held at its maximum.
    const std::int64_t ms = streamPosition * 1000 / fBytesPerSec;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

void TTranscribeMgr::dispatchSpeechEvents()
{
    if (!fInProcContext)
        return;
    try {
        // Runs onRecognition and onEndStream, and through them the listener, inside this call.
        fInProcContext->dispatchEvents();
    } catch (const std::exception& ex) {
        // A listener's failure must not unwind into the event loop.
        ErrorHandler::instance().error(ex);
    }
}

} // namespace tellora
