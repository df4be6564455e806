#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// An exception with a severity level (0 information, 1 warning, 2 error, 3 fatal), the message as
// the user reads it and a description of the exception that caused it, if any. ErrorHandler
// shows it with the box its level asks for.
class TELLORA_COMMON_EXPORT MurmexException : public Exception {
public:
    // Level 0 (information), no cause.
    explicit MurmexException(const QString& msg);
    MurmexException(const QString& msg, int level);
    // Level 2 (error).
    MurmexException(const QString& msg, const std::exception& cause);
    MurmexException(const QString& msg, int level, const std::exception& cause);

    int Level() const { return fLevel; }
    const QString& WideMessage() const { return fWideMessage; }
    // Empty when nothing caused this exception.
    const QString& Cause() const { return fCause; }

    // The cause's message, or "Type of Exception is: " and its class name when it has none.
    static QString causeText(const std::exception& cause);

private:
    int fLevel;
    QString fWideMessage;
    QString fCause;
};

} // namespace tellora
