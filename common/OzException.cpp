/*
 * Carries a message, a level and the text of a cause in the way MurmexException does, without
 * deriving from it. It borrows causeText from there, so both word a cause alike.
 */
#include "common/OzException.h"

#include "common/MurmexException.h"

namespace tellora {

OzException::OzException(const QString& msg)
    : OzException(msg, 0)
{
}

OzException::OzException(const QString& msg, int level)
    : Exception(msg)
    , fLevel(level)
    , fWideMessage(msg)
{
}

OzException::OzException(const QString& msg, const std::exception& cause)
    : OzException(msg, 2, cause)
{
}

OzException::OzException(const QString& msg, int level, const std::exception& cause)
    : Exception(msg)
    , fLevel(level)
    , fWideMessage(msg)
    , fCause(MurmexException::causeText(cause))
{
}

} // namespace tellora
