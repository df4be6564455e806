#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// The WAV editor's exception. It carries the same level, message and cause as MurmexException
// but is deliberately not one: ErrorHandler reports it as a foreign exception, by its message.
class TELLORA_COMMON_EXPORT OzException : public Exception {
public:
    explicit OzException(const QString& msg);
    OzException(const QString& msg, int level);
    OzException(const QString& msg, const std::exception& cause);
    OzException(const QString& msg, int level, const std::exception& cause);

    int Level() const { return fLevel; }
    const QString& WideMessage() const { return fWideMessage; }
    const QString& Cause() const { return fCause; }

private:
    int fLevel;
    QString fWideMessage;
    QString fCause;
};

} // namespace tellora
