#include "common/TFoMessenger.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/RecorderFailure.h"
#include "common/RecorderMessages.h"
#include "common/SharedCodeVariant.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "zavrec/ZavRecErrors.h"

#include <QCoreApplication>
#include <mutex>

namespace tellora {

namespace {

// Posting happens on the component's threads while the main thread may be destroying the
// window, so the instance reference is only read and cleared under this lock, and a post never
// reaches a window whose destructor has begun.
std::mutex& instanceLock()
{
    static std::mutex lock;
    return lock;
}
TFoMessenger* gInstance = nullptr;

QString codeText(HRESULT hr)
{
    return QStringLiteral("$%1").arg(static_cast<std::uint32_t>(hr), 0, 16).toUpper();
}

} // namespace

TFoMessenger::TFoMessenger(QObject* owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("FoMessenger"));
    std::lock_guard guard(instanceLock());
    gInstance = this;
}

TFoMessenger::~TFoMessenger()
{
    std::lock_guard guard(instanceLock());
    if (gInstance == this)
        gInstance = nullptr;
}

TFoMessenger* TFoMessenger::getInstance()
{
    {
        std::lock_guard guard(instanceLock());
        if (gInstance)
            return gInstance;
    }
    // Inside an office program the application object is not ours: the add-in's window has no
    // owner and freeAndNil frees it.
    return new TFoMessenger(isAddInVariant() ? nullptr : QCoreApplication::instance());
}

void TFoMessenger::freeAndNil()
{
    TFoMessenger* window = nullptr;
    {
        std::lock_guard guard(instanceLock());
        window = gInstance;
        gInstance = nullptr;
    }
    if (window && isAddInVariant())
        delete window;
}

bool TFoMessenger::exists()
{
    std::lock_guard guard(instanceLock());
    return gInstance != nullptr;
}

bool TFoMessenger::post(int message, std::intptr_t wParam, std::intptr_t lParam)
{
    std::lock_guard guard(instanceLock());
    return postWindowMessage(gInstance, message, wParam, lParam);
}

QString TFoMessenger::recorderErrorText(HRESULT hr)
{
    const auto code = static_cast<std::uint32_t>(hr);
    QString text;
    switch (code) {
    case 0xE7FB0050u:
        text = translate("Error") + ": " + translate("No microphone");
        break;
    case 0xE7FB0121u:
    case 0xE7FB0122u:
    case 0xE7FB0128u:
    // The players' answers for a file that holds no sound they can read: damaged, cut off, or of
    // another kind (VFW_E_INVALID_FILE_FORMAT, VFW_E_UNKNOWN_FILE_TYPE).
    case 0x8004022Fu:
    case 0x80040240u:
        text = translate("Error reading audio file");
        break;
    case 0xE7FB0124u:
        text = translate(
            "This version of the LAME MP3 encoder is not supported. Please use version %s instead.")
                   .replace(QStringLiteral("%s"), QStringLiteral("3.98"));
        break;
    case 0xE7FB0126u:
        text = translate("Error") + ": " + QStringLiteral("LAME Mp3 encoder not found");
        break;
    case 0x800700DFu:
        // A WAV take's file reached 4 GiB: the component ended the take there, with its audio.
        text = translate("The recording has reached the largest size of a WAV file (4 GB) and has ended. "
                         "Everything recorded up to then is kept.");
        break;
    case static_cast<std::uint32_t>(zavrec::ZAVREC_E_FFMPEG_LOAD):
        text = translate(zavrec::ZAVREC_FFMPEG_LOAD_TEXT);
        break;
    case 0xE7FB0090u:
        return translate(
            "Error while starting to record. Can not write to the sound file. This may happen if "
            "the file is in use, read-only, or on an invalid or inaccessible directory. ");
    case 0xE7FB0091u:
        return translate(
            "Error while trying to open the sound effect file. File can not be accessed or may be in use.");
    default:
        switch (code & ~0xFu) {
        case 0xE7FB0050u:
            // Every desktop this runs on has current audio drivers, so the driver hint of old
            // systems is never added.
            text = translate("Unable to initialize audio filters.");
            break;
        case 0xE7FB0070u:
            text = translate("Error configuring audio subssystem. Please try again or contact support. ");
            break;
        case 0xE7FB0090u:
            // The rest of the 0x90 group carries the code in its own text.
            return translate("unknown error: ") + " (" + codeText(hr) + ")";
        case 0xE7FB0110u:
            text = translate("Error loading audio profile for recording. The profile may not be supported or "
                             "may be invalid. ");
            break;
        default:
            return {};
        }
    }
    return text + " (" + codeText(hr) + ")";
}

bool TFoMessenger::event(QEvent* e)
{
    if (e->type() < QEvent::User || e->type() > QEvent::MaxUser)
        return QObject::event(e);
    auto* message = dynamic_cast<WindowMessageEvent*>(e);
    if (!message)
        return QObject::event(e);
    // An exception must not unwind through Qt's event loop; it ends here as the message loop's
    // standard exception report.
    try {
        dispatch(*message);
    } catch (const std::exception& ex) {
        UserDialogs::instance()->showMessage(MessageKind::Error, Exception::messageOf(ex));
    }
    return true;
}

void TFoMessenger::dispatch(WindowMessageEvent& message)
{
    switch (message.message()) {
    case WM_RECORDER_ERROR:
        onRecorderError(static_cast<HRESULT>(message.WParam()), message.LParam());
        break;
    case WM_RECORDER_LEVEL:
        if (fOnVolumeLevel)
            fOnVolumeLevel(this, static_cast<double>(message.WParam()));
        break;
    case WM_RECORDER_STATE:
        if (fOnStateChanged)
            fOnStateChanged(this, static_cast<TRecorderState>(message.WParam() & 0xFF));
        break;
    case WM_PLAYBACK_COMPLETED:
        if (fOnPlaybackCompleted)
            fOnPlaybackCompleted(this);
        break;
    case WM_CLIP_PLAYBACK_COMPLETED:
        if (fOnClipPlaybackCompleted)
            fOnClipPlaybackCompleted(this);
        break;
    case WM_WORKER_PROGRESS:
        if (fOnUploadProgress)
            fOnUploadProgress(message);
        break;
    default:
        break;
    }
}

void TFoMessenger::onRecorderError(HRESULT hr, std::intptr_t context)
{
    QString text = recorderErrorText(hr);
    if (text.isEmpty())
        text = translate("Error") + ": " + codeText(hr);
    const Exception inner(text);

    if (context >= 2000) {
        const QString message = context == 2100 ? QStringLiteral("Error reading audio file header")
                                                : translate("Error while opening audio file ");
        ErrorHandler::instance().error(message, inner);
    } else if (context > 1000) {
        ErrorHandler::instance().error(translate("Error while trying to play audio file "), inner);
    } else {
        const RecorderFailure wrapped(translate("Error"), inner, hr);
        if (fOnAudioError)
            fOnAudioError(this, wrapped);
        else
            UserDialogs::instance()->showMessage(MessageKind::Error, inner.message());
    }
}

} // namespace tellora
