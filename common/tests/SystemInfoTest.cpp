/*
 * Checks where SystemInfo puts working files and which folders it gives for the numbered special
 * folders. The WorkingFolder fixture removes the user's private folder before and after each case.
 * A case then either lets SystemInfo create that folder or first puts something in its place, such
 * as a link or a plain file, and looks at the result. Because the path is fixed per user, two runs
 * sharing a temp folder would disturb each other.
 */
#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/tests/FileFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace tellora;

namespace {

// Has to follow the same naming rule as SystemInfo, or the fixture would clean the wrong place.
// User id 1000 gives Tellora-1000 under the temp folder.
QString privateFolder()
{
    return QDir::tempPath() + "/Tellora-" + QString::number(::geteuid());
}

// lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission and special bits. If the path is missing, st stays zeroed and the result is 0, which
// matches none of the expected modes.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Each case starts without a working folder, also when all run in one process.
class WorkingFolder : public ::testing::Test {
protected:
    // remove_all does nothing when the path is missing, and it removes a link without following
    // it, so the folder a link points to keeps its content.
    void SetUp() override { std::filesystem::remove_all(QFile::encodeName(privateFolder()).toStdString()); }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(WorkingFolder, TemporaryFilesAreCreatedInThePrivateFolder)
{
    // The leading "Tellora" stands for the private folder itself, so only "Wav" becomes a
    // subfolder.
    const IFileInfoPtr first = SystemInfo::getTemporaryFile("Tellora\\Wav", "x", ".wav");
    EXPECT_EQ(first->FullName(), privateFolder() + "/Wav/x.wav");
    EXPECT_TRUE(first->Exists()) << "the name is taken by creating the file";
    EXPECT_EQ(first->Length(), 0);
    EXPECT_EQ(modeOf(privateFolder()), 0700u);
    EXPECT_EQ(modeOf(first->FullName()), 0600u);

    // The first file still exists, so the same request has to give another name, with one to four
    // digits placed before the extension.
    const IFileInfoPtr second = SystemInfo::getTemporaryFile("Tellora\\Wav", "x", ".wav");
    EXPECT_NE(second->FullName(), first->FullName());
    EXPECT_TRUE(QRegularExpression("^x\\.\\d{1,4}\\.wav$").match(second->Name()).hasMatch())
        << second->Name().toStdString();
    EXPECT_TRUE(second->Exists());

    struct Case {
        QString subDir, fileName, expected;
    };
    // The rows cover letter case and both separators, the bare "Tellora", a foreign first part
    // that is kept below the private folder, a file name cut down to its last part, and an empty
    // subfolder that leads straight to the temp folder.
    const Case cases[] = {
        { "Tellora\\Email", "greeting.jpg", privateFolder() + "/Email/greeting.jpg" },
        { "tellora/FotoMail", "a.b.zip", privateFolder() + "/FotoMail/a.b.zip" },
        { "Tellora", "top", privateFolder() + "/top" },
        { "Other\\Place", "f.txt", privateFolder() + "/Other/Place/f.txt" }, // never in the shared folder
        { "Tellora\\Outlook", "../../evil.wma", privateFolder() + "/Outlook/evil.wma" },
        { "", "plain.tmp", QDir::tempPath() + "/plain.tmp" },
    };
    for (const Case& c : cases) {
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(c.subDir, c.fileName);
        EXPECT_EQ(file->FullName(), c.expected) << c.subDir.toStdString();
        EXPECT_TRUE(file->Exists()) << c.subDir.toStdString();
    }
    // Upward steps raise in the subfolder and in the name prefix. The two-argument form instead
    // cuts the path off its file name, as "../../evil.wma" showed above.
    EXPECT_THROW(SystemInfo::getTemporaryFile("Tellora\\..\\..", "x", ".wav"), Exception);
    EXPECT_THROW(SystemInfo::getTemporaryFile("Tellora\\Wav", "../x", ".wav"), Exception);
}

TEST_F(WorkingFolder, LoosePermissionsOfOurOwnFolderAreTightened)
{
    // The mode is set separately because the umask would take bits away from a newly made folder.
    ASSERT_TRUE(QDir().mkpath(privateFolder()));
    ::chmod(QFile::encodeName(privateFolder()).constData(), 0777);
    SystemInfo::getWorkingDir("Tellora\\Wav");
    EXPECT_EQ(modeOf(privateFolder()), 0700u);
}

TEST_F(WorkingFolder, AWorkingFolderThatIsALinkIsRefused)
{
    // The link leads to an existing folder, so the refusal cannot be put down to a dangling link.
    const QString elsewhere = scratchDir("planted");
    ASSERT_TRUE(QFile::link(elsewhere, privateFolder()));
    EXPECT_THROW(SystemInfo::getTemporaryFile("Tellora\\Wav", "x", ".wav"), Exception);
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing was written through the link";
}

TEST_F(WorkingFolder, AWorkingFolderThatIsAFileIsRefused)
{
    writeFile(privateFolder(), "");
    EXPECT_THROW(SystemInfo::getWorkingDir("Tellora\\Wav"), Exception);
}

TEST_F(WorkingFolder, AWorkingFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder to another user";
    }
    ASSERT_TRUE(QDir().mkpath(privateFolder()));
    // Root could write into this folder whoever owns it, so the refusal has to come from comparing
    // the owner and not from a failed access.
    ASSERT_EQ(::chown(QFile::encodeName(privateFolder()).constData(), 65534, 65534), 0);
    try {
        SystemInfo::getTemporaryFile("Tellora\\Wav", "x", ".wav");
        FAIL() << "a folder of another user was used";
    } catch (const Exception& ex) {
        EXPECT_TRUE(ex.message().contains("another user")) << ex.message().toStdString();
    }
    // The owner has to be checked before any subfolder is made.
    EXPECT_FALSE(QFileInfo::exists(privateFolder() + "/Wav"));
}

TEST(SystemInfo, SpecialFolders)
{
    const IDirectoryInfoPtr docs = SystemInfo::MyDocuments();
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs, SystemInfo::MyDocuments()) << "the same handle is kept";
    EXPECT_EQ(docs->FullName(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(SystemInfo::TempDir(), SystemInfo::TempDir());
    EXPECT_EQ(SystemInfo::TempDir()->FullName(), QDir::tempPath());

    // XDG_DATA_HOME must be set for this test; an unset variable would leave an empty text to
    // compare with.
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    EXPECT_EQ(SystemInfo::getSpecialFolder(26)->FullName(), dataHome);
    EXPECT_EQ(SystemInfo::getSpecialFolder(35)->FullName(), dataHome);
    EXPECT_EQ(SystemInfo::getSpecialFolder(39)->FullName(),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_EQ(SystemInfo::getSpecialFolder(0)->FullName(),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    EXPECT_EQ(SystemInfo::getSpecialFolder(7), nullptr) << "no folder for the start-up group";
    // 5 | 0x8000 is 0x8005; with the high bit dropped, 5 gives the documents folder.
    EXPECT_EQ(SystemInfo::getSpecialFolder(5 | 0x8000)->FullName(), docs->FullName())
        << "flag bits are ignored";

    // The test program lives in <root>/tests, so the install root is the folder above.
    const QString binary = QFile::symLinkTarget("/proc/self/exe");
    // The inner absolutePath strips the program name and gives <root>/tests; the outer one strips
    // "tests" and gives <root>.
    EXPECT_EQ(SystemInfo::getProgramFilesFolder()->FullName(),
        QFileInfo(QFileInfo(binary).absolutePath()).absolutePath());
    EXPECT_EQ(SystemInfo::getSpecialFolder(42)->FullName(), SystemInfo::getProgramFilesFolder()->FullName());

    EXPECT_FALSE(SystemInfo::getComputerName().isEmpty());
    EXPECT_LE(SystemInfo::getComputerName().size(), 15);
}
