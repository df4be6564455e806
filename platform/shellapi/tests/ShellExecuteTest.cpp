/*
 * Checks what gets handed on to the desktop and to child processes: which addresses pass
 * isUrlAllowed under each policy, which of them openUrl then passes on, and how startProgram
 * finds, starts and reports a program. The address test puts a UrlCatcher in the desktop's place
 * and compares what it recorded. The program tests put a StubProgram into a scratch folder and
 * read back the arguments it was started with. Cases that change PATH run on the ProgramStart
 * fixture, because the environment belongs to the whole test process.
 */
#include <gtest/gtest.h>

#include "platform/shellapi/ShellExecute.h"
#include "platform/shellapi/SoundControlPanel.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "testing/TestEnvironment.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QUrl>

using namespace platform::shellapi;
using testing_support::TestEnvironment;

namespace {

QString scratch(const char* hint)
{
    return QString::fromStdString(TestEnvironment::makeScratchDir(hint).string());
}

// Takes the place of the desktop for one scheme while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QStringList schemes)
        : fSchemes(std::move(schemes))
    {
        // Qt calls the handler by its method name at run time, so "open" has to match the
        // Q_INVOKABLE method below; a rename there still compiles but catches nothing.
        for (const QString& scheme : fSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        // Handlers are registered for the whole process, so each scheme is given back here instead
        // of staying caught for later tests.
        for (const QString& scheme : fSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }

    QList<QUrl> opened;

private:
    QStringList fSchemes;
};

// PATH is changed by some cases; each gets the old one back.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override { fPath = qgetenv("PATH"); }
    // Runs even when an ASSERT has left the test body early, so a failed case can't pass its PATH
    // on to the next.
    void TearDown() override { qputenv("PATH", fPath); }

private:
    QByteArray fPath;
};

} // namespace

TEST(ShellExecute, SchemeCheck)
{
    struct Case {
        const char* url;
        bool web;
        bool ownFile;
    };
    const Case cases[] = {
        { "http://example.com/help", true, true },
        { "HTTPS://example.com/a?b=c", true, true },
        { "mailto:someone@example.com?subject=Hello", true, true },
        { "http:///nohost", false, false },
        { "javascript:alert(1)", false, false },
        { "data:text/html,<b>x</b>", false, false },
        { "ftp://example.com/file", false, false },
        { "smb://server/share", false, false },
        { "file:///home/user/help.html", false, true },
        { "file://otherhost/share/file", false, false },
        { "help.html", false, false },
        { "", false, false },
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(ShellExecute::isUrlAllowed(url, UrlPolicy::WebOnly), c.web) << c.url;
        EXPECT_EQ(ShellExecute::isUrlAllowed(url, UrlPolicy::AllowOwnFile), c.ownFile) << c.url;
    }
}

TEST(ShellExecute, OpenUrlHandsOnlyAllowedAddressesToTheDesktop)
{
    // The schemes that must be refused are caught too: if one slipped through, it would show up in
    // opened instead of reaching the real desktop.
    UrlCatcher desktop({ "https", "mailto", "javascript", "file", "ftp" });

    EXPECT_TRUE(ShellExecute::openUrl(QUrl("https://example.com/x"), UrlPolicy::WebOnly).ok());
    EXPECT_TRUE(ShellExecute::openUrl(QUrl("mailto:a@example.com"), UrlPolicy::WebOnly).ok());
    const ShellResult refused = ShellExecute::openUrl(QUrl("javascript:alert(1)"), UrlPolicy::WebOnly);
    EXPECT_EQ(refused.error, ShellError::SchemeRefused);
    EXPECT_EQ(refused.subject, "javascript:alert(1)");
    EXPECT_EQ(ShellExecute::openUrl(QUrl("ftp://example.com/"), UrlPolicy::AllowOwnFile).error,
        ShellError::SchemeRefused);

    // The file has to exist, since openUrl answers NotFound for an own file that is missing, as
    // the ".gone" case shows. The blank in its name checks that the address arrives unaltered.
    const QString page = scratch("pages") + "/help page.html";
    QFile(page).open(QIODevice::WriteOnly);
    EXPECT_EQ(
        ShellExecute::openUrl(QUrl::fromLocalFile(page), UrlPolicy::WebOnly).error, ShellError::SchemeRefused)
        << "a file address from outside is never opened";
    EXPECT_TRUE(ShellExecute::openUrl(QUrl::fromLocalFile(page), UrlPolicy::AllowOwnFile).ok());
    EXPECT_EQ(ShellExecute::openUrl(QUrl::fromLocalFile(page + ".gone"), UrlPolicy::AllowOwnFile).error,
        ShellError::NotFound);

    // Of the seven calls above exactly three arrive, in call order; a refused or missing address
    // must leave no trace here, whatever its result said.
    EXPECT_EQ(desktop.opened,
        QList<QUrl>(
            { QUrl("https://example.com/x"), QUrl("mailto:a@example.com"), QUrl::fromLocalFile(page) }));
}

