/*
 * Runs the start-up step that sets a user's first defaults and audio file associations, and the
 * conversion of old encoding texts to numbers. A test first writes the surroundings to disk, such
 * as a machine hive and a system-wide mimeapps.list, since initializeResources acts on what it
 * finds there. It then reads the outcome back through AppProps, the registry, the user's own
 * mimeapps.list or the captured log.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "platform/registry/Registry.h"
#include "platform/shellapi/XdgAssociations.h"
#include "shell/StartupResources.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

#include <QFile>

#include <fstream>

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;
using testing_support::TestEnvironment;

namespace {

const QString kRoot = QStringLiteral("Software\\Brellion\\Tellora");

void writeMachineHive(const std::string& text)
{
    const std::filesystem::path file = Registry::hiveFile(Hive::LocalMachine);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Gives an empty array when the user has no list, so a check that something is not in it also
// holds when no list was written.
QByteArray userMimeapps()
{
    QFile list(
        QString::fromStdString(TestEnvironment::configHome().string()) + QStringLiteral("/mimeapps.list"));
    return list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
}

// Another player owns the audio types before the first run, by the system's list.
void installOtherPlayer()
{
    ASSERT_TRUE(platform::shellapi::XdgAssociations::installDesktopEntry(
        { "other.desktop", "Other", {}, { "other", "%f" }, {}, { "audio/x-ms-wma" } }));
    // This goes to the system-wide folder, not to configHome, so userMimeapps does not show these
    // lines.
    std::ofstream(TestEnvironment::configDirs() / "mimeapps.list")
        << "[Default Applications]\naudio/x-ms-wma=other.desktop\naudio/mpeg=other.desktop\n";
}

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList gLog;
void collectLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    gLog << QString::fromLatin1(context.category) + u':' + text;
}

class StartupResourcesTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        testing_support::FreshHivesTest::SetUp();
        forgetDefaults();
    }
    void TearDown() override { forgetDefaults(); }
    // A list that does not exist is no error here, as remove then just returns false.
    static void forgetDefaults()
    {
        std::filesystem::remove(TestEnvironment::configDirs() / "mimeapps.list");
        std::filesystem::remove(TestEnvironment::configHome() / "mimeapps.list");
    }
};

} // namespace

TEST_F(StartupResourcesTest, TheFirstRunTakesOverWhatTheInstallationAllows)
{
    installOtherPlayer();
    writeMachineHive("[Software\\Brellion\\Tellora]\n\"InitialFileAssociationWma\"=str:\"1\"\n"
                     "\"InitialFileAssociationMp3\"=str:\"0\"\n");
    AppProps::setAccessibilityLevel(1);
    // Set to true beforehand, so the false expected below has to come from initializeResources.
    StartupResources::setNeedsAudioSetup(true);

    StartupResources::initializeResources();

    EXPECT_FALSE(StartupResources::needsAudioSetup());
    EXPECT_EQ(StartupResources::accessibilityLevel(), 1);
    EXPECT_EQ(AppProps::getRecordingOptions(), 7);
    EXPECT_EQ(AppProps::getInitializedVersion(), "7.4.0");
    const QByteArray list = userMimeapps();
    EXPECT_TRUE(list.contains("audio/x-ms-wma=tellora-recorder.desktop")) << list.toStdString();
    // The wav type moves as well, though the hive text holds values for Wma and Mp3 alone.
    EXPECT_TRUE(list.contains("audio/x-wav=tellora-recorder.desktop")) << list.toStdString();
    EXPECT_FALSE(list.contains("audio/mpeg")) << list.toStdString();
    EXPECT_FALSE(list.contains("tellora-archive")) << list.toStdString();
    EXPECT_EQ(AppProps::getAlternateFileAssociation(".wma"), "other.desktop");

    // Once done, a later start leaves the user's choices alone.
    AppProps::setRecordingOptions(1);
    StartupResources::initializeResources();
    // The first run left 7 here, so a second run that repeated its work would overwrite the 1.
    EXPECT_EQ(AppProps::getRecordingOptions(), 1);
}

TEST_F(StartupResourcesTest, WithoutTheInstallationsConsentNothingIsTakenOver)
{
    installOtherPlayer();
    StartupResources::initializeResources();
    EXPECT_EQ(AppProps::getInitializedVersion(), "7.4.0");
    EXPECT_FALSE(userMimeapps().contains("tellora"));
    // The entries themselves are there, for the user to choose.
    EXPECT_FALSE(platform::shellapi::XdgAssociations::findDesktopFile("tellora-recorder.desktop").isEmpty());
}

TEST_F(StartupResourcesTest, AFailedAssociationIsLoggedAndTheNextOneFollows)
{
    writeMachineHive("[Software\\Brellion\\Tellora]\n\"InitialFileAssociationWma\"=str:\"1\"\n");
    // An xdg-mime that refuses everything, first on the PATH.
    const QString bin = QString::fromStdString(TestEnvironment::makeScratchDir("failing-bin").string());
    QFile tool(bin + "/xdg-mime");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\necho refused >&2\nexit 3\n");
    // Closing writes out the buffered script, and Linux refuses to execute a file that is still
    // open for writing.
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder is put in front of the old PATH, not in place of it, so other tools are still
    // found.
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);
    gLog.clear();
    const auto old = qInstallMessageHandler(collectLog);
    StartupResources::initializeResources();
    qInstallMessageHandler(old);
    qputenv("PATH", oldPath);

    EXPECT_EQ(gLog.filter("StartUpU:Failed .wma ").size(), 1) << gLog.join('\n').toStdString();
    EXPECT_EQ(gLog.filter("StartUpU:Failed .wav ").size(), 1) << gLog.join('\n').toStdString();
    // The total of two rules out a further failure for another type, such as .mp3, which this hive
    // does not mention.
    EXPECT_EQ(gLog.filter("StartUpU:Failed").size(), 2);
    EXPECT_EQ(AppProps::getInitializedVersion(), "7.4.0");
}

TEST_F(StartupResourcesTest, OldEncodingTextsBecomeFormatNumbers)
{
    const std::string key = AppProps::subKey("PreferredEncoding").toStdString();
    struct Case {
        std::optional<platform::registry::Value> def, foto;
        std::optional<platform::registry::Value> expectedDef, expectedFoto;
        bool emailKept;
    };
    using V = platform::registry::Value;
    // In the first row .mp3 and .MP3 both become 1, so case does not matter. In the second, .wma
    // becomes 0 and foto, absent before, is written as 0 too. In the third, a number in default
    // stops the migration, so foto keeps its text.
    const Case cases[] = {
        { V(std::string(".mp3")), V(std::string(".MP3")), V(std::int32_t(1)), V(std::int32_t(1)), false },
        { V(std::string(".wma")), std::nullopt, V(std::int32_t(0)), V(std::int32_t(0)), false },
        // Already migrated: nothing changes.
        { V(std::int32_t(1)), V(std::string(".mp3")), V(std::int32_t(1)), V(std::string(".mp3")), true },
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, true },
    };
    for (const Case& c : cases) {
        // Clears what the previous row left, since a row with an absent value writes nothing over
        // it.
        Registry::deleteKeyTree(Hive::CurrentUser, key);
        Registry::createKey(Hive::CurrentUser, key);
        if (c.def)
            Registry::setValue(Hive::CurrentUser, key, "default", *c.def);
        if (c.foto)
            Registry::setValue(Hive::CurrentUser, key, "foto", *c.foto);
        // Written for every row, so its fate shows whether a conversion took place: it is gone
        // after the first two rows and kept in the others.
        Registry::setValue(Hive::CurrentUser, key, "email", V(std::string(".wma")));
        StartupResources::migratePreferredEncoding();
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, key, "default"), c.expectedDef);
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, key, "foto"), c.expectedFoto);
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, key, "email").has_value(), c.emailKept);
    }
}
