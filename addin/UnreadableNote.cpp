#include "addin/UnreadableNote.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/TLogger.h"
#include "common/Translation.h"

namespace tellora::addin {

void reportUnreadableNote(const std::exception& error)
{
    TLogger::getLogger(QStringLiteral("UnreadableNote"))
        ->error(QStringLiteral("audio comment not readable: ") + Exception::messageOf(error));
    ErrorHandler::instance().error(translate("This audio comment cannot be read."), error);
}

} // namespace tellora::addin
