/*
 * Wraps an in-process COM recorder component behind Qt types. The component is created on first
 * use, and calls reach it through call or callChecked, which hold fComponentLock while it works.
 * checkResult turns a failure code into a message posted through TFoMessenger, or holds it back
 * while a ReportedByCaller lives on the same thread. A method without a result therefore shows a
 * failure only by that route, and a getter then returns the value it started with unless the
 * component wrote one. Preparing a recording runs in a launcher that shares the lock, so it has to
 * finish before the component is released.
 */
#include "sounds/TCoVoiceRecorder.h"

#include "common/FileInfo.h"
#include "common/RecorderMessages.h"
#include "common/TFoMessenger.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Guid.h"
#include "platform/com/IConnectionPointContainer.h"
#include "sounds/BstrText.h"
#include "sounds/EOleSysError.h"
#include "sounds/ISoundStore.h"
#include "sounds/PrepareRecordLauncher.h"
#include "sounds/RecorderEventSink.h"
#include "zavrec/SkinPage.h"

#include <utility>

namespace tellora {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

// The context is posted along with the failure code, so the receiver can tell an unreadable file
// header from the other failures of the component.
constexpr int kAudioErrorContext = 0;
constexpr int kUnreadableHeaderContext = 2100;
// The longest transcript a WMA attribute is given.
constexpr qsizetype kMaxWmaTranscript = 32700;
constexpr double kHundredNanosecondsPerSecond = 10000000.0;

ComBstr pathOf(const IFileInfoPtr& file)
{
    // A null file becomes an empty text, which is how SetDubbSource(nullptr) and SetLame(nullptr)
    // tell the component that there is no file. fileOf maps an empty text back to null.
    return bstrOf(file ? file->FullName() : QString());
}

// Paths the component answers: a new handle, null for an empty text.
IFileInfoPtr fileOf(const ComBstr& path)
{
    return path.empty() ? nullptr : FileInfo::create(qstringOf(path.get()));
}

// The inverse of uuidOf: the three leading fields are copied as numbers and the last eight bytes
// one by one in the same order, so an id written with writeWmaTags and read back compares equal.
GUID guidOf(const QUuid& id)
{
    GUID guid { id.data1, id.data2, id.data3, {} };
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = id.data4[i];
    return guid;
}

QUuid uuidOf(const GUID& guid)
{
    return QUuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
        guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// The file a player opens: the sound's working WAV when it has one, else its file in its store.
IFileInfoPtr playableFileOf(const ISoundTrackPtr& sound)
{
    if (!sound)
        return nullptr;
    if (IFileInfoPtr original = sound->getOriginal())
        return original;
    if (const ISoundStorePtr store = sound->getStore())
        return store->getURL(sound);
    return sound->getClassification();
}

// Unlike playableFileOf this passes over the working WAV, so the clip player opens the stored file
// even when a working copy exists.
IFileInfoPtr storedFileOf(const ISoundTrackPtr& sound)
{
    if (!sound)
        return nullptr;
    if (const ISoundStorePtr store = sound->getStore())
        return store->getURL(sound);
    return sound->getClassification();
}

} // namespace

TCoVoiceRecorder::TCoVoiceRecorder(QObject* owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("TCoVoiceRecorder"));
    // The messenger has to exist before the first component call, because checkResult posts
    // failures to it and the handler setters below do nothing without it.
    TFoMessenger::getInstance();
    try {
        // Also the first use of the component, so this line connects it. A component that cannot
        // be created leaves the constructor as an exception, while a refused factor is only
        // reported.
        SetDubbFactor(1.0);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the event
        // connection has to be undone here.
        disconnectComponent();
        throw;
    }
}

TCoVoiceRecorder::~TCoVoiceRecorder()
{
    // The preparing thread uses the component; it must be done before the component goes.
    if (fLauncher)
        fLauncher->wait();
    // The launcher was given a component pointer and a reference to fComponentLock, so it goes
    // while both are still there.
    fLauncher.reset();
    disconnectComponent();
}

