/*
 * Checks which files, folders and links the clean-up of the Email, FotoMail and Wav working
 * folders removes, on a real file system. Each test builds its entries with the helpers, runs the
 * clean-up and looks at what is left. Age comes about in two ways: a file's times are set back, or
 * the clean-up is handed a current time that lies ahead. The cases stand an hour either side of 36
 * hours.
 */
#include <gtest/gtest.h>

#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "shell/TemporaryCleanup.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace tellora;
using testing_support::TestEnvironment;

namespace {

// Creates the folder as a side effect, so a test that needs it missing must remove it after this
// call.
QString working(const char* sub)
{
    const QString path
        = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName() + u'/' + QLatin1String(sub);
    QDir().mkpath(path);
    return path;
}

// An ASSERT in here ends only this helper: the calling test runs on, though it is marked as
// failed.
void touch(const QString& path, qint64 hoursAgo = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Access and modification time are both set back: 37 hours ago is 133200 seconds before now.
    const timeval now { static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - hoursAgo * 3600), 0 };
    const timeval times[2] = { now, now };
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

bool exists(const QString& path)
{
    // lstat looks at the link itself, so a dangling link still counts as existing; a check that
    // follows links would report it gone.
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

TEST(TemporaryCleanupTest, FilesOlderThanThirtySixHoursGo)
{
    struct Case {
        const char* folder;
        qint64 hoursAgo;
        bool kept;
    };
    const Case cases[] = {
        { "Email", 37, false },
        { "Email", 35, true },
        { "FotoMail", 37, false },
        { "FotoMail", 35, true },
        { "Wav", 37, false },
        { "Wav", 35, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.hoursAgo));
        // The leading dot makes the file hidden, which a directory listing leaves out unless asked
        // for hidden entries.
        const QString file = working(c.folder) + QStringLiteral("/.hidden take.wav");
        touch(file, c.hoursAgo);
        TemporaryCleanup::cleanTemporaryDirectories(QDateTime::currentDateTime());
        EXPECT_EQ(exists(file), c.kept);
        QFile::remove(file);
    }
}

TEST(TemporaryCleanupTest, FoldersBornBeforeTheCutoffAreEmptiedAndRemoved)
{
    struct Case {
        const char* folder;
        qint64 hoursLater; // the clean-up runs this long after the folder was made
        bool kept;
    };
    const Case cases[] = {
        { "Email", 37, false },
        { "Email", 35, true },
        { "FotoMail", 37, false },
        { "Wav", 37, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.hoursLater));
        const QString sub = working(c.folder) + QStringLiteral("/mail-1");
        QDir().mkpath(sub);
        touch(sub + QStringLiteral("/photo.jpg"));
        // utimes cannot set back when a folder was made, so the clock handed in moves forward
        // instead.
        TemporaryCleanup::cleanTemporaryDirectories(
            QDateTime::currentDateTime().addSecs(c.hoursLater * 3600));
        EXPECT_EQ(exists(sub), c.kept);
        QDir(sub).removeRecursively();
    }

    // A folder that still holds a folder loses its files and stays.
    const QString outer = working("Email") + QStringLiteral("/outer");
    QDir().mkpath(outer + QStringLiteral("/inner"));
    touch(outer + QStringLiteral("/a.txt"));
    touch(outer + QStringLiteral("/inner/b.txt"));
    TemporaryCleanup::cleanTemporaryDirectories(QDateTime::currentDateTime().addSecs(37 * 3600));
    EXPECT_TRUE(exists(outer + QStringLiteral("/inner/b.txt")));
    EXPECT_FALSE(exists(outer + QStringLiteral("/a.txt")));
}

TEST(TemporaryCleanupTest, LinksGoAsLinksAndTheirTargetsStay)
{
    const QString outside = QString::fromStdString(TestEnvironment::makeScratchDir("precious").string());
    touch(outside + QStringLiteral("/keep.txt"));
    const QString mail = working("FotoMail");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/keep.txt").constData(),
                  QFile::encodeName(mail + "/file-link").constData()),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                  QFile::encodeName(mail + "/folder-link").constData()),
        0);
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(mail + "/dangling").constData()), 0);
    // The working folder itself as a link into the user's files is not cleaned through.
    const QString email = working("Email");
    // symlink fails on a name already taken, so the real folder has to go first.
    QDir(email).removeRecursively();
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(email).constData()), 0);

    // By this clock keep.txt is itself 37 hours old, so its age would not protect it if a link
    // were followed.
    TemporaryCleanup::cleanTemporaryDirectories(QDateTime::currentDateTime().addSecs(37 * 3600));

    EXPECT_FALSE(exists(mail + "/file-link"));
    EXPECT_FALSE(exists(mail + "/folder-link"));
    EXPECT_FALSE(exists(mail + "/dangling"));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    ::unlink(QFile::encodeName(email).constData());
}

TEST(TemporaryCleanupTest, MissingFoldersAreNothingToDo)
{
    QDir(working("Wav")).removeRecursively();
    QDir(working("Email")).removeRecursively();
    QDir(working("FotoMail")).removeRecursively();
    TemporaryCleanup::cleanTemporaryDirectories();
    // The path is put together by hand because working() would create the folder being checked
    // for.
    EXPECT_FALSE(exists(SystemInfo::getWorkingDir("Tellora")->FullName() + "/Wav"));
}
