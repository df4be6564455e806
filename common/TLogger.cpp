/*
 * Routes log lines from named loggers to their appenders. A registry creates a logger on first
 * request and keeps it, so the pointers it hands out stay usable after its lock is released.
 * Logging checks the threshold, the logger's own or else the root's, builds one text line and
 * passes it to the logger's appenders, then to the root's. The registry, each appender list and
 * each file appender have separate locks, while a logger's level is atomic.
 */
#include "common/TLogger.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace tellora {

namespace {

constexpr std::pair<LogLevel, const char*> kLevelNames[] = {
    { LogLevel::All, "ALL" },
    { LogLevel::Debug, "DEBUG" },
    { LogLevel::Info, "INFO" },
    { LogLevel::Warn, "WARN" },
    { LogLevel::Error, "ERROR" },
    { LogLevel::Fatal, "FATAL" },
    { LogLevel::Off, "OFF" },
};

} // namespace

// Leaves level unchanged when no name matches; surrounding spaces are ignored, so " warn " gives
// Warn.
bool parseLogLevel(const QString& text, LogLevel& level)
{
    const QString trimmed = text.trimmed();
    for (const auto& [value, name] : kLevelNames)
        if (trimmed.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            level = value;
            return true;
        }
    return false;
}

QString logLevelName(LogLevel level)
{
    for (const auto& [value, name] : kLevelNames)
        if (value == level)
            return QLatin1String(name);
    return {};
}

struct FileLogAppender::Private {
    std::mutex lock;
    QString fileName;
};

FileLogAppender::FileLogAppender(QString fileName)
    : d(std::make_shared<Private>())
{
    d->fileName = std::move(fileName);
}

QString FileLogAppender::fileName() const
{
    std::lock_guard guard(d->lock);
    return d->fileName;
}

void FileLogAppender::setFileName(const QString& fileName)
{
    std::lock_guard guard(d->lock);
    d->fileName = fileName;
}

void FileLogAppender::append(const QString& line)
{
    std::lock_guard guard(d->lock);
    if (d->fileName.isEmpty())
        return;
    QFile file(d->fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}

void StderrLogAppender::append(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

// Lies outside LogLevel, whose values run from 0 to 6, so it cannot be mistaken for a level.
constexpr int kInherit = -1;

struct TLogger::State {
    std::atomic<int> level { kInherit };
    mutable std::mutex lock;
    std::vector<std::shared_ptr<LogAppender>> appenders;
};

struct LoggerRegistry {
    std::mutex lock;
    std::map<QString, std::unique_ptr<TLogger>> loggers;

    static LoggerRegistry& instance()
    {
        static LoggerRegistry registry;
        return registry;
    }

    TLogger* get(const QString& name)
    {
        std::lock_guard guard(lock);
        auto& slot = loggers[name];
        if (!slot) {
            slot.reset(new TLogger(name));
            // The root needs a level of its own from the start, since level() falls back to the
            // root and would otherwise call itself without end.
            if (name == QLatin1String(TLogger::kRootName))
                slot->setLevel(LogLevel::Off);
        }
        return slot.get();
    }
};

TLogger::TLogger(QString name)
    : fName(std::move(name))
    , d(std::make_unique<State>())
{
}

TLogger* TLogger::getLogger(const QString& name)
{
    return LoggerRegistry::instance().get(name);
}

TLogger* TLogger::getRootLogger()
{
    return getLogger(QLatin1String(kRootName));
}

void TLogger::resetConfiguration()
{
    LoggerRegistry& registry = LoggerRegistry::instance();
    // The registry lock is released before the loggers are changed; getRootLogger below takes it
    // again and would deadlock if it were still held.
    std::vector<TLogger*> loggers;
    {
        std::lock_guard guard(registry.lock);
        for (auto& [name, logger] : registry.loggers)
            loggers.push_back(logger.get());
    }
    for (TLogger* logger : loggers) {
        logger->removeAllAppenders();
        logger->clearLevel();
    }
    getRootLogger()->setLevel(LogLevel::Off);
}

LogLevel TLogger::level() const
{
    const int own = d->level.load();
    if (own != kInherit)
        return static_cast<LogLevel>(own);
    return getRootLogger()->level();
}

void TLogger::setLevel(LogLevel level)
{
    d->level = static_cast<int>(level);
}

void TLogger::clearLevel()
{
    // The root keeps its level, as it has no other logger to inherit from.
    if (fName != QLatin1String(kRootName))
        d->level = kInherit;
}

bool TLogger::isEnabledFor(LogLevel level) const
{
    const LogLevel threshold = this->level();
    // With a threshold of Warn (3), Error (4) passes and Info (2) does not. Off is refused as a
    // message level, since its value 6 would pass every threshold.
    return threshold != LogLevel::Off && level != LogLevel::Off && level >= threshold;
}

std::vector<std::shared_ptr<LogAppender>> TLogger::appenders() const
{
    std::lock_guard guard(d->lock);
    return d->appenders;
}

void TLogger::addAppender(std::shared_ptr<LogAppender> appender)
{
    std::lock_guard guard(d->lock);
    d->appenders.push_back(std::move(appender));
}

void TLogger::removeAllAppenders()
{
    std::lock_guard guard(d->lock);
    d->appenders.clear();
}

void TLogger::log(LogLevel level, const QString& message)
{
    if (!isEnabledFor(level))
        return;
    // Name and message go in with one arg call, so that a marker such as %5 inside the name is not
    // replaced by the message.
    const QString line
        = QStringLiteral("%1 [%2] %3 %4 - %5")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
              .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
              .arg(logLevelName(level), -5)
              .arg(fName, message);
    // Copies, so that no lock is held while an appender writes.
    std::vector<std::shared_ptr<LogAppender>> targets = appenders();
    TLogger* root = getRootLogger();
    if (root != this)
        for (auto& appender : root->appenders())
            targets.push_back(std::move(appender));
    // The shared pointers keep an appender alive if another thread removes it meanwhile; one
    // attached to both loggers gets the line twice.
    for (const auto& appender : targets)
        appender->append(line);
}

} // namespace tellora
