#pragma once

#include "common/CommonExport.h"

#include <QString>

namespace tellora {

// Logging of the office add-in, set up from "logging.properties" in the install folder.
//
// The file holds "key=value" lines ('#' or '!' starts a comment; blank lines are skipped). Of
// the usual keys of such files this subset is read (the prefix "log4j." or "log4d."):
//   rootLogger=LEVEL[, appender...]        the root logger's level and appenders
//   logger.<name>=LEVEL[, appender...]     a named logger's level and its own appenders
//   appender.<a>=<class>                   a class ending in "FileAppender" writes a file, any
//                                          other class the standard error stream
//   appender.<a>.File=<path>               the file of a file appender
// Other keys (layouts, thresholds, additivity) are accepted and have no effect: lines always
// read "date time [thread] LEVEL logger - message". Levels: ALL, DEBUG, INFO, WARN, ERROR,
// FATAL, OFF. A line without '=', an unknown level or an appender that is named but never
// defined makes the whole file broken.
class TELLORA_COMMON_EXPORT LogMgr {
public:
    // Configures logging from the install folder's "logging.properties": the root logger's level
    // becomes the level of new loggers, and when the root's first appender writes a file it is
    // pointed at <temp>/Tellora-<uid>/ZAV.<id>.log and "Logging started" is logged. True then.
    // Without the file, or when it cannot be read or is broken, the root logger is switched OFF
    // (nothing is logged) and the result is false; this never throws.
    static bool initializeLogging(const QString& id);

    // Applies the properties file; throws Exception naming the line that is broken. Loggers and
    // appenders configured before are reset first.
    static void configure(const QString& fileName);
};

} // namespace tellora
