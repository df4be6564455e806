/*
 * Turns messages and exceptions into one text with a level and brings it to the user. The info,
 * warn, error and fatal overloads fix the level, exceptionText supplies the wording for
 * exceptions, and the paths meet in invoke(msg, level). That call checks the level on the caller's
 * thread and passes the report to the main thread, where report picks the listener or a message
 * box.
 */
#include "common/ErrorHandler.h"

#include "common/MurmexException.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"

namespace tellora {

namespace {
const QString kBreak = QStringLiteral("\r\n");
}

ErrorHandler& ErrorHandler::instance()
{
    static ErrorHandler handler;
    return handler;
}

void ErrorHandler::setErrorListener(ErrorListener value)
{
    fListener = std::move(value);
}

QString ErrorHandler::exceptionText(const std::exception* ex)
{
    // Tested before the casts below, because messageOf and classNameOf take a reference.
    if (!ex)
        return {};
    if (const auto* murmex = dynamic_cast<const MurmexException*>(ex)) {
        if (murmex->Cause().isEmpty())
            return murmex->WideMessage();
        return murmex->WideMessage() + kBreak + kBreak + translate("Further Information: ") + kBreak
            + murmex->Cause();
    }
    QString message = Exception::messageOf(*ex);
    // An exception without text is still named: Exception("") gives "Type of exception:
    // tellora::Exception".
    if (message.isEmpty())
        message = translate("Type of exception: ") + Exception::classNameOf(*ex);
    // The leading breaks let invoke append this to a message: "Save failed" with a runtime_error
    // "disk full" reads as the message, a blank line, "Further Information: " and "disk full".
    return kBreak + kBreak + translate("Further Information: ") + kBreak + message;
}

void ErrorHandler::info(const QString& msg)
{
    invoke(msg, 0);
}
void ErrorHandler::info(const std::exception& ex)
{
    invoke(ex, 0);
}
void ErrorHandler::info(const QString& msg, const std::exception& ex)
{
    invoke(msg, ex, 0);
}
void ErrorHandler::warn(const QString& msg)
{
    invoke(msg, 1);
}
void ErrorHandler::warn(const std::exception& ex)
{
    invoke(ex, 1);
}
void ErrorHandler::warn(const QString& msg, const std::exception& ex)
{
    invoke(msg, ex, 1);
}
void ErrorHandler::error(const QString& msg)
{
    invoke(msg, 2);
}
void ErrorHandler::error(const std::exception& ex)
{
    invoke(ex, 2);
}
void ErrorHandler::error(const QString& msg, const std::exception& ex)
{
    invoke(msg, ex, 2);
}
// Level 3 gets the same kind of box as level 2, and nothing in this class ends the program.
void ErrorHandler::fatal(const QString& msg)
{
    invoke(msg, 3);
}
void ErrorHandler::fatal(const std::exception& ex)
{
    invoke(ex, 3);
}
void ErrorHandler::fatal(const QString& msg, const std::exception& ex)
{
    invoke(msg, ex, 3);
}

void ErrorHandler::invoke(const MurmexException& ex)
{
    invoke(exceptionText(&ex), ex.Level());
}

void ErrorHandler::invoke(const std::exception& ex, int level)
{
    invoke(exceptionText(&ex), level);
}

void ErrorHandler::invoke(const QString& msg, const std::exception& details, int level)
{
    invoke(msg + exceptionText(&details), level);
}

void ErrorHandler::invoke(const QString& msg, int level)
{
    // Thrown before anything is queued, so the caller that passed level 7, say, gets the exception
    // itself.
    if (level < 0 || level > 3) {
        if (!fListener)
            throw Exception(translate("Unknown warning level: ") + QString::number(level));
    }
    // Reports from worker threads (conversions, editing workers) are shown by the main thread;
    // the worker goes on without waiting for the user.
    UserDialogs::onMainThread([this, msg, level] { report(msg, level); });
}

void ErrorHandler::report(const QString& msg, int level)
{
    const auto dialogs = UserDialogs::instance();
    dialogs->restoreCursor();
    // Looked up when the report runs, so a listener set or cleared while it was queued decides
    // where it goes.
    if (fListener) {
        // The listener decides what a level means; it gets any level as it came.
        fListener(msg, level);
        return;
    }
    MessageKind kind;
    switch (level) {
    case 0:
        kind = MessageKind::Information;
        break;
    case 1:
        kind = MessageKind::Warning;
        break;
    case 2:
    case 3:
        kind = MessageKind::Error;
        break;
    default:
        return; // refused in invoke
    }
    dialogs->showMessage(kind, msg);
}

} // namespace tellora
