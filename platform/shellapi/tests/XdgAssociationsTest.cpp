/*
 * Exercises XdgAssociations from plain text up to installed files. The first two tests work on
 * strings alone: they split, quote and expand Exec lines. The later ones install desktop entries
 * or a MIME package and then check the outcome through the class's own lookups, the written files
 * or desktop-file-validate. Splitting comes before field code expansion throughout, because that
 * order keeps a file name in one argument. The default application test writes and reads lists in
 * the folders TestEnvironment names, so its steps build on each other.
 */
#include <gtest/gtest.h>

#include "platform/shellapi/XdgAssociations.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace platform::shellapi;
using testing_support::TestEnvironment;

namespace {

// The ASSERT needs a void function and leaves only this helper: after a failed open the calling
// test carries on with the failure recorded.
void writeFile(const QString& path, const QByteArray& content)
{
    // QFile::open does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Holds the user's mimeapps.list, which wins over the one in configDirs().
QString configHome()
{
    return QString::fromStdString(TestEnvironment::configHome().string());
}
// Used as a single folder: the machine-wide mimeapps.list is written straight into it.
QString configDirs()
{
    return QString::fromStdString(TestEnvironment::configDirs().string());
}

// The program and "%f" are separate list items, so a program path with blanks needs no quoting by
// the caller.
XdgAssociations::DesktopEntry recorderEntry(const QString& program)
{
    return { QStringLiteral("tellora-recorder.desktop"), QStringLiteral("Tellora"), {},
        { program, QStringLiteral("%f") }, {},
        { QStringLiteral("audio/x-ms-wma"), QStringLiteral("audio/x-wav") } };
}

} // namespace

TEST(XdgAssociationsTest, ExecLinesSplitIntoArgumentsAndFileNamesStayWhole)
{
    struct Case {
        const char* exec;
        const char* file;
        QStringList expected;
    };
    // Within quotes a backslash goes only before a quote, dollar, backtick or backslash; in
    // "C:\Program Files\p.exe" it stays. "p %f %d %m 100%%" with "/f" gives "p", "/f", "100%": %d
    // and %m vanish with their arguments and the doubled percent sign becomes one. With no file,
    // "%U" leaves no empty argument behind.
    const Case cases[] = {
        { "/usr/bin/player %f", "/m/a b.wma", { "/usr/bin/player", "/m/a b.wma" } },
        { "\"/opt/My Player/run\" --open=%f", "/x", { "/opt/My Player/run", "--open=/x" } },
        { "\"C:\\Program Files\\p.exe\" \"%1\"", "/m/x.wma", { "C:\\Program Files\\p.exe", "/m/x.wma" } },
        { "p %L -- %u", "/a", { "p", "/a", "--", "/a" } },
        { "p \"quote \\\" \\$HOME \\\\ \\`x\\`\"", "", { "p", "quote \" $HOME \\ `x`" } },
        { "p %f", "a;touch pwned", { "p", "a;touch pwned" } },
        { "p %F", "$(id)", { "p", "$(id)" } },
        { "p %f %d %m 100%%", "/f", { "p", "/f", "100%" } },
        { "p %U", "", { "p" } },
        { "p %c %k %i", "", { "p", "Name", "/e.desktop" } },
        { "  p\t  q  ", "", { "p", "q" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        const auto split = XdgAssociations::splitExec(QString::fromUtf8(c.exec));
        ASSERT_TRUE(split);
        // Expansion works on the finished list, so "a;touch pwned" or "$(id)" as a file name stays
        // one argument and its characters get no shell meaning.
        EXPECT_EQ(XdgAssociations::expandFieldCodes(*split, QString::fromUtf8(c.file), QStringLiteral("Name"),
                      {}, QStringLiteral("/e.desktop")),
            c.expected);
    }
    // One code becomes two arguments when there is an icon; with the empty icon in the table
    // above, %i yielded none.
    EXPECT_EQ(XdgAssociations::expandFieldCodes({ "%i" }, {}, {}, "rec"), QStringList({ "--icon", "rec" }));
    // An unclosed quote gives no list at all, not the part read so far.
    EXPECT_FALSE(XdgAssociations::splitExec(QStringLiteral("p \"open")));
}

TEST(XdgAssociationsTest, QuotedArgumentsComeBackAsTheyWere)
{
    const QStringList nasty = { "/opt/a b/Tellora", "plain", "50%", "a\"b", "back\\slash", "$(id)", "`x`",
        "semi;colon", "", "tab\there" };
    QStringList quoted;
    for (const QString& a : nasty)
        quoted << XdgAssociations::quoteExecArgument(a);
    // Joined by single blanks, so the empty string and the items holding a blank or tab come back
    // only if quoting marks their bounds.
    const auto back = XdgAssociations::splitExec(quoted.join(u' '));
    ASSERT_TRUE(back);
    EXPECT_EQ(XdgAssociations::expandFieldCodes(*back, {}), nasty);
    // A whole "%f" passes through unquoted, so that it still works as a field code in the finished
    // line.
    EXPECT_EQ(XdgAssociations::quoteExecArgument("%f"), "%f");
}

TEST(XdgAssociationsTest, ExecLinesReadBackAsWrittenThroughTheEntryFile)
{
    // Rendered into the entry file, read from it, split, the program taken and the field codes
    // expanded: what was written comes back. The tricky part stands last on the line, where a
    // reader trims.
    struct Case {
        const char* name;
        QStringList exec;
    };
    const QString nbsp(QChar(0x00A0));
    const Case cases[] = {
        { "percent sign in the program", { "/opt/100% sure/run", "%f" } },
        { "two percent signs in a plain program", { "/opt/p%%q", "%f", "50%" } },
        { "vertical tab at the end", { "/usr/bin/p", "%f", "trail\v" } },
        { "form feed at the start", { "/usr/bin/p", "\flead" } },
        { "no-break spaces round an argument", { "/usr/bin/p", nbsp + "nbsp" + nbsp } },
        { "program ending in a vertical tab", { "/usr/bin/p\v" } },
        { "quotes, backslashes, dollars and backticks", { "p", "a\"b", "back\\slash\\", "$HOME", "`id`" } },
        { "empty argument last", { "p", "%f", "" } },
        { "line breaks and tabs", { "p", "new\nline", "cr\rret", "tab\t" } },
        // Only a whole argument is a field code; beside text, "%f" is written and read as text.
        { "field code beside text", { "p", "--open=%f" } },
    };
    // The blank and the semicolon would show up as a wrong argument count if the name were split.
    const QString file = QStringLiteral("/m/a b;c.wma");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case installs under the same id, so the lookup below has to find this case's line
        // and not the one before it.
        XdgAssociations::DesktopEntry entry = recorderEntry({});
        entry.exec = c.exec;
        QString error;
        ASSERT_TRUE(XdgAssociations::installDesktopEntry(entry, &error)) << error.toStdString();
        const auto split = XdgAssociations::splitExec(
            XdgAssociations::desktopEntryValue(XdgAssociations::findDesktopFile(entry.id), "Exec"));
        ASSERT_TRUE(split);
        ASSERT_FALSE(split->isEmpty());
        // The program is taken through execProgram and only the rest is expanded: "/opt/p%%q" must
        // keep both percent signs, where expansion would make one of them.
        QStringList read = { XdgAssociations::execProgram(*split) };
        read += XdgAssociations::expandFieldCodes(split->mid(1), file);
        QStringList expected = c.exec;
        // Starts at 1 since the program is no field code. Only an item equal to "%f" is replaced,
        // so "--open=%f" is expected back unchanged.
        for (qsizetype i = 1; i < expected.size(); ++i)
            if (expected[i] == u"%f")
                expected[i] = file;
        EXPECT_EQ(read, expected);
    }
}

TEST(XdgAssociationsTest, EntriesAreValidAndReadBackThroughTheirExec)
{
    // The blank in the path forces the Exec line to quote the program.
    const QString program = QStringLiteral("/opt/Brellion Tellora/bin/Tellora");
    const auto entry = recorderEntry(program);
    QString error;
    ASSERT_TRUE(XdgAssociations::installDesktopEntry(entry, &error)) << error.toStdString();
    const QString file = XdgAssociations::findDesktopFile(entry.id);
    ASSERT_FALSE(file.isEmpty());

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), { file });
    // Also false when the tool cannot be started, so the test needs desktop-file-validate on the
    // machine.
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    const auto exec = XdgAssociations::splitExec(XdgAssociations::desktopEntryValue(file, "Exec"));
    ASSERT_TRUE(exec);
    // Split but not expanded, so the field code is still there as written.
    EXPECT_EQ(*exec, QStringList({ program, "%f" }));
    // An id is a plain file name: one that climbs out with "../" finds nothing and is refused on
    // install.
    EXPECT_TRUE(XdgAssociations::findDesktopFile("../tellora-recorder.desktop").isEmpty());
    EXPECT_FALSE(XdgAssociations::installDesktopEntry({ "../evil.desktop", "x", {}, { "x" }, {}, {} }));
}

