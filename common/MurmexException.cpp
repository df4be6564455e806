/*
 * The constructors without a level pass 0, or 2 when there is a cause, on to the full ones. The
 * cause is kept as text alone, so the exception it came from may end once this one is built.
 */
#include "common/MurmexException.h"

#include "common/Translation.h"

namespace tellora {

MurmexException::MurmexException(const QString& msg)
    : MurmexException(msg, 0)
{
}

MurmexException::MurmexException(const QString& msg, int level)
    : Exception(msg)
    , fLevel(level)
    , fWideMessage(msg)
{
}

MurmexException::MurmexException(const QString& msg, const std::exception& cause)
    : MurmexException(msg, 2, cause)
{
}

MurmexException::MurmexException(const QString& msg, int level, const std::exception& cause)
    : Exception(msg)
    , fLevel(level)
    , fWideMessage(msg)
    , fCause(causeText(cause))
{
}

QString MurmexException::causeText(const std::exception& cause)
{
    // The class name stands in for an empty message, so that an empty Cause() still means there
    // was no cause.
    const QString message = messageOf(cause);
    if (!message.isEmpty())
        return message;
    return translate("Type of Exception is: ") + classNameOf(cause);
}

} // namespace tellora