TEST(ShellExecute, ArgumentsArriveOneByOneAndUnchanged)
{
    StubProgram stub(scratch("install root") + "/bin with space", "viewer");
    // A shell on the way would change these: the empty argument would vanish, $HOME and * would be
    // expanded, and the semicolon and line break would end the command. Equality with the whole
    // list shows that nothing was split, joined or interpreted.
    const QStringList arguments = {
        "/tmp/My \"quoted\" 'single' Grüße Ωmega.wma",
        "",
        "--not-an-option-of-ours",
        "$HOME; rm -rf / `id` && echo",
        "back\\slash",
        "line\nbreak",
        "*",
    };
    const ShellResult result = ShellExecute::startProgram(stub.path(), arguments);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const auto arrived = stub.waitForArguments();
    // Has to stay fatal, as the result is dereferenced next. A start that reported ok doesn't yet
    // prove that the stub ran.
    ASSERT_TRUE(arrived) << "the stub never ran";
    EXPECT_EQ(*arrived, arguments);
}

TEST_F(ProgramStart, StartFailures)
{
    const QString folder = scratch("bin");
    const QString plain = folder + "/not-executable";
    // A newly created file has no execute permission, which is all that keeps this one from being
    // started.
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    const QString broken = folder + "/broken";
    QFile script(broken);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/no/such/interpreter\n");
    // Closed before the start, because Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With only this folder on PATH, the bare name in the table can't match a program of the
    // machine.
    qputenv("PATH", QFile::encodeName(folder));

    struct Case {
        QString program;
        ShellError error;
    };
    // The last row passes every check made beforehand: the file exists and is executable, and only
    // the start itself fails for want of its interpreter. That has to come back as StartFailed,
    // not as NotFound. The folder is there because directories carry execute permission too, yet
    // are no programs.
    const Case cases[] = {
        { folder + "/missing", ShellError::NotFound },
        { "", ShellError::NotFound },
        { "no-such-program-on-path", ShellError::NotFound },
        { plain, ShellError::NotExecutable },
        { folder, ShellError::NotExecutable },
        { broken, ShellError::StartFailed },
    };
    for (const Case& c : cases) {
        const ShellResult result = ShellExecute::startProgram(c.program, {});
        EXPECT_EQ(result.error, c.error) << c.program.toStdString();
        // The subject is the program as the caller gave it, not a resolved path; for the empty
        // name it is empty.
        EXPECT_EQ(result.subject, c.program);
    }
}

TEST_F(ProgramStart, BareNamesAreFoundOnPath)
{
    const QString folder = scratch("path");
    StubProgram stub(folder, "helper");
    // The first entry doesn't exist, so the search has to go on to the second instead of giving
    // up.
    qputenv("PATH", QFile::encodeName("/nonexistent:" + folder));
    ASSERT_TRUE(ShellExecute::startProgram("helper", { "x" }).ok());
    EXPECT_EQ(stub.waitForArguments(), QStringList({ "x" }));
}

TEST_F(ProgramStart, SoundControlPanelOpensTheDevicePageOfTheTab)
{
    const QString folder = scratch("path");
    StubProgram panel(folder, SoundControlPanel::programName());
    qputenv("PATH", QFile::encodeName(folder));

    // A tab without a page of its own, such as 2, still opens the panel, just without an argument.
    const std::pair<int, QStringList> cases[] = {
        // pavucontrol counts its pages from 1: 3 output devices, 4 input devices.
        { SoundControlPanel::Playback, { "--tab=3" } },
        { SoundControlPanel::Recording, { "--tab=4" } },
        { 2, {} },
    };
    for (const auto& [tab, expected] : cases) {
        ASSERT_TRUE(SoundControlPanel::open(tab).ok()) << tab;
        EXPECT_EQ(panel.waitForArguments(), expected) << tab;
    }
}

TEST_F(ProgramStart, SoundControlPanelMissingIsReported)
{
    // An empty folder as the whole PATH hides a panel that is installed on the test machine.
    qputenv("PATH", QFile::encodeName(scratch("empty")));
    const ShellResult result = SoundControlPanel::open(0);
    // A missing panel has its own error here, while startProgram answers NotFound for an unknown
    // bare name.
    EXPECT_EQ(result.error, ShellError::NotInstalled);
    EXPECT_EQ(result.subject, "pavucontrol");
}

#include "ShellExecuteTest.moc"
