#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/File2.h"
#include "common/tests/FileFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tellora;

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QString copyError(const QString& source, const QString& target, bool failOnError)
{
    try {
        File2::copy(source, target, failOnError);
    } catch (const EInOutError& ex) {
        return ex.message();
    }
    return {};
}
} // namespace

TEST(File2, CopyReplacesOnlyWhenAllowed)
{
    const QString dir = scratchDir("copy");
    writeFile(dir + "/src.wav", "NEW DATA");
    writeFile(dir + "/dst.wav", "old");
    ::chmod(QFile::encodeName(dir + "/src.wav").constData(), 0640);

    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/dst.wav", true),
        "Error copying " + dir + "/src.wav to " + dir + "/dst.wav");
    EXPECT_EQ(readFile(dir + "/dst.wav"), "old");

    // A replaced file is still the user's: it keeps its own mode, not the source's.
    ::chmod(QFile::encodeName(dir + "/dst.wav").constData(), 0664);
    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/dst.wav", false), "");
    EXPECT_EQ(readFile(dir + "/dst.wav"), "NEW DATA");
    EXPECT_EQ(modeOf(dir + "/dst.wav"), 0664u);

    EXPECT_EQ(copyError(dir + "/src.wav", dir + "/fresh.wav", true), "");
    EXPECT_EQ(readFile(dir + "/fresh.wav"), "NEW DATA");
    EXPECT_EQ(modeOf(dir + "/fresh.wav"), 0640u) << "a new file takes the source's mode";
    EXPECT_EQ(readFile(dir + "/src.wav"), "NEW DATA");
    // No temporary copies are left beside the targets.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(File2, CopyFailuresLeaveEverythingAsItWas)
{
    const QString dir = scratchDir("copy-fails");
    writeFile(dir + "/talk.wav", "precious");
    ASSERT_TRUE(QFile::link(dir + "/talk.wav", dir + "/alias.wav"));
    struct Case {
        const char* what;
        QString source, target;
    };
    const Case cases[] = {
        { "onto itself", dir + "/talk.wav", dir + "/talk.wav" },
        { "onto itself through a link", dir + "/talk.wav", dir + "/alias.wav" },
        { "missing source", dir + "/missing.wav", dir + "/out.wav" },
        { "missing target folder", dir + "/talk.wav", dir + "/no/such/out.wav" },
        { "a folder as source", dir, dir + "/out.wav" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyError(c.source, c.target, false), "Error copying " + c.source + " to " + c.target)
            << c.what;
    EXPECT_EQ(readFile(dir + "/talk.wav"), "precious");
    EXPECT_FALSE(QFile::exists(dir + "/out.wav"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(File2, ExistsAndDelete)
{
    const QString dir = scratchDir("file2");
    writeFile(dir + "/a", "x");
    EXPECT_TRUE(File2::exists(dir + "/a"));
    EXPECT_FALSE(File2::exists(dir));
    File2::deleteFile(dir + "/a");
    EXPECT_FALSE(File2::exists(dir + "/a"));
}