const QString& TCoVoiceRecorder::skinPagePrefix()
{
    // The component's tag copy writes the same address into MP3 files made from WMA files.
    static const QString prefix = QString::fromLatin1(zavrec::kSkinPagePrefix);
    return prefix;
}

// Reached from DefaultInterface with fComponentLock held, and disconnectComponent takes the lock
// again on the failing path. The lock must therefore be one that the same thread can take more
// than once.
void TCoVoiceRecorder::connectComponent()
{
    ComPtr<IUnknown> object;
    const HRESULT hr = CoCreateInstance(
        CLSID_CoVoiceRecorder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid());
    if (FAILED(hr)) {
        // The runtime's own explanation is preferred to the general text. The code follows as
        // eight hex digits in capitals: 0x80040154 gives "Class not registered ($80040154)".
        QString reason = QString::fromStdString(platform::com::lastCreationError());
        if (reason.isEmpty())
            reason = QStringLiteral("Class not registered");
        throw EOleSysError(reason
                + QStringLiteral(" ($%1)").arg(static_cast<std::uint32_t>(hr), 8, 16, QChar('0')).toUpper(),
            hr);
    }

    // Events are wanted but not required: a component without the connection point still
    // records and plays.
    fEventSink = platform::com::makeComObject<RecorderEventSink>(this);
    // Only a successful Advise keeps fEventPoint, so disconnectComponent does not call Unadvise
    // for a connection that was never made.
    if (const auto container = object.as<IConnectionPointContainer>()) {
        if (SUCCEEDED(container->FindConnectionPoint(DIID__IAudioMixEvents, fEventPoint.put()))
            && FAILED(fEventPoint->Advise(fEventSink.get(), &fEventCookie)))
            fEventPoint = nullptr;
    }

    object.as(FIntf);
    if (!FIntf) {
        // The events may already be connected at this point. Undoing that before the throw keeps
        // the component from holding a sink that points to this object, and lets a later call
        // start afresh.
        disconnectComponent();
        throw Exception(
            QStringLiteral("DefaultInterface is NULL. Component is not connected to Server. You must "
                           "call 'Connect' or 'ConnectTo' before this operation"));
    }
}

void TCoVoiceRecorder::disconnectComponent()
{
    std::lock_guard lock(fComponentLock);
    // The sink was made with a pointer to this object, so it is detached before the connection and
    // the component are let go.
    if (fEventSink)
        fEventSink->detach();
    if (fEventPoint && fEventCookie != 0)
        fEventPoint->Unadvise(fEventCookie);
    fEventPoint = nullptr;
    fEventCookie = 0;
    fEventSink = nullptr;
    // With FIntf null the next call of DefaultInterface connects again, so disconnecting is not
    // final.
    FIntf = nullptr;
}

// Connects on demand and can therefore throw. The pointer is borrowed: it stays good only while
// FIntf holds the component, and the lock is released on return, so calls from this class go
// through call, which keeps the lock until the component has answered.
IVoiceRecorder* TCoVoiceRecorder::DefaultInterface()
{
    std::lock_guard lock(fComponentLock);
    if (!FIntf)
        connectComponent();
    return FIntf.get();
}

// Connecting and calling happen under one lock, so no other thread can disconnect between the two,
// and calls made this way run one at a time. DefaultInterface takes the same lock inside. The
// result is returned unjudged: whoever uses call directly must check or pass on the code.
template <class Call> HRESULT TCoVoiceRecorder::call(Call&& body)
{
    std::lock_guard lock(fComponentLock);
    return body(DefaultInterface());
}

// The lock is already free when the result is checked, so reporting a failure does not hold up
// other threads' calls.
template <class Call> HRESULT TCoVoiceRecorder::callChecked(Call&& body)
{
    const HRESULT hr = call(std::forward<Call>(body));
    checkResult(hr, kAudioErrorContext);
    return hr;
}

namespace {
// Kept per thread, so a ReportedByCaller on one thread does not swallow failures that happen on
// another.
thread_local bool tReportedByCaller = false;
thread_local HRESULT tHeldBackFailure = S_OK;
}

