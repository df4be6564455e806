/*
 * Checks that a log4j-style properties file in the install folder sets up logging for a named
 * host, and that an absent or unusable one switches it off. The fixture points the program
 * directory at a scratch folder; a test writes its properties there, initializes logging, logs
 * through TLogger and then looks at levels and at the host's log file. Program directory and
 * logger configuration outlive a single test, so both are reset after each one.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/LogMgr.h"
#include "common/ProgramFolders.h"
#include "common/TLogger.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

using namespace tellora;
using testing_support::TestEnvironment;

namespace {

QString logFile(const QString& id)
{
    return QDir::tempPath() + "/Tellora-" + QString::number(::geteuid()) + "/ZAV." + id + ".log";
}

// A file that cannot be opened reads as empty text, so a check that something is absent from it
// also passes when there is no file.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An install folder of the test's own, with or without a properties file.
class LoggingSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        fInstall = QString::fromStdString(TestEnvironment::makeScratchDir("install").string());
        setProgramDirectory(DirectoryInfo::create(fInstall));
        // These logs lie outside the scratch folder, so one left by an earlier test or run would
        // upset the checks on existence and content.
        for (const char* id : { "Word", "Outlook" })
            QFile::remove(logFile(id));
    }
    void TearDown() override
    {
        setProgramDirectory(nullptr);
        TLogger::resetConfiguration();
    }
    // Replaces any earlier properties; the file is closed on return, so the text is on disk before
    // logging is initialized.
    void writeProperties(const QByteArray& text)
    {
        QFile file(fInstall + "/logging.properties");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QString fInstall;
};

// The File entry names a path that must stay unused, and Quiet has a stricter level than the
// root's INFO.
constexpr char kFileProperties[] = "# the add-in's log\n"
                                   "log4j.rootLogger=INFO, A1\n"
                                   "log4j.appender.A1=org.apache.log4j.FileAppender\n"
                                   "log4j.appender.A1.File=/nowhere/ignored.log\n"
                                   "log4j.appender.A1.layout=org.apache.log4j.PatternLayout\n"
                                   "log4j.logger.Quiet=ERROR\n";

} // namespace

TEST_F(LoggingSetUp, FileAppenderWritesTheHostsLogInTheWorkingFolder)
{
    writeProperties(kFileProperties);
    ASSERT_TRUE(LogMgr::initializeLogging("Word"));

    TLogger::getLogger("TTellora_MSO")->info("Initializing add-in module");
    TLogger::getLogger("TTellora_MSO")->debug("below the root's level");
    TLogger::getLogger("Quiet")->warn("below its own level");
    TLogger::getLogger("Quiet")->error("loud enough");

    const QString text = readAll(logFile("Word"));
    EXPECT_TRUE(text.contains(QRegularExpression(" INFO +ROOT - Logging started\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(" INFO +TTellora_MSO - Initializing add-in module\n")));
    EXPECT_TRUE(text.contains("loud enough"));
    // Both messages that should be filtered out contain "below", so this one check covers the
    // root's level and Quiet's own.
    EXPECT_FALSE(text.contains("below"));
    EXPECT_FALSE(QFile::exists("/nowhere/ignored.log"));
    EXPECT_EQ(TLogger::getRootLogger()->level(), LogLevel::Info);
}

// Without a usable file nothing is logged anywhere and the root logger is OFF, also after an
// earlier set-up had switched logging on.
TEST_F(LoggingSetUp, MissingOrBrokenFileSwitchesLoggingOff)
{
    struct Case {
        const char* what;
        const char* properties; // null: no file
    };
    const Case cases[] = {
        { "no file", nullptr },
        { "unknown level", "log4j.rootLogger=LOUD, A1\nlog4j.appender.A1=FileAppender\n" },
        { "line without =", "log4j.rootLogger=DEBUG, A1\nlog4j.appender.A1 FileAppender\n" },
        { "undefined appender", "log4j.rootLogger=DEBUG, A2\nlog4j.appender.A1=FileAppender\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logging is first switched on with a good file, so the Off levels below must come from
        // the failed set-up and not from the starting state.
        writeProperties(kFileProperties);
        ASSERT_TRUE(LogMgr::initializeLogging("Word"));
        QFile::remove(fInstall + "/logging.properties");
        QFile::remove(logFile("Outlook"));
        if (c.properties)
            writeProperties(c.properties);

        EXPECT_FALSE(LogMgr::initializeLogging("Outlook"));
        TLogger::getLogger("TTellora_MSO")->error("must not appear");

        EXPECT_EQ(TLogger::getRootLogger()->level(), LogLevel::Off);
        EXPECT_EQ(TLogger::getLogger("TTellora_MSO")->level(), LogLevel::Off);
        EXPECT_FALSE(QFile::exists(logFile("Outlook")));
        // Word's log was opened by the successful set-up, so this shows that its appender no
        // longer receives messages.
        EXPECT_FALSE(readAll(logFile("Word")).contains("must not appear"));
    }
}

// A root without a file appender: logging is on (true), but no file is written.
TEST_F(LoggingSetUp, ConsoleOnlyConfigurationWritesNoFile)
{
    writeProperties("log4d.rootLogger=DEBUG, CON\nlog4d.appender.CON=TLogODSAppender\n");
    EXPECT_TRUE(LogMgr::initializeLogging("Word"));
    // "Any" has no entry of its own and takes the root's level.
    EXPECT_EQ(TLogger::getLogger("Any")->level(), LogLevel::Debug);
    EXPECT_FALSE(QFile::exists(logFile("Word")));
}
