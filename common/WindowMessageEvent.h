#pragma once

#include "common/CommonExport.h"

#include <QEvent>
#include <cstdint>

class QObject;

namespace tellora {

// A window message carried as a Qt event: the message number is the event type (every number
// the program uses lies above QEvent::User), with its two parameters. Handlers may change the
// parameters and set a result, as they could change the message record on Windows.
class TELLORA_COMMON_EXPORT WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, std::intptr_t wParam, std::intptr_t lParam);

    int message() const { return static_cast<int>(type()); }
    std::intptr_t WParam() const { return fWParam; }
    std::intptr_t LParam() const { return fLParam; }
    std::intptr_t Result() const { return fResult; }
    void setWParam(std::intptr_t value) { fWParam = value; }
    void setLParam(std::intptr_t value) { fLParam = value; }
    void setResult(std::intptr_t value) { fResult = value; }

private:
    std::intptr_t fWParam;
    std::intptr_t fLParam;
    std::intptr_t fResult = 0;
};

// PostMessage: queues the message for the receiver's thread and returns at once; safe from any
// thread. Messages to one receiver arrive in the order they were posted. A null receiver
// gets nothing (false).
TELLORA_COMMON_EXPORT bool postWindowMessage(
    QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam);

} // namespace tellora