// Saves the values of an enclosing scope and starts with no failure, so scopes can be nested. If
// the outer one holds 0x80070005, the inner one begins at S_OK, and the destructor puts 0x80070005
// back.
TCoVoiceRecorder::ReportedByCaller::ReportedByCaller()
    : fOuter(std::exchange(tReportedByCaller, true))
    , fOuterFailure(std::exchange(tHeldBackFailure, S_OK))
{
}

// The failure of this scope is dropped here and not handed to the outer one, so failureText has to
// be read while the scope still lives.
TCoVoiceRecorder::ReportedByCaller::~ReportedByCaller()
{
    tReportedByCaller = fOuter;
    tHeldBackFailure = fOuterFailure;
}

// Empty text means that nothing failed in this scope. A code without a text of its own is shown as
// hex digits: 0x8007000e gives "$8007000E".
QString TCoVoiceRecorder::ReportedByCaller::failureText() const
{
    if (tHeldBackFailure == S_OK)
        return {};
    const QString text = TFoMessenger::recorderErrorText(tHeldBackFailure);
    return text.isEmpty()
        ? QStringLiteral("$%1").arg(static_cast<std::uint32_t>(tHeldBackFailure), 8, 16, QChar('0')).toUpper()
        : text;
}

// Only S_OK and S_FALSE pass; any other code counts as a failure, even one that SUCCEEDED would
// accept. While the caller reports for itself, a later failure overwrites an earlier one, so
// failureText names the last.
bool TCoVoiceRecorder::checkResult(HRESULT hr, int context)
{
    if (hr == S_OK || hr == S_FALSE)
        return true;
    if (tReportedByCaller)
        tHeldBackFailure = hr;
    else
        TFoMessenger::post(WM_RECORDER_ERROR, hr, context);
    return false;
}

// --- Handlers --------------------------------------------------------------------------------

TAudioErrorEvent TCoVoiceRecorder::OnAudioError() const
{
    // The handlers live in the messenger and not in this object. Once the messenger is gone, the
    // getters answer an empty handler and the setters drop the value, so neither creates it anew
    // during shutdown.
    return TFoMessenger::exists() ? TFoMessenger::getInstance()->OnAudioError() : TAudioErrorEvent {};
}

void TCoVoiceRecorder::setOnAudioError(TAudioErrorEvent value)
{
    if (TFoMessenger::exists())
        TFoMessenger::getInstance()->setOnAudioError(std::move(value));
}

TVolumeLevelEvent TCoVoiceRecorder::OnVolumeLevel() const
{
    return TFoMessenger::exists() ? TFoMessenger::getInstance()->OnVolumeLevel() : TVolumeLevelEvent {};
}

void TCoVoiceRecorder::setOnVolumeLevel(TVolumeLevelEvent value)
{
    if (TFoMessenger::exists())
        TFoMessenger::getInstance()->setOnVolumeLevel(std::move(value));
}

TStateChangedEvent TCoVoiceRecorder::OnStateChanged() const
{
    return TFoMessenger::exists() ? TFoMessenger::getInstance()->OnStateChanged() : TStateChangedEvent {};
}

void TCoVoiceRecorder::setOnStateChanged(TStateChangedEvent value)
{
    if (TFoMessenger::exists())
        TFoMessenger::getInstance()->setOnStateChanged(std::move(value));
}

void TCoVoiceRecorder::setOnPlaybackCompletedHandler(TNotifyEvent value)
{
    if (TFoMessenger::exists())
        TFoMessenger::getInstance()->setOnPlaybackCompleted(std::move(value));
}

TNotifyEvent TCoVoiceRecorder::getOnPlaybackCompletedHandler() const
{
    return TFoMessenger::exists() ? TFoMessenger::getInstance()->OnPlaybackCompleted() : TNotifyEvent {};
}

void TCoVoiceRecorder::setOnClipPlaybackCompletedHandler(TNotifyEvent value)
{
    if (TFoMessenger::exists())
        TFoMessenger::getInstance()->setOnClipPlaybackCompleted(std::move(value));
}

