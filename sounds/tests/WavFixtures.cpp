/*
 * Tallies the worker progress messages that reach a QObject through Qt's event delivery.
 */
#include "sounds/tests/WavFixtures.h"

#include "common/RecorderMessages.h"
#include "common/WindowMessageEvent.h"

namespace wav_fixtures {

bool TickCounter::event(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(tellora::WM_WORKER_PROGRESS))
        return QObject::event(event);
    const auto* message = static_cast<tellora::WindowMessageEvent*>(event);
    ++messages;
    // A non-zero WParam still counts in messages but adds no ticks.
    if (message->WParam() == 0)
        ticks += static_cast<int>(message->LParam());
    return true;
}

} // namespace wav_fixtures
