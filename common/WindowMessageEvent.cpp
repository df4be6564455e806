/*
 * Packs a message number and its two parameters into a Qt event and posts it to a receiver.
 */
#include "common/WindowMessageEvent.h"

#include <QCoreApplication>

namespace tellora {

WindowMessageEvent::WindowMessageEvent(int message, std::intptr_t wParam, std::intptr_t lParam)
    : QEvent(static_cast<QEvent::Type>(message))
    , fWParam(wParam)
    , fLParam(lParam)
{
}

bool postWindowMessage(QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (!receiver)
        return false;
    // On the heap, because the event queue takes ownership and deletes it.
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
    return true;
}

} // namespace tellora