TNotifyEvent TCoVoiceRecorder::getOnClipPlaybackCompletedHandler() const
{
    return TFoMessenger::exists() ? TFoMessenger::getInstance()->OnClipPlaybackCompleted() : TNotifyEvent {};
}

// --- Recording -------------------------------------------------------------------------------

void TCoVoiceRecorder::prepareToRecord(const IFileInfoPtr& target, const RecordingOptions& recOptions,
    bool append, const ContinuedCopy& continued)
{
    // Fetched on the calling thread, so a component that cannot be connected throws here and not
    // inside the launcher.
    ComPtr<IVoiceRecorder> recorder(DefaultInterface());
    if (fLauncher) {
        // One preparation at a time: an unfinished one is waited for before its launcher is
        // destroyed, so this call can block for as long as that takes.
        fLauncher->wait();
        fLauncher.reset();
    }
    // The launcher gets the same lock that call uses, so it can keep its work on the component
    // apart from calls made by other threads.
    fLauncher = std::make_unique<PrepareRecordLauncher>(std::move(recorder),
        target ? target->FullName() : QString(), recOptions, append, fComponentLock, continued.from,
        continued.into);
    fLauncher->start();
}

void TCoVoiceRecorder::waitForPreparation()
{
    // The finished launcher stays in place until the next prepareToRecord or the destructor, so
    // waiting again does no harm, and with no preparation this returns at once.
    if (fLauncher)
        fLauncher->wait();
}

HRESULT TCoVoiceRecorder::pause()
{
    return callChecked([](IVoiceRecorder* r) { return r->pause(); });
}

HRESULT TCoVoiceRecorder::resume()
{
    return callChecked([](IVoiceRecorder* r) { return r->resume(); });
}

HRESULT TCoVoiceRecorder::stop()
{
    return callChecked([](IVoiceRecorder* r) { return r->stop(); });
}

double TCoVoiceRecorder::getPosition()
{
    double milliseconds = 0.0;
    callChecked([&](IVoiceRecorder* r) { return r->getPosition(&milliseconds); });
    // The component answers in milliseconds and callers get seconds: 1500 becomes 1.5.
    // getPlaybackPosition, in contrast, passes the component's number on unchanged.
    return milliseconds / 1000.0;
}

TRecorderState TCoVoiceRecorder::getState()
{
    // Starts as idle, so a query that fails without writing a state reads as rsIdle.
    TRecorderState state = rsIdle;
    callChecked([&](IVoiceRecorder* r) { return r->getState(&state); });
    return state;
}

void TCoVoiceRecorder::switchRecorderMode(const IFileInfoPtr& target, TRecorderMode newMode)
{
    const ComBstr path = pathOf(target);
    callChecked([&](IVoiceRecorder* r) { return r->switchRecorderMode(path.get(), newMode); });
}

void TCoVoiceRecorder::setPreprocessorOptions(bool denoise, bool activeGainControl)
{
    callChecked([&](IVoiceRecorder* r) {
        // The target level is sent even when gain control is off, since the component takes all
        // three values in one call.
        return r->setPreprocessorOptions(denoise ? 1 : 0, activeGainControl ? 1 : 0, kAutoGainTargetLevel);
    });
}

// Uses call and not callChecked, as SetCaptureDevice does: a failure is not reported, and the
// returned code is the caller's only sign of it.
HRESULT TCoVoiceRecorder::SetProfile(const IFileInfoPtr& profile)
{
    const ComBstr path = pathOf(profile);
    return call([&](IVoiceRecorder* r) { return r->put_Profile(path.get()); });
}

HRESULT TCoVoiceRecorder::SetCaptureDevice(const QString& device)
{
    const ComBstr name = bstrOf(device);
    return call([&](IVoiceRecorder* r) { return r->put_CaptureDevice(name.get()); });
}

int TCoVoiceRecorder::getMaxAmplitude()
{
    std::int32_t amplitude = 0;
    callChecked([&](IVoiceRecorder* r) { return r->getMaxAmplitude(&amplitude); });
    return amplitude;
}

