#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <memory>
#include <vector>

namespace tellora {

enum class LogLevel { All, Debug, Info, Warn, Error, Fatal, Off };

// "DEBUG", "INFO", ... ignoring case; nullopt-like false when the text names no level.
TELLORA_COMMON_EXPORT bool parseLogLevel(const QString& text, LogLevel& level);
TELLORA_COMMON_EXPORT QString logLevelName(LogLevel level);

// Where log lines go. Appenders are shared between loggers and called under their own lock.
class TELLORA_COMMON_EXPORT LogAppender {
public:
    virtual ~LogAppender() = default;
    virtual void append(const QString& line) = 0;
};

// Appends each line to a file, opened for every line, so that the file may be moved or removed
// between lines and a failing write never stops the caller.
class TELLORA_COMMON_EXPORT FileLogAppender : public LogAppender {
public:
    explicit FileLogAppender(QString fileName = {});
    QString fileName() const;
    void setFileName(const QString& fileName);
    void append(const QString& line) override;

private:
    struct Private;
    std::shared_ptr<Private> d;
};

// Lines for the standard error stream.
class TELLORA_COMMON_EXPORT StderrLogAppender : public LogAppender {
public:
    void append(const QString& line) override;
};

// A named logger of the process. Loggers live as long as the process. A logger without a level of
// its own has the root logger's; the root starts at Off, so nothing is logged until logging is
// set up. A line is written when its level is at least the logger's level, to the logger's own
// appenders and to the root logger's. Safe to use from any thread.
class TELLORA_COMMON_EXPORT TLogger {
public:
    static constexpr const char* kRootName = "ROOT";

    // The logger of that name (names match exactly), made on first use.
    static TLogger* getLogger(const QString& name);
    static TLogger* getRootLogger();
    // Every logger back to no appenders, the named ones to the root's level, the root to Off.
    static void resetConfiguration();

    const QString& name() const { return fName; }
    // Its own level, else the root logger's.
    LogLevel level() const;
    void setLevel(LogLevel level);
    void clearLevel();
    bool isEnabledFor(LogLevel level) const;

    std::vector<std::shared_ptr<LogAppender>> appenders() const;
    void addAppender(std::shared_ptr<LogAppender> appender);
    void removeAllAppenders();

    void log(LogLevel level, const QString& message);
    void debug(const QString& message) { log(LogLevel::Debug, message); }
    void info(const QString& message) { log(LogLevel::Info, message); }
    void warn(const QString& message) { log(LogLevel::Warn, message); }
    void error(const QString& message) { log(LogLevel::Error, message); }

    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

private:
    explicit TLogger(QString name);
    friend struct LoggerRegistry;

    const QString fName;
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tellora
