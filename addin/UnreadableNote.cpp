#include "addin/UnreadableNote.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/TLogger.h"
#include "common/Translation.h"

#include <QStringList>

namespace tellora::addin {

void reportUnreadableNote(const std::exception& error)
{
    const QString why = Exception::messageOf(error);
    TLogger::getLogger(QStringLiteral("UnreadableNote"))
        ->error(QStringLiteral("audio comment not readable: ") + why);
    // The box's own event loop delivers a second click on the button while the user still reads
    // the first report: the same note met again then is not told a second time. Main thread only.
    static QStringList beingTold;
    if (beingTold.contains(why))
        return;
    beingTold.append(why);
    const struct Told {
        QString why;
        ~Told() { beingTold.removeOne(why); }
    } told { why };
    ErrorHandler::instance().error(translate("This audio comment cannot be read."), error);
}

} // namespace tellora::addin
