#pragma once

#include <exception>
#include <functional>

#include "zavrec/VoiceRecorder.h"

class QObject;

namespace tellora {

class WindowMessageEvent;

// The handlers of the recorder's events, as the sound manager installs them. The sender is the
// object that calls: the messenger window for posted events, the recorder client for events
// that arrive on the main thread. An empty function counts as not set.
using TStateChangedEvent = std::function<void(QObject* sender, TRecorderState newState)>;
// ex is a RecorderFailure (common/RecorderFailure.h) for failures of the component; the handler
// must not keep it.
using TAudioErrorEvent = std::function<void(QObject* sender, const std::exception& ex)>;
using TVolumeLevelEvent = std::function<void(QObject* sender, double value)>;
using TNotifyEvent = std::function<void(QObject* sender)>;
// Gets the whole message and may change it.
using TMessageEvent = std::function<void(WindowMessageEvent& message)>;

} // namespace tellora
