/*
 * Checks how other programs, web addresses and a control panel page are started, and where the
 * parts of the install folder lie. The fixture points the program directory at a scratch folder,
 * where the tests place stub programs that record the arguments they are started with. A failed
 * start shows on two sides: the launch function returns false, and the error listener adds an
 * entry to reports. Program directory, listener, PATH and URL handlers belong to the whole
 * process, so what a test sets is undone when it ends.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/ProgramFolders.h"
#include "common/ProgramStarts.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "testing/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <vector>

using namespace tellora;
using testing_support::TestEnvironment;

namespace {

struct Report {
    QString text;
    int level;
};

// Stands in for the desktop's web browser and mail program.
class Browser : public QObject {
    Q_OBJECT
public:
    // While a handler is registered, Qt calls the named method for that scheme instead of asking
    // the desktop, so no real browser or mail program starts.
    Browser()
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Browser() override
    {
        // Gives the four schemes back to the desktop, so that a later test in this process does
        // not end up here.
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Qt looks this method up by its name, "open", so it has to stay invokable and take a QUrl.
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
    QList<QUrl> opened;
};

// An install folder of the test's own, with a blank and a non-ASCII letter in its path, and
// every failure report caught.
class ProgramStarts : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = QString::fromStdString(TestEnvironment::makeScratchDir("Tellora ü install").string());
        bin = root + "/bin";
        // QFile::open makes no folders, so the plain file that FailedStartIsReported writes into
        // bin needs the folder to exist.
        QDir().mkpath(bin);
        setProgramDirectory(DirectoryInfo::create(root));
        // The listener holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        path = qgetenv("PATH");
    }
    // Runs after a failed ASSERT as well, so PATH and the listener are reset even when a test
    // stops halfway.
    void TearDown() override
    {
        setProgramDirectory(nullptr);
        ErrorHandler::instance().setErrorListener({});
        qputenv("PATH", path);
    }

    QString root;
    QString bin;
    // Failures in the order they were reported. The tests assert the count before they index into
    // it.
    std::vector<Report> reports;
    QByteArray path;
};

// Blanks, both kinds of quotes and letters outside ASCII: a start that went through a shell or
// split its command line at blanks would not deliver this as one argument.
const QString kAwkwardPath = QStringLiteral("/home/u/My \"best\" 'take' Grüße – Ωμέγα.zav");

} // namespace

TEST(ProgramFolders, InstallFolderIsTheParentOfTheProgramsFolder)
{
    // This test program runs from <build>/tests, so the install folder is the build folder.
    EXPECT_EQ(QFileInfo(programDirectory()->FullName()).canonicalFilePath(),
        QFileInfo(TELLORA_TEST_BUILD_ROOT).canonicalFilePath());
    EXPECT_EQ(binDirectory()->FullName(), programDirectory()->FullName() + "/bin");
    EXPECT_EQ(
        dataDirectory("sounds/profiles")->FullName(), programDirectory()->FullName() + "/sounds/profiles");
    EXPECT_EQ(programFile("SwfPeek")->FullName(), programDirectory()->FullName() + "/bin/SwfPeek");
    // The updater lies in the install folder itself, not in bin, which is why the test below
    // creates its stub in root.
    EXPECT_EQ(updaterFile()->FullName(), programDirectory()->FullName() + "/updater");
    EXPECT_EQ(lameEncoderLibrary()->FullName(), programDirectory()->FullName() + "/lib/libtellora-lame.so");
}

TEST_F(ProgramStarts, SuiteProgramsGetTheirArgumentsUnchanged)
{
    StubProgram viewer(bin, "ZavViewRec");
    StubProgram swf(bin, "SwfPeek");
    StubProgram diary(bin, "ZavDiary");
    StubProgram updater(root, "updater");

    ASSERT_TRUE(launchPhotoViewer(kAwkwardPath));
    EXPECT_EQ(viewer.waitForArguments(), QStringList({ kAwkwardPath }));
    ASSERT_TRUE(launchPhotoViewer(""));
    EXPECT_EQ(viewer.waitForArguments(), QStringList()) << "no file: no argument at all, not an empty one";

    const QString movie = "/tmp/Film \"Ü\" 映画.swf";
    ASSERT_TRUE(launchSwfPeek(movie, 640, 480));
    // Compared as bytes, because a decoded string would not show which encoding the path was sent
    // in.
    const auto raw = swf.waitForRawArguments();
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, std::vector<QByteArray>({ movie.toUtf8(), "640", "480", "utf8" }))
        << "the path arrives as its UTF-8 bytes";

    ASSERT_TRUE(launchDiary(""));
    EXPECT_EQ(diary.waitForArguments(), QStringList());

    const QStringList check = { "/checknow", "-url", "https://updates.example.com/zav6/zav6.aiu" };
    ASSERT_TRUE(launchUpdater(check));
    EXPECT_EQ(updater.waitForArguments(), check);

    // The quotes around c are part of the argument and have to arrive with it; the blank in the
    // first must not split it.
    ASSERT_TRUE(launchProgram(viewer.path(), { "a b", "\"c\"" }));
    EXPECT_EQ(viewer.waitForArguments(), QStringList({ "a b", "\"c\"" }));
    EXPECT_TRUE(reports.empty());
}

// Covers two failures: no file at the program's path, and a file that is there but cannot be run.
TEST_F(ProgramStarts, FailedStartIsReported)
{
    EXPECT_FALSE(launchPhotoViewer(kAwkwardPath)) << "there is no ZavViewRec in this bin folder";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 2);
    EXPECT_TRUE(reports[0].text.contains(bin + "/ZavViewRec")) << reports[0].text.toStdString();

    // A file created this way gets no execute permission, so it is found but cannot be started.
    QFile plain(bin + "/SwfPeek");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(launchSwfPeek("/tmp/a.swf", 1, 1));
    // The first report is still in the list, so the new one is at index 1.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].text.contains("not a program")) << reports[1].text.toStdString();
}

TEST_F(ProgramStarts, AddressesOpenOnlyForAllowedSchemes)
{
    // Has to exist before the first address is opened, or the desktop's own programs would be
    // asked.
    Browser browser;
    EXPECT_TRUE(launchProgram("https://www.example.com/lame-mp3.php"));
    EXPECT_TRUE(openUrl(QUrl("mailto:someone@example.com")));
    EXPECT_TRUE(reports.empty());

    for (const char* refused :
        { "javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/x", "smb://host/s" }) {
        // Emptied in each round, so that the count of 1 below belongs to this address alone.
        reports.clear();
        EXPECT_FALSE(launchProgram(refused)) << refused;
        ASSERT_EQ(reports.size(), 1u) << refused;
        EXPECT_TRUE(reports[0].text.contains("only web pages")) << reports[0].text.toStdString();
    }

    const QString page = root + "/help/index.html";
    QDir().mkpath(root + "/help");
    // The temporary QFile creates an empty page and closes it at the end of the statement.
    QFile(page).open(QIODevice::WriteOnly);
    // The file scheme, refused in the loop above, passes here under the policy for the program's
    // own files.
    EXPECT_TRUE(openUrl(QUrl::fromLocalFile(page), platform::shellapi::UrlPolicy::AllowOwnFile));
    EXPECT_EQ(browser.opened,
        QList<QUrl>({ QUrl("https://www.example.com/lame-mp3.php"), QUrl("mailto:someone@example.com"),
            QUrl::fromLocalFile(page) }));
}

TEST_F(ProgramStarts, SoundControlPanel)
{
    const QString tools = QString::fromStdString(TestEnvironment::makeScratchDir("path").string());
    // With the scratch folder as the whole PATH, a pavucontrol installed on this machine is not
    // found and the first call has to fail.
    qputenv("PATH", QFile::encodeName(tools));
    EXPECT_FALSE(openControlPanelApplet(nullptr, "mmsys.cpl", "", 1));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.contains("pavucontrol")) << "says what to install";

    // The stub goes into the folder PATH already names, so the same request now succeeds; the
    // applet's name is given in capitals to show that case does not matter.
    StubProgram panel(tools, "pavucontrol");
    EXPECT_TRUE(openControlPanelApplet(nullptr, "MMSYS.CPL", "", 1));
    EXPECT_EQ(panel.waitForArguments(), QStringList({ "--tab=4" })) << "the input devices";

    EXPECT_FALSE(openControlPanelApplet(nullptr, "timedate.cpl", "", 0));
    // The successful start in between added no report, so this failure is the second.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].text.contains("timedate.cpl"));
}

#include "ProgramStartsTest.moc"
