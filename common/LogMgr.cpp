/*
 * Reads a properties file into lists of logger lines and appenders, checks them, and only then
 * replaces the running logging setup. configure does that work and reports a broken file by
 * throwing; initializeLogging calls it for the file in the program's folder, points the root's
 * first file appender at a log named after the given id, and turns any failure into a false
 * result.
 */
#include "common/LogMgr.h"

#include "common/Exception.h"
#include "common/IDirectoryInfo.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <memory>

namespace tellora {

namespace {

constexpr char kPropertiesName[] = "logging.properties";

struct LoggerLine {
    QString name; // empty for the root
    LogLevel level;
    QStringList appenders;
};

// An empty result for a key with neither prefix matches none of the branches in configure, so such
// a line has no effect.
QString withoutPrefix(const QString& key)
{
    for (const char* prefix : { "log4j.", "log4d." })
        if (key.startsWith(QLatin1String(prefix)))
            return key.mid(int(qstrlen(prefix)));
    return {};
}

LoggerLine parseLoggerValue(const QString& name, const QString& value, int lineNumber)
{
    // Splitting gives at least one part even for an empty value, so takeFirst always has something
    // to take. "INFO, A, " gives the level INFO and the single appender A; blank parts are
    // dropped.
    QStringList parts = value.split(u',');
    LoggerLine line { name, LogLevel::Off, {} };
    if (!parseLogLevel(parts.takeFirst(), line.level))
        throw Exception(QStringLiteral("logging.properties line %1: unknown level").arg(lineNumber));
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            line.appenders << part.trimmed();
    return line;
}

} // namespace

void LogMgr::configure(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot read ") + fileName);
    QTextStream in(&file);
    // Kept in file order. Appender classes and files are gathered apart, so an appender's File
    // line may come before or after its class line, and loggers may name appenders defined further
    // down.
    std::vector<LoggerLine> loggers;
    QMap<QString, QString> appenderClasses;
    QMap<QString, QString> appenderFiles;
    int lineNumber = 0;
    while (!in.atEnd()) {
        ++lineNumber;
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'!'))
            continue;
        const int equals = line.indexOf(u'=');
        // Only the first '=' divides the line, so a value may hold more of them; a line that
        // starts with '=' has no key and is refused as well.
        if (equals <= 0)
            throw Exception(QStringLiteral("logging.properties line %1: no key=value").arg(lineNumber));
        const QString key = withoutPrefix(line.left(equals).trimmed());
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("rootLogger"))
            loggers.push_back(parseLoggerValue({}, value, lineNumber));
        else if (key.startsWith(QLatin1String("logger.")))
            loggers.push_back(parseLoggerValue(key.mid(7), value, lineNumber));
        else if (key.startsWith(QLatin1String("appender."))) {
            const QString rest = key.mid(9);
            // "A" alone gives the class of A, "A.File" its file. "A.layout.X" is divided at the
            // first dot, leaves "layout.X" and is ignored.
            const int dot = rest.indexOf(u'.');
            if (dot < 0)
                appenderClasses[rest] = value;
            else if (rest.mid(dot + 1) == QLatin1String("File"))
                appenderFiles[rest.left(dot)] = value;
        }
    }
    // A read error can end the loop early; without this check, half a file would be applied as if
    // it were whole.
    if (in.status() != QTextStream::Ok)
        throw Exception(QStringLiteral("Cannot read ") + fileName);

    // One object for each defined appender, shared by all loggers that name it, so a later change
    // of its file name holds for all of them.
    std::map<QString, std::shared_ptr<LogAppender>> appenders;
    for (auto it = appenderClasses.cbegin(); it != appenderClasses.cend(); ++it) {
        if (it.value().endsWith(QLatin1String("FileAppender")))
            appenders[it.key()] = std::make_shared<FileLogAppender>(appenderFiles.value(it.key()));
        else
            appenders[it.key()] = std::make_shared<StderrLogAppender>();
    }
    // Must stay ahead of the reset: a wrong name then throws while the earlier setup is still in
    // place, and the lookup with at() below cannot fail.
    for (const LoggerLine& line : loggers)
        for (const QString& name : line.appenders)
            if (!appenders.count(name))
                throw Exception(QStringLiteral("logging.properties: appender %1 is not defined").arg(name));

    TLogger::resetConfiguration();
    TLogger* root = TLogger::getRootLogger();
    // The root's level when the file has no rootLogger line; such a line overrides it in the loop
    // below.
    root->setLevel(LogLevel::Debug);
    for (const LoggerLine& line : loggers) {
        TLogger* logger = line.name.isEmpty() ? root : TLogger::getLogger(line.name);
        // When a logger is given twice, the later line replaces the earlier one's appenders and
        // level instead of adding to them.
        logger->removeAllAppenders();
        logger->setLevel(line.level);
        for (const QString& name : line.appenders)
            logger->addAppender(appenders.at(name));
    }
}

bool LogMgr::initializeLogging(const QString& id)
{
    TLogger* root = TLogger::getRootLogger();
    try {
        const QString properties
            = programDirectory()->FullName() + QLatin1Char('/') + QLatin1String(kPropertiesName);
        if (QFile::exists(properties)) {
            // Loggers without a level of their own take the root's.
            configure(properties);
            const auto appenders = root->appenders();
            if (!appenders.empty()) {
                // Only the root's first appender is redirected, whatever File it was given; other
                // appenders keep theirs. With a first appender of another kind, logging stays as
                // configured and the result is still true.
                if (auto* file = dynamic_cast<FileLogAppender*>(appenders.front().get())) {
                    const IDirectoryInfoPtr folder = SystemInfo::getWorkingDir(QStringLiteral("Tellora"));
                    file->setFileName(
                        folder->FullName() + QStringLiteral("/ZAV.") + id + QStringLiteral(".log"));
                    root->info(QStringLiteral("Logging started"));
                }
            }
            return true;
        }
    } catch (...) {
    }
    // Reached without a properties file and after any exception, also one thrown once configure
    // had applied the file, so no partial setup stays behind.
    TLogger::resetConfiguration();
    return false;
}

} // namespace tellora