void TCoVoiceRecorder::continueRecordingAt(std::int64_t pos, bool stopNow)
{
    callChecked([&](IVoiceRecorder* r) { return r->continueRecordingAt(pos, stopNow ? 1 : 0); });
}

// --- Dubbing and segments --------------------------------------------------------------------

void TCoVoiceRecorder::SetDubbSource(const IFileInfoPtr& dubbSrc)
{
    const ComBstr path = pathOf(dubbSrc);
    callChecked([&](IVoiceRecorder* r) { return r->put_DubbSource(path.get()); });
}

IFileInfoPtr TCoVoiceRecorder::GetDubbSource()
{
    ComBstr path;
    callChecked([&](IVoiceRecorder* r) { return r->get_DubbSource(path.out()); });
    // Null stands both for no source and for a failed call that left the path empty.
    return fileOf(path);
}

void TCoVoiceRecorder::SetMonitor(bool value)
{
    callChecked([&](IVoiceRecorder* r) { return r->put_Monitor(value ? 1 : 0); });
}

bool TCoVoiceRecorder::GetMonitor()
{
    std::int32_t value = 0;
    callChecked([&](IVoiceRecorder* r) { return r->get_Monitor(&value); });
    return value != 0;
}

void TCoVoiceRecorder::SetDubbFactor(double pDubbFactor)
{
    callChecked([&](IVoiceRecorder* r) { return r->put_DubbFactor(pDubbFactor); });
}

double TCoVoiceRecorder::GetDubbFactor()
{
    double factor = 0.0;
    callChecked([&](IVoiceRecorder* r) { return r->get_DubbFactor(&factor); });
    return factor;
}

void TCoVoiceRecorder::SetLoop(bool value)
{
    callChecked([&](IVoiceRecorder* r) { return r->put_Loop(value ? 1 : 0); });
}

bool TCoVoiceRecorder::GetLoop()
{
    std::int32_t value = 0;
    callChecked([&](IVoiceRecorder* r) { return r->get_Loop(&value); });
    return value != 0;
}

void TCoVoiceRecorder::dubbReset()
{
    // Does nothing while the recorder is in any state but idle or paused, so a running take keeps
    // its source. Otherwise it restores the factor the constructor sets and clears source and
    // loop.
    const TRecorderState state = getState();
    if (state != rsIdle && state != rsPaused)
        return;
    SetDubbFactor(1.0);
    SetDubbSource(nullptr);
    SetLoop(false);
}

void TCoVoiceRecorder::setAudioBoost(double value)
{
    callChecked([&](IVoiceRecorder* r) { return r->setAudioBoost(value); });
}

void TCoVoiceRecorder::clearSegments()
{
    callChecked([](IVoiceRecorder* r) { return r->clearSegments(); });
}

void TCoVoiceRecorder::addSegment(std::int64_t start, std::int64_t stop)
{
    callChecked([&](IVoiceRecorder* r) { return r->addSegment(start, stop); });
}

int TCoVoiceRecorder::getSegmentCount()
{
    std::int32_t count = 0;
    callChecked([&](IVoiceRecorder* r) { return r->getSegmentCount(&count); });
    return count;
}

void TCoVoiceRecorder::getSegment(int pos, std::int64_t& start, std::int64_t& stop)
{
    // Cleared first, so a failed call does not leave the caller with the bounds of an earlier
    // segment.
    start = 0;
    stop = 0;
    callChecked([&](IVoiceRecorder* r) { return r->getSegment(pos, &start, &stop); });
}

// --- Conversions -----------------------------------------------------------------------------

namespace {
template <class Method>
HRESULT convertWith(IVoiceRecorder* r, Method method, const IFileInfoPtr& source, const IFileInfoPtr& target)
{
    // Both texts are held in locals because the component gets bare pointers, which must stay good
    // until the conversion returns.
    const ComBstr from = pathOf(source);
    const ComBstr to = pathOf(target);
    return (r->*method)(from.get(), to.get());
}
} // namespace

