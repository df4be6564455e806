/*
 * Receives the recorder component's events and passes them on to the messenger, either as posted
 * messages or by calling its handlers directly. Invoke counts errors and keeps exceptions away
 * from the component; deliver chooses the route by event and by thread. The sender is atomic
 * because detach() may clear it while an event is arriving on another thread.
 */
#include "sounds/RecorderEventSink.h"

#include "common/Exception.h"
#include "common/RecorderMessages.h"
#include "common/TFoMessenger.h"
#include "common/UserDialogs.h"
#include "platform/com/ComVariant.h"
#include "zavrec/VoiceRecorder.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tellora {

namespace {

// Only the first argument is read; a missing one, or one that does not convert to an integer,
// counts as 0.
std::int64_t argumentAsInt(const VARIANT* arguments, UINT count)
{
    if (count < 1)
        return 0;
    return platform::com::ComVariant(arguments[0]).toInt64().value_or(0);
}

// The level as the message carries it: truncated toward zero.
std::intptr_t truncatedLevel(const VARIANT* arguments, UINT count)
{
    const double value = count < 1 ? 0.0 : platform::com::ComVariant(arguments[0]).toDouble().value_or(0.0);
    // Must come before the clamp, which would let NaN through to an integer conversion that is
    // undefined for it. Infinities give 0 too.
    if (!std::isfinite(value))
        return 0;
    constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    // -3.7 becomes -3, and 1e12 becomes 2147483647.
    return static_cast<std::intptr_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

} // namespace

RecorderEventSink::RecorderEventSink(QObject* sender)
    : fSender(sender)
{
}

void* RecorderEventSink::findInterface(REFIID riid)
{
    // The event interface is reached through IDispatch, so its id is answered with that pointer.
    if (riid == DIID__IAudioMixEvents)
        return static_cast<IDispatch*>(this);
    return ComObject::findInterface(riid);
}

bool RecorderEventSink::isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no thread counts as the main one, and events are posted.
    return app && QThread::currentThread() == app->thread();
}

HRESULT RecorderEventSink::Invoke(DISPID dispIdMember, const VARIANT* arguments, UINT argumentCount)
{
    // Counted before deliver, so an error is seen by waiting threads even when no messenger exists
    // to take the message.
    if (dispIdMember == _IAudioMixEvents::fireAudioError)
        ++*fAudioErrors;
    // A handler that runs at once must not throw back into the component; its failure gets the
    // report the message loop would give it.
    try {
        deliver(dispIdMember, arguments, argumentCount);
    } catch (const std::exception& ex) {
        // The failure has been shown to the user, so the component still gets S_OK; only
        // exceptions of other types are answered with an error code.
        UserDialogs::instance()->showMessage(MessageKind::Error, Exception::messageOf(ex));
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

void RecorderEventSink::deliver(DISPID dispId, const VARIANT* arguments, UINT argumentCount)
{
    if (!TFoMessenger::exists())
        return;
    switch (dispId) {
    case _IAudioMixEvents::fireAudioError:
        TFoMessenger::post(
            WM_RECORDER_ERROR, static_cast<HRESULT>(argumentAsInt(arguments, argumentCount)), 0);
        return;
    case _IAudioMixEvents::fireVolumeChanged:
        TFoMessenger::post(WM_RECORDER_LEVEL, truncatedLevel(arguments, argumentCount), 0);
        return;
    case _IAudioMixEvents::fireStateChanged:
    case _IAudioMixEvents::firePlaybackCompleted:
    case _IAudioMixEvents::fireClipPlaybackCompleted:
        // These three events go on to the choice by thread below; unknown ids are dropped.
        break;
    default:
        return;
    }

    // Read once, so that the test and the handler call use the same pointer even if detach() runs
    // in between.
    QObject* sender = fSender.load();
    if (!isMainThread() || !sender) {
        switch (dispId) {
        case _IAudioMixEvents::fireStateChanged:
            TFoMessenger::post(WM_RECORDER_STATE, argumentAsInt(arguments, argumentCount), 0);
            break;
        case _IAudioMixEvents::firePlaybackCompleted:
            TFoMessenger::post(WM_PLAYBACK_COMPLETED, 0, 0);
            break;
        // Can only be the end of a clip, as the first switch let no other event through.
        default:
            TFoMessenger::post(WM_CLIP_PLAYBACK_COMPLETED, 0, 0);
            break;
        }
        return;
    }

    // On the main thread the messenger cannot go away under us, and its handlers are read here
    // only.
    TFoMessenger* messenger = TFoMessenger::getInstance();
    switch (dispId) {
    case _IAudioMixEvents::fireStateChanged:
        // The handler is held in a local copy, so replacing the messenger's handler while it runs
        // does not destroy the one being executed.
        if (const auto handler = messenger->OnStateChanged())
            handler(sender, static_cast<TRecorderState>(argumentAsInt(arguments, argumentCount)));
        break;
    case _IAudioMixEvents::firePlaybackCompleted:
        if (const auto handler = messenger->OnPlaybackCompleted())
            handler(sender);
        break;
    default:
        if (const auto handler = messenger->OnClipPlaybackCompleted())
            handler(sender);
        break;
    }
}

} // namespace tellora