TEST(XdgAssociationsTest, TheDefaultApplicationFollowsTheListsInTheDesktopsOrder)
{
    // Both ids must be installed, as the lookup passes over an entry that is not there. Neither
    // declares any MIME types, so only the lists can make one a default.
    for (const char* id : { "tellora-recorder.desktop", "other.desktop" })
        ASSERT_TRUE(XdgAssociations::installDesktopEntry({ id, "x", {}, { "x", "%f" }, {}, {} }));
    // The machine's list names an entry; an uninstalled first choice is passed over.
    writeFile(configDirs() + "/mimeapps.list",
        "[Default Applications]\naudio/x-wav=missing.desktop;other.desktop;\naudio/mpeg=other.desktop\n");
    // "missing.desktop" stands first but is not installed here, so the second name in the list is
    // the answer.
    EXPECT_EQ(XdgAssociations::defaultApplication("audio/x-wav"), "other.desktop");
    // No list names this type, which gives an empty id.
    EXPECT_EQ(XdgAssociations::defaultApplication("audio/x-ms-wma"), "");

    // The user's own choice comes first once xdg-mime wrote it.
    QString error;
    ASSERT_TRUE(XdgAssociations::setDefaultApplication("audio/x-wav", "tellora-recorder.desktop", &error))
        << error.toStdString();
    EXPECT_EQ(XdgAssociations::defaultApplication("audio/x-wav"), "tellora-recorder.desktop");
    // The lists are searched per type: the user's choice for audio/x-wav does not hide the
    // machine's line for audio/mpeg.
    EXPECT_EQ(XdgAssociations::defaultApplication("audio/mpeg"), "other.desktop");
    // Read directly, to show that the choice landed in the user's file.
    QFile list(configHome() + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("audio/x-wav=tellora-recorder.desktop"));
}

TEST(XdgAssociationsTest, AMimePackageTeachesTheDatabaseANewType)
{
    const QByteArray xml = "<?xml version=\"1.0\"?>\n"
                           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                           "  <mime-type type=\"application/x-tellora-test\"><comment>Test</comment>"
                           "<glob pattern=\"*.tltest\"/></mime-type>\n</mime-info>\n";
    QString error;
    ASSERT_TRUE(XdgAssociations::installMimePackage("tellora-test", xml, &error)) << error.toStdString();
    const QString folder = XdgAssociations::mimeFolder();
    // mime.cache and globs2 are generated from the packages, so finding the new type there shows
    // that the database was rebuilt.
    EXPECT_TRUE(QFile::exists(folder + "/mime.cache"));
    QFile globs(folder + "/globs2");
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // A globs2 line begins with a weight, which this match leaves open.
    EXPECT_TRUE(globs.readAll().contains("application/x-tellora-test:*.tltest"));
    // Unchanged: nothing to rebuild, and still fine.
    EXPECT_TRUE(XdgAssociations::installMimePackage("tellora-test", xml, &error));
}