bool TCoVoiceRecorder::wma2wav(const IFileInfoPtr& wma, const IFileInfoPtr& wav)
{
    // The lock is held for the whole conversion, as in the five that follow, so component calls
    // from other threads wait until it is done. False means the component refused and the failure
    // was reported or held back; a failed connection still throws.
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::wma2wav, wma, wav); }),
        kAudioErrorContext);
}

bool TCoVoiceRecorder::wav2wma(const IFileInfoPtr& wav, const IFileInfoPtr& wma)
{
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::wav2wma, wav, wma); }),
        kAudioErrorContext);
}

bool TCoVoiceRecorder::wma2mp3(const IFileInfoPtr& wma, const IFileInfoPtr& mp3)
{
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::wma2mp3, wma, mp3); }),
        kAudioErrorContext);
}

bool TCoVoiceRecorder::wav2mp3(const IFileInfoPtr& wav, const IFileInfoPtr& mp3)
{
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::wav2mp3, wav, mp3); }),
        kAudioErrorContext);
}

bool TCoVoiceRecorder::convert2adpcm(const IFileInfoPtr& src, const IFileInfoPtr& target)
{
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::convert2adpcm, src, target); }),
        kAudioErrorContext);
}

bool TCoVoiceRecorder::convert2pcm(const IFileInfoPtr& src, const IFileInfoPtr& target)
{
    return checkResult(
        call([&](IVoiceRecorder* r) { return convertWith(r, &IVoiceRecorder::convert2pcm, src, target); }),
        kAudioErrorContext);
}

std::shared_ptr<const std::atomic<std::uint64_t>> TCoVoiceRecorder::audioErrorCount() const
{
    // Without a sink the caller gets a counter that stays at 0, so it can compare the count before
    // and after a step without testing for null.
    if (!fEventSink)
        return std::make_shared<const std::atomic<std::uint64_t>>(0);
    return fEventSink->audioErrors();
}

void TCoVoiceRecorder::SetLame(const IFileInfoPtr& lame)
{
    // Forgotten before the component is told, so a null file, or an exception while connecting,
    // leaves no path marked as set.
    fLamePathSet = false;
    fLamePath.clear();
    const ComBstr path = pathOf(lame);
    callChecked([&](IVoiceRecorder* r) { return r->put_Lame(path.get()); });
    // Set once the component has been told, whatever it answered: a wrong library shows up as
    // the encoder's own error when it is used.
    if (lame) {
        fLamePathSet = true;
        fLamePath = lame->FullName();
    }
}

// --- Tags ------------------------------------------------------------------------------------

void TCoVoiceRecorder::writeMp3Tags(const IFileInfoPtr& filepath, const QString& author, const QString& title,
    const QString& transcript, const QUuid& skinId)
{
    const ComBstr path = pathOf(filepath);
    const ComBstr authorText = bstrOf(author);
    const ComBstr titleText = bstrOf(title);
    const ComBstr transcriptText = bstrOf(transcript);
    // The skin is stored as an address: the prefix followed by the id in braces. readMp3Tags cuts
    // off the same prefix and parses the rest, so the two must change together. A null id writes
    // an empty address.
    const ComBstr skinUrl
        = bstrOf(skinId.isNull() ? QString() : skinPagePrefix() + skinId.toString(QUuid::WithBraces));
    callChecked([&](IVoiceRecorder* r) {
        return r->writeMp3Tags(
            path.get(), authorText.get(), titleText.get(), transcriptText.get(), skinUrl.get());
    });
}

