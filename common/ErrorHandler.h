#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <exception>
#include <functional>

namespace tellora {

class MurmexException;

// Receives every report instead of the message box once set: (message, level).
using ErrorListener = std::function<void(const QString& msg, int level)>;

// The one place where failures meet the user. Code that catches a failure it cannot handle hands
// over a message, an exception or both with a level (0 information, 1 warning, 2 error, 3 fatal);
// the report goes to the error listener when one is set and otherwise to a message box of the
// level's kind through the installed UserDialogs.
class TELLORA_COMMON_EXPORT ErrorHandler {
public:
    static ErrorHandler& instance();

    // An empty listener counts as unset.
    void setErrorListener(ErrorListener value);

    void info(const QString& msg);
    void info(const std::exception& ex);
    void info(const QString& msg, const std::exception& ex);
    void warn(const QString& msg);
    void warn(const std::exception& ex);
    void warn(const QString& msg, const std::exception& ex);
    void error(const QString& msg);
    void error(const std::exception& ex);
    void error(const QString& msg, const std::exception& ex);
    void fatal(const QString& msg);
    void fatal(const std::exception& ex);
    void fatal(const QString& msg, const std::exception& ex);

    // At the exception's own level.
    void invoke(const MurmexException& ex);
    void invoke(const std::exception& ex, int level);
    void invoke(const QString& msg, const std::exception& details, int level);
    // The central report. Without a listener, a level outside 0..3 throws
    // Exception("Unknown warning level: N") and shows nothing. Called on another thread, the
    // report reaches the listener or the user on the main thread, queued.
    void invoke(const QString& msg, int level);

    // The text shown for an exception: a MurmexException by its wide message (and its cause
    // below "Further Information: "), any other one by its message below two line breaks and
    // "Further Information: ". Null gives an empty text.
    static QString exceptionText(const std::exception* ex);

private:
    ErrorHandler() = default;
    // Shows or hands over one report; on the main thread.
    void report(const QString& msg, int level);

    ErrorListener fListener;
};

} // namespace tellora
