/*
 * Checks how FileAssoc installs the program's desktop entries, makes it the default for a file
 * type and starts it with a file. The fixture sets up an installation whose program is a stub, and
 * clears the entries and the user's defaults before each test. Commands are judged by the
 * arguments the stub received, associations by what FileAssoc, gio and mimeapps.list say
 * afterwards. The tools gio and desktop-file-validate must be on the machine.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ProgramFolders.h"
#include "platform/shellapi/XdgAssociations.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "shell/FileAssoc.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tellora;
using platform::shellapi::XdgAssociations;
using testing_support::TestEnvironment;

namespace {

// An installation in a folder with blanks in its name, whose bin/Tellora is a stub that
// reports the arguments it was started with.
class FileAssocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blanks and the literal $HOME in the folder's name make a command fail when its
        // program is not quoted, or when a shell expands it.
        fRoot = QString::fromStdString(TestEnvironment::makeScratchDir("install").string())
            + QStringLiteral("/Brellion Tellora $HOME");
        fTellora = std::make_unique<StubProgram>(fRoot + QStringLiteral("/bin"), QStringLiteral("Tellora"));
        setProgramDirectory(DirectoryInfo::create(fRoot));
        fWork = QString::fromStdString(TestEnvironment::makeScratchDir("work").string());
        fOldDir = QDir::currentPath();
        // Each case starts without our entries and without a user's choice.
        QDir(XdgAssociations::applicationsFolder()).removeRecursively();
        QFile::remove(QString::fromStdString(TestEnvironment::configHome().string())
            + QStringLiteral("/mimeapps.list"));
        // A relative file name in a command would be created here, which is where the test looks
        // for "pwned".
        QDir::setCurrent(fWork);
    }
    void TearDown() override
    {
        QDir::setCurrent(fOldDir);
        setProgramDirectory(nullptr);
    }

    QString fRoot;
    QString fWork;
    QString fOldDir;
    std::unique_ptr<StubProgram> fTellora;
};

// Returns what gio prints after the attribute's name, or an empty string when gio does not finish
// in time.
QString contentType(const QString& file)
{
    QProcess gio;
    gio.start(QStringLiteral("gio"),
        { QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), file });
    if (!gio.waitForFinished(10000))
        return {};
    const QString out = QString::fromUtf8(gio.readAllStandardOutput());
    return out.section(QStringLiteral("standard::content-type:"), 1).trimmed();
}

} // namespace

TEST_F(FileAssocTest, FilesOpenWithTheirProgIdsCommandAsOneArgumentEach)
{
    FileAssoc::installDesktopIntegration();
    // Read by the case below whose command names the folder as %TELLORA_STUB_BIN%.
    qputenv("TELLORA_STUB_BIN", (fRoot + QStringLiteral("/bin")).toUtf8());
    struct Case {
        QString progId;
        QString file;
        QStringList expected;
    };
    const QString quotedStub = u'"' + fTellora->path() + u'"';
    // An id that starts with a colon carries its own command line; the others name an installed
    // entry, by ProgId or by its desktop file. %1 and %L become the file, while %%1 is left as a
    // plain %1. Blanks, semicolons and backquotes in a file's name must reach the stub unchanged,
    // within one argument.
    const Case cases[] = {
        { "Tellora.Recorder.1", "/music/a b.wma", { "/music/a b.wma" } },
        { "Tellora.Archive.1", "a;touch pwned", { "a;touch pwned" } },
        { ":" + quotedStub + " \"%1\" -x", "$(id)", { "$(id)", "-x" } },
        { ":" + quotedStub + " /open=%L %%1", "`id`.wav", { "/open=`id`.wav", "%1" } },
        { ":\"%TELLORA_STUB_BIN%/Tellora\" %1", "x.mp3 && touch pwned", { "x.mp3 && touch pwned" } },
        { "tellora-recorder.desktop", "|id", { "|id" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId.toStdString());
        ASSERT_TRUE(FileAssoc::executeFileByProgid(c.progId, c.file));
        const auto arguments = fTellora->waitForArguments();
        ASSERT_TRUE(arguments);
        EXPECT_EQ(*arguments, c.expected);
    }
    // Had a shell read one of the names above, its touch would have left this file.
    EXPECT_FALSE(QFile::exists(fWork + QStringLiteral("/pwned")));

    // In turn: no id, no command, a command of blanks, a quote that is never closed, an unknown
    // ProgId, and a path in place of an entry's name.
    for (const QString& bad : { QString(), QStringLiteral(":"), QStringLiteral(":  "),
             QStringLiteral(":\"") + fTellora->path() + QStringLiteral(" %1"),
             QStringLiteral("Other.Unknown.1"), QStringLiteral("../../etc/x.desktop") }) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(FileAssoc::executeFileByProgid(bad, QStringLiteral("/f.wma")));
    }
    // The stub runs as a process of its own, so a wrongly started one gets 200 ms to report before
    // its silence counts.
    EXPECT_FALSE(fTellora->waitForArguments(std::chrono::milliseconds(200)));
}

TEST_F(FileAssocTest, TheOpenCommandIsTheEntrysExecWithTheProgramQuoted)
{
    EXPECT_EQ(FileAssoc::getCommandLine("Tellora.Recorder.1"), "");
    FileAssoc::installDesktopIntegration();
    const auto exec = XdgAssociations::splitExec(FileAssoc::getCommandLine("Tellora.Recorder.1"));
    ASSERT_TRUE(exec);
    // splitExec takes the quotes off again. The path comes back as one part despite its blanks and
    // its dollar sign, and %f remains as the place for the file.
    EXPECT_EQ(*exec, QStringList({ fTellora->path(), "%f" }));
    for (const char* id : { "tellora-recorder.desktop", "tellora-archive.desktop" }) {
        QProcess validate;
        validate.start("desktop-file-validate", { XdgAssociations::findDesktopFile(id) });
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
    EXPECT_FALSE(FileAssoc::launchFileAssociationUI("Tellora"));
}

TEST_F(FileAssocTest, AssociatingMakesUsTheDefaultForThatTypeOnly)
{
    // ".MP3" is in capitals because the case of an extension must not matter.
    const struct {
        const char* ext;
        const char* type;
    } types[] = { { ".wma", "audio/x-ms-wma" }, { ".MP3", "audio/mpeg" }, { ".wav", "audio/x-wav" },
        { ".zav", "application/x-tellora-archive" } };
    for (const auto& t : types)
        EXPECT_EQ(FileAssoc::mimeTypeOf(t.ext), t.type);

    FileAssoc wma(".wma", "Tellora.Recorder", 1);
    EXPECT_EQ(wma.ProgId(), "Tellora.Recorder.1");
    EXPECT_EQ(wma.getFileAssociation(), "");
    wma.associateFile();
    EXPECT_EQ(wma.getFileAssociation(), "Tellora.Recorder.1");
    // The same program name with another extension: associating .wma must leave .mp3 without a
    // default.
    EXPECT_EQ(FileAssoc(".mp3", "Tellora.Recorder", 1).getFileAssociation(), "");

    FileAssoc zav(".zav", "Tellora.Archive", 1);
    zav.associateFile();
    EXPECT_EQ(zav.getFileAssociation(), "Tellora.Archive.1");
    const QString show = fWork + QStringLiteral("/show.zav");
    QFile f(show);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content begins with the signature of a ZIP file, so the type expected below has to come
    // from the .zav name and not from the bytes.
    f.write("PK\x03\x04 not much of a show");
    f.close();
    EXPECT_EQ(contentType(show), "application/x-tellora-archive");

    // Ours already: xdg-mime is not asked again, and the user's list keeps one line per type.
    wma.associateFile();
    QFile list(
        QString::fromStdString(TestEnvironment::configHome().string()) + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // A second associateFile() must not add another line for the type.
    EXPECT_EQ(list.readAll().count("audio/x-ms-wma="), 1);
}

TEST_F(FileAssocTest, EnvironmentVariablesExpandOnlyWhenSet)
{
    qputenv("TELLORA_X", "/opt/x");
    qunsetenv("TELLORA_UNSET");
    // A name that is not set keeps its percent signs, and neither %1 nor the single sign after 100
    // is taken for the start of a variable.
    EXPECT_EQ(FileAssoc::expandEnvironmentVars("%TELLORA_X%/bin/%TELLORA_UNSET%/%1 100%"),
        "/opt/x/bin/%TELLORA_UNSET%/%1 100%");
    EXPECT_EQ(FileAssoc::expandEnvironmentVars(""), "");
}