bool TCoVoiceRecorder::readMp3Tags(const IFileInfoPtr& mp3File, QString& outAuthor, QString& outTitle,
    QString& outTranscript, QUuid& skinId, double& duration)
{
    // The outputs are emptied before the call and filled only after it succeeded, so a false
    // result never leaves tags of another file in them.
    outAuthor.clear();
    outTitle.clear();
    outTranscript.clear();
    skinId = QUuid();
    duration = 0.0;
    const ComBstr path = pathOf(mp3File);
    ComBstr author, title, transcript, skinUrl;
    std::uint64_t length = 0;
    const HRESULT hr = call([&](IVoiceRecorder* r) {
        return r->readMp3Tags(
            path.get(), author.out(), title.out(), transcript.out(), skinUrl.out(), &length);
    });
    // Reported as the WMA reader reports it: the header could not be read.
    if (!checkResult(hr, kUnreadableHeaderContext))
        return false;
    outAuthor = qstringOf(author.get());
    outTitle = qstringOf(title.get());
    outTranscript = qstringOf(transcript.get());
    const QString url = qstringOf(skinUrl.get());
    // An address of another kind, or one whose rest is no valid id, leaves skinId null; the read
    // still counts as successful.
    if (url.startsWith(skinPagePrefix())) {
        if (const auto guid = platform::com::parseGuid(url.mid(skinPagePrefix().size()).toStdString()))
            skinId = uuidOf(*guid);
    }
    // The length comes in units of 100 nanoseconds: 25,000,000 gives 2.5 seconds.
    duration = static_cast<double>(length) / kHundredNanosecondsPerSecond;
    return true;
}

bool TCoVoiceRecorder::readWmaTags(const IFileInfoPtr& filepath, QString& author, QString& title,
    QString& transcript, std::int64_t& pDuration, QUuid& aGuid, bool& IsPrivate)
{
    author.clear();
    title.clear();
    transcript.clear();
    pDuration = 0;
    aGuid = QUuid();
    IsPrivate = false;
    const ComBstr path = pathOf(filepath);
    ComBstr authorText, titleText, transcriptText;
    std::uint64_t length = 0;
    GUID guid {};
    std::int32_t isPrivate = 0;
    const HRESULT hr = call([&](IVoiceRecorder* r) {
        return r->readWmaTags(
            path.get(), authorText.out(), titleText.out(), transcriptText.out(), &length, &guid, &isPrivate);
    });
    if (!checkResult(hr, kUnreadableHeaderContext))
        return false;
    author = qstringOf(authorText.get());
    title = qstringOf(titleText.get());
    transcript = qstringOf(transcriptText.get());
    // Not divided, unlike the duration of readMp3Tags: the caller gets the component's own unit.
    pDuration = static_cast<std::int64_t>(length);
    aGuid = uuidOf(guid);
    IsPrivate = isPrivate != 0;
    return true;
}

void TCoVoiceRecorder::writeWmaTags(const IFileInfoPtr& filePath, const QString& author, const QString& title,
    const QString& transcript, const QUuid& aGuid, bool IsPrivate)
{
    // Counted in UTF-16 units. Of a transcript of 40000 units 32700 are written, or 32699 when the
    // unit at index 32699 is the first half of a pair. Only the transcript is cut; author and
    // title go out whole.
    qsizetype length = std::min(transcript.size(), kMaxWmaTranscript);
    // Never split a surrogate pair: half a character would be written as a broken one.
    if (length < transcript.size() && length > 0 && transcript.at(length - 1).isHighSurrogate())
        --length;
    const ComBstr path = pathOf(filePath);
    const ComBstr authorText = bstrOf(author);
    const ComBstr titleText = bstrOf(title);
    const ComBstr transcriptText = bstrOf(transcript.left(length));
    const GUID guid = guidOf(aGuid);
    callChecked([&](IVoiceRecorder* r) {
        return r->writeWmaTags(
            path.get(), authorText.get(), titleText.get(), transcriptText.get(), guid, IsPrivate ? 1 : 0);
    });
}

// --- Players ---------------------------------------------------------------------------------

bool TCoVoiceRecorder::initPlayback(const ISoundTrackPtr& sound, int /*volume*/, bool autoPlay)
{
    // The volume argument is ignored, here and in clipInitPlayback; setPlaybackVolume and
    // clipSetPlaybackVolume are the ways to set it. A null sound is passed on as an empty path,
    // and the component decides what to answer.
    const ComBstr path = pathOf(playableFileOf(sound));
    return checkResult(call([&](IVoiceRecorder* r) { return r->initPlayback(path.get(), autoPlay ? 1 : 0); }),
        kAudioErrorContext);
}

void TCoVoiceRecorder::startPlayback(std::int64_t startPos)
{
    // A negative start means the beginning: -5 becomes 0. setPlaybackPosition passes its value on
    // without this limit.
    const std::int64_t position = std::max<std::int64_t>(startPos, 0);
    callChecked([&](IVoiceRecorder* r) { return r->startPlayback(position); });
}

void TCoVoiceRecorder::continuePlaying()
{
    callChecked([](IVoiceRecorder* r) { return r->continuePlaying(); });
}

void TCoVoiceRecorder::stopPlayback()
{
    callChecked([](IVoiceRecorder* r) { return r->stopPlayback(); });
}

void TCoVoiceRecorder::stopPlaybackAndReleaseFile()
{
    callChecked([](IVoiceRecorder* r) { return r->stopPlaybackAndReleaseFile(); });
}

void TCoVoiceRecorder::pausePlayback()
{
    callChecked([](IVoiceRecorder* r) { return r->pausePlayback(); });
}

std::int64_t TCoVoiceRecorder::getPlaybackPosition()
{
    std::int64_t position = 0;
    callChecked([&](IVoiceRecorder* r) { return r->getPlaybackPosition(&position); });
    return position;
}

void TCoVoiceRecorder::setPlaybackPosition(std::int64_t value)
{
    callChecked([&](IVoiceRecorder* r) { return r->setPlaybackPosition(value); });
}

void TCoVoiceRecorder::setPlaybackVolume(int value)
{
    callChecked([&](IVoiceRecorder* r) { return r->setPlaybackVolume(value); });
}

void TCoVoiceRecorder::clipInitPlayback(const ISoundTrackPtr& sound, int /*volume*/, bool autoPlay)
{
    // The clip calls go to a separate set of component methods with their own volume and their own
    // completion handler, so they are not interchangeable with the playback calls above.
    const ComBstr path = pathOf(storedFileOf(sound));
    callChecked([&](IVoiceRecorder* r) { return r->clipInitPlayback(path.get(), autoPlay ? 1 : 0); });
}

void TCoVoiceRecorder::clipStopPlayback()
{
    callChecked([](IVoiceRecorder* r) { return r->clipStopPlayback(); });
}

void TCoVoiceRecorder::clipSetPlaybackVolume(int value)
{
    callChecked([&](IVoiceRecorder* r) { return r->clipSetPlaybackVolume(value); });
}

// --- AVI -------------------------------------------------------------------------------------

void TCoVoiceRecorder::createAvi(const IFileInfoPtr& target, int frameLength)
{
    // This class keeps no record of an open AVI file and checks no order of the calls. Adding
    // pictures or audio at the wrong time is left to the component, whose failure is reported
    // through checkResult.
    const ComBstr path = pathOf(target);
    callChecked([&](IVoiceRecorder* r) { return r->createAvi(path.get(), frameLength); });
}

void TCoVoiceRecorder::addAviBitmap(std::uintptr_t bitmap, int frameLength)
{
    callChecked([&](IVoiceRecorder* r) { return r->addAviBitmap(bitmap, frameLength); });
}

void TCoVoiceRecorder::addAviImage(const IFileInfoPtr& bitmap, int frameLength)
{
    const ComBstr path = pathOf(bitmap);
    callChecked([&](IVoiceRecorder* r) { return r->addAviImage(path.get(), frameLength); });
}

void TCoVoiceRecorder::addAviAudio(const IFileInfoPtr& audioFile, int startPos)
{
    const ComBstr path = pathOf(audioFile);
    callChecked([&](IVoiceRecorder* r) { return r->addAviAudio(path.get(), startPos); });
}

void TCoVoiceRecorder::closeAvi()
{
    // Returns nothing, so a caller that must know whether the file was closed properly needs a
    // ReportedByCaller around the call and its failureText.
    callChecked([](IVoiceRecorder* r) { return r->closeAvi(); });
}

} // namespace tellora
