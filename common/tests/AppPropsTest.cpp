#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserSecrets.h"
#include "platform/registry/Registry.h"
#include "platform/secrets/DesktopSecrets.h"
#include "testing/FileSizeLimit.h"
#include "testing/PrivateSecretStore.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sys/stat.h>

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::Value;
using testing_support::TestEnvironment;

namespace {

const QString kRoot = QStringLiteral("Software\\Brellion\\Tellora");

QString scratch(const char* hint)
{
    return QString::fromStdString(TestEnvironment::makeScratchDir(hint).string());
}

std::optional<Value> stored(Hive hive, const QString& key, const QString& name)
{
    return Registry::getValue(hive, key.toStdString(), name.toStdString());
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeMachineHive(const std::string& text)
{
    const std::filesystem::path file = Registry::hiveFile(Hive::LocalMachine);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Every case starts from empty hives and the running module's install folder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        setProgramDirectory(nullptr);
        UserDialogs::setInstance(nullptr);
    }
    static void clear()
    {
        if (Registry::keyExists(Hive::CurrentUser, "Software"))
            Registry::deleteKeyTree(Hive::CurrentUser, "Software");
        std::filesystem::remove(Registry::hiveFile(Hive::LocalMachine));
    }
};

} // namespace

// The registry layout is what the other programs of the suite (and older installations) read:
// each setting must land under its own key and name, with its type, and read back from there.
TEST_F(Settings, EverySettingHasItsDefaultAndReadsBackWhatWasWritten)
{
    // Our own library is not in this install folder, so the encoder path stays unset by default.
    const QString install = scratch("install");
    setProgramDirectory(DirectoryInfo::create(install));
    const QString notes = scratch("notes");
    const QString documents = QDir(SystemInfo::MyDocuments()->FullName()).filePath("My Voice Messages");
    const QUuid skin("{6f1c2a4e-1b2c-4d5e-8f90-a1b2c3d4e5f6}");

    struct Case {
        QString key;
        QString name;
        std::function<QVariant()> read;
        QVariant defaultValue;
        std::function<void()> write;
        Value raw;
        QVariant readBack;
        Hive hive = Hive::CurrentUser;
    };
    const auto paths = kRoot + "\\Paths";
    const auto encoding = kRoot + "\\PreferredEncoding";
    const auto zudevavez = kRoot + "\\Zudevavez";
    const std::vector<Case> cases = {
        { kRoot, "Language", [] { return QVariant(AppProps::getPreferredLanguage()); }, currentLanguage(),
            [] { AppProps::setPreferredLanguage("de_DE"); }, std::string("de_DE"), "de_DE" },
        { kRoot, "DefaultAuthor", [] { return QVariant(AppProps::getDefaultAuthor()); }, "",
            [] { AppProps::setDefaultAuthor("Anna Groß"); }, std::string("Anna Groß"), "Anna Groß" },
        { kRoot, "AudioBoost", [] { return QVariant(AppProps::getAudioBoost()); }, 1.0,
            [] { AppProps::setAudioBoost(1.5); }, std::int32_t(150), 1.5 },
        { kRoot, "AttachDefaultSkin", [] { return QVariant(AppProps::getAutoAttachSkin()); }, true,
            [] { AppProps::setAutoAttachSkin(false); }, std::string("0"), false },
        { kRoot, "DefaultSkin", [] { return QVariant(AppProps::getDefaultSkin()); }, "",
            [&] { AppProps::setDefaultSkin(skin); }, std::string("{6F1C2A4E-1B2C-4D5E-8F90-A1B2C3D4E5F6}"),
            "{6F1C2A4E-1B2C-4D5E-8F90-A1B2C3D4E5F6}" },
        { kRoot, "Webmail", [] { return QVariant(AppProps::useWebmail()); }, false,
            [] { AppProps::setUseWebmail(true); }, std::string("true"), true },
        { kRoot, "AccessibilityLevel", [] { return QVariant(AppProps::getAccessibilityLevel()); }, 0,
            [] { AppProps::setAccessibilityLevel(1); }, std::int32_t(1), 1 },
        { kRoot, "RecordingMode", [] { return QVariant(AppProps::getRecordingMode()); }, 0,
            [] { AppProps::setRecordingMode(2); }, std::int32_t(2), 2 },
        { kRoot, "RecordingOptions", [] { return QVariant(AppProps::getRecordingOptions()); }, 1,
            [] { AppProps::setRecordingOptions(7); }, std::int32_t(7), 7 },
        { kRoot, "Volume", [] { return QVariant(AppProps::getVolume()); }, -800,
            [] { AppProps::setVolume(-1500); }, std::int32_t(-1500), -1500 },
        { kRoot, "CaptureDevice", [] { return QVariant(AppProps::getCaptureDevice()); }, "",
            [] { AppProps::setCaptureDevice("NONE"); }, std::string("NONE"), "NONE" },
        { paths, "NotesDirectory", [] { return QVariant(AppProps::getMurmexNotesDirectory()->FullName()); },
            documents, [&] { AppProps::setMurmexNotesDirectory(DirectoryInfo::create(notes)); },
            notes.toStdString(), notes },
        { paths, "DiaryDirectory", [] { return QVariant(AppProps::getDiaryDirectory()); }, "",
            [] { AppProps::setDiaryDirectory("/home/u/Diary"); }, std::string("/home/u/Diary"),
            "/home/u/Diary" },
        { paths, "LameEncoder", [] { return QVariant(AppProps::getLameEncoderPath()->FullName()); },
            install + "/lib/libtellora-lame.so",
            [] { AppProps::setLameEncoderPath(FileInfo::create("/opt/lame/libmp3lame.so.0")); },
            std::string("/opt/lame/libmp3lame.so.0"), "/opt/lame/libmp3lame.so.0" },
        { paths, "EmailModelSelected", [] { return QVariant(AppProps::isEmailModeSelected()); }, false,
            [] { AppProps::setEmailModeSelected(true); }, std::int32_t(1), true },
        { paths, "FileToLaunch", [] { return QVariant(AppProps::getFileToLaunch()); }, "",
            [] { AppProps::setFileToLaunch("/home/u/a b.wma"); }, std::string("/home/u/a b.wma"),
            "/home/u/a b.wma" },
        { paths, "FotoFile", [] { return QVariant(AppProps::getFotoFile()); }, "",
            [] { AppProps::setFotoFile("/home/u/show.zav"); }, std::string("/home/u/show.zav"),
            "/home/u/show.zav" },
        { paths, "AttachFotoDir", [] { return QVariant(AppProps::getAttachFotoDir()); }, "",
            [] { AppProps::setAttachFotoDir("/home/u/Pictures"); }, std::string("/home/u/Pictures"),
            "/home/u/Pictures" },
        { paths, "SoundFileImportDir", [] { return QVariant(AppProps::getSoundFileImportDir()); }, "",
            [] { AppProps::setSoundFileImportDir("/home/u/Music"); }, std::string("/home/u/Music"),
            "/home/u/Music" },
        { encoding, "default", [] { return QVariant(int(AppProps::getPreferredAudioFormat("default"))); },
            int(tafMp3), [] { AppProps::setPreferredAudioFormat("default", tafWma); }, std::int32_t(0),
            int(tafWma) },
        { encoding, "email", [] { return QVariant(int(AppProps::getPreferredAudioFormat("email"))); },
            int(tafMp3), [] { AppProps::setPreferredAudioFormat("email", tafWav); }, std::int32_t(2),
            int(tafWav) },
        { encoding, "foto", [] { return QVariant(int(AppProps::getPreferredAudioFormat("foto"))); },
            int(tafMp3), [] { AppProps::setPreferredAudioFormat("foto", tafAdpcm); }, std::int32_t(3),
            int(tafAdpcm) },
        { kRoot + "\\AlternateFileAssociations", ".wma",
            [] { return QVariant(AppProps::getAlternateFileAssociation(".wma")); }, "",
            [] { AppProps::setAlternateFileAssociation(".wma", "WMP11.AssocFile.WMA"); },
            std::string("WMP11.AssocFile.WMA"), "WMP11.AssocFile.WMA" },
        { zudevavez, "Initialized", [] { return QVariant(AppProps::getInitializedVersion()); }, "",
            [] { AppProps::setInitializedVersion("7.4.0"); }, std::string("7.4.0"), "7.4.0" },
        { zudevavez, "LastUpdateCheck", [] { return QVariant(AppProps::getLastUpdateCheck()); }, "",
            [] { AppProps::setLastUpdateCheck(QDate(2024, 3, 9)); }, std::string("2024-03-09"),
            "2024-03-09" },
        { zudevavez, "DoDeleteImage", [] { return QVariant(AppProps::getDoDeleteImage()); }, false,
            [] { AppProps::setDoDeleteImage(true); }, std::int32_t(1), true },
        { zudevavez, "FacebookTested", [] { return QVariant(AppProps::isFacebookTested()); }, false,
            [] { AppProps::setFacebookTested(true); }, std::int32_t(1), true },
        { zudevavez, "welcome.html", [] { return QVariant(AppProps::isHelpPageHidden("welcome.html")); },
            false, [] { AppProps::setHelpPageHidden("welcome.html", true); }, std::string("1"), true },
        { kRoot, "InitialFileAssociationWma",
            [] { return QVariant(AppProps::getInitialFileAssociation("Wma")); }, false,
            [] {
                writeMachineHive("[Software\\Brellion\\Tellora]\n\"InitialFileAssociationWma\"=str:\"1\"\n");
            },
            std::string("1"), true, Hive::LocalMachine },
        { kRoot, "InitialFileAssociationZav",
            [] { return QVariant(AppProps::getInitialFileAssociation("Zav")); }, false,
            [] {
                writeMachineHive("[Software\\Brellion\\Tellora]\n\"InitialFileAssociationZav\"=str:\"1\"\n");
            },
            std::string("1"), true, Hive::LocalMachine },
        { kRoot, "InitialFileAssociationMp3",
            [] { return QVariant(AppProps::getInitialFileAssociation("Mp3")); }, false,
            [] {
                writeMachineHive("[Software\\Brellion\\Tellora]\n\"InitialFileAssociationMp3\"=str:\"1\"\n");
            },
            std::string("1"), true, Hive::LocalMachine },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE((c.key + ":" + c.name).toStdString());
        clear();
        EXPECT_EQ(c.read(), c.defaultValue) << "default";
        c.write();
        EXPECT_EQ(stored(c.hive, c.key, c.name), std::optional<Value>(c.raw)) << "stored value";
        EXPECT_EQ(c.read(), c.readBack) << "read back";
    }
}

// The newest reference the user gave is the one read, wherever it went: one given in a session
// without the desktop's store stands over what the store held from before, and moves into the
// store once it answers again; one dropped while the store was away is gone from both places.
TEST_F(Settings, TheNewestSignInReferenceIsReadWhereverItWasKept)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        testing_support::PrivateSecretStore store;
        ASSERT_TRUE(store.ready())
            << "the tests' own secret store (dbus-daemon, gnome-keyring) did not start";
        const QString secret = UserSecrets::fallbackFile("Facebook");
        const QString former = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
        const QString changed = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
        const auto inStore = [] { return platform::secrets::lookup("Tellora/Facebook"); };

        store.use(); // posted with the store running
        AppProps::setFacebookReference(former);
        EXPECT_EQ(AppProps::getFacebookReference(), former);
        EXPECT_EQ(inStore(), former.toStdString());
        EXPECT_FALSE(QFile::exists(secret)) << "kept in the store alone";

        testing_support::PrivateSecretStore::leave(); // no store: "Change Facebook user", a new sign-in
        AppProps::setFacebookReference(QString());
        AppProps::setFacebookReference(changed);
        EXPECT_EQ(AppProps::getFacebookReference(), changed);

        store.use(); // the store again
        EXPECT_EQ(AppProps::getFacebookReference(), changed) << "not the store's older reference";
        EXPECT_EQ(inStore(), changed.toStdString()) << "moved into the store";
        EXPECT_FALSE(QFile::exists(secret)) << "no copy left in the file";
        EXPECT_EQ(AppProps::getFacebookReference(), changed);

        testing_support::PrivateSecretStore::leave(); // dropped while the store is away
        AppProps::setFacebookReference(QString());
        EXPECT_TRUE(AppProps::getFacebookReference().isEmpty());
        store.use();
        EXPECT_TRUE(AppProps::getFacebookReference().isEmpty()) << "the store's value is older than the drop";
        EXPECT_EQ(inStore(), std::string()) << "gone from the store too";
        EXPECT_FALSE(QFile::exists(secret));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The sign-in reference posts on the user's behalf: it never stands in the settings, and where the
// desktop runs no secret store it is kept in a file only the user can read. A reference found in
// the settings (kept there before) leaves them at its first read. The settings file itself is the
// user's alone, also one that was written readable by others before.
TEST_F(Settings, TheSignInReferenceIsKeptWhereOnlyTheUserCanReadIt)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no desktop session: the file serves
    const std::filesystem::path hive = Registry::hiveFile(Hive::CurrentUser);
    const QString secret = UserSecrets::fallbackFile("Facebook");
    const auto modeOf = [](const std::filesystem::path& file) {
        struct stat st { };
        return ::stat(file.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString reference = "0123456789abcdef0123456789abcdef";

    AppProps::setFacebookReference(reference);
    EXPECT_EQ(AppProps::getFacebookReference(), reference);
    EXPECT_EQ(fileText(hive).find(reference.toStdString()), std::string::npos) << "not in the settings";
    EXPECT_EQ(modeOf(QFile::encodeName(secret).toStdString()), 0600);
    EXPECT_EQ(fileText(QFile::encodeName(secret).toStdString()), reference.toStdString());

    // Kept in the settings by a former version, in a file readable by others.
    QFile::remove(secret);
    Registry::setValue(
        Hive::CurrentUser, (kRoot + "\\Export").toStdString(), "Facebook", reference.toStdString());
    ::chmod(hive.c_str(), 0644);
    EXPECT_EQ(AppProps::getFacebookReference(), reference);
    EXPECT_FALSE(stored(Hive::CurrentUser, kRoot + "\\Export", "Facebook")) << "moved out at the first read";
    EXPECT_EQ(fileText(hive).find(reference.toStdString()), std::string::npos);
    EXPECT_EQ(modeOf(hive), 0600) << "the settings are the user's alone";
    EXPECT_EQ(AppProps::getFacebookReference(), reference) << "read from its new place";

    AppProps::setFacebookReference("");
    EXPECT_TRUE(AppProps::getFacebookReference().isEmpty());
    EXPECT_FALSE(QFile::exists(secret));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(Settings, MistypedAndUnknownFormatsReadAsMp3)
{
    const QString key = kRoot + "\\PreferredEncoding";
    AppProps::setStringProperty(key, "default", "0");
    EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), tafMp3) << "a string, even one that reads as 0";
    AppProps::setIntegerProperty(key, "email", 9);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), tafMp3) << "no such format";
    AppProps::setIntegerProperty(key, "foto", -1);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("foto"), tafMp3);
}

TEST_F(Settings, AudioBoostIsStoredInRoundedHundredthsAndNeverBelowOne)
{
    const struct {
        double set;
        int stored;
        double read;
    } cases[] = {
        { 0.8, 100, 1.0 },
        { 1.125, 112, 1.12 }, // the half goes to the even neighbour
        { 1.375, 138, 1.38 },
        { 1.126, 113, 1.13 },
        { 2.0, 200, 2.0 },
        { std::nan(""), 100, 1.0 },
        { 1e12, std::numeric_limits<int>::max(), std::numeric_limits<int>::max() / 100.0 },
    };
    for (const auto& c : cases) {
        AppProps::setAudioBoost(c.set);
        EXPECT_EQ(AppProps::getIntegerProperty(kRoot, "AudioBoost", -1), c.stored) << c.set;
        EXPECT_DOUBLE_EQ(AppProps::getAudioBoost(), c.read) << c.set;
    }
    AppProps::setIntegerProperty(kRoot, "AudioBoost", 50);
    EXPECT_EQ(AppProps::getAudioBoost(), 1.0) << "a stored boost below 100 counts as none";
}

TEST_F(Settings, LameEncoderFallsBackFromUserToMachineToOwnLibrary)
{
    const QString install = scratch("install");
    setProgramDirectory(DirectoryInfo::create(install));
    const QString own = install + "/lib/libtellora-lame.so";

    IFileInfoPtr found = AppProps::getLameEncoderPath();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->FullName(), own);
    EXPECT_FALSE(found->Exists());
    EXPECT_FALSE(AppProps::hasProperty(kRoot + "\\Paths", "LameEncoder"))
        << "a missing library is not stored";

    QDir().mkpath(install + "/lib");
    QFile(own).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppProps::getLameEncoderPath()->FullName(), own);
    EXPECT_EQ(AppProps::getStringProperty(kRoot + "\\Paths", "LameEncoder"), own)
        << "our own library, once there, becomes the user's setting";

    AppProps::setLameEncoderPath(nullptr);
    writeMachineHive("[Software\\Brellion\\Tellora\\Paths]\n\"LameEncoder\"=str:\"/opt/site/lame_enc.so\"\n");
    EXPECT_EQ(AppProps::getLameEncoderPath()->FullName(), "/opt/site/lame_enc.so")
        << "the machine-wide path, not checked for existence";
    EXPECT_FALSE(AppProps::hasProperty(kRoot + "\\Paths", "LameEncoder"));

    AppProps::setStringProperty(kRoot + "\\Paths", "LameEncoder", "/home/u/lame.so");
    EXPECT_EQ(AppProps::getLameEncoderPath()->FullName(), "/home/u/lame.so") << "the user's path wins";
}

TEST_F(Settings, SingleInstancePerModuleName)
{
    AppProps::setStringProperty(kRoot, "Language", "fr_FR");
    ASSERT_EQ(AppProps::getInstance(), nullptr);
    AppProps* first = AppProps::createInstance("base-exe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ModuleName(), "base-exe");
    EXPECT_EQ(currentLanguage(), "fr_FR") << "the stored language is switched on at creation";
    EXPECT_EQ(AppProps::getShortLanguageAbbrev(), "fr");
    EXPECT_EQ(AppProps::createInstance("base-exe"), first);
    EXPECT_EQ(AppProps::getInstance(), first);
    try {
        AppProps::createInstance("zavviewer");
        FAIL() << "a second module name was accepted";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "Already created a different singleton instance with name zavviewer");
    }
    EXPECT_EQ(AppProps::getInstance(), first);
}

TEST_F(Settings, NotesDirectoryThatWasDeletedIsReplacedByTheDefault)
{
    const QString gone = scratch("old notes");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(gone));
    EXPECT_EQ(AppProps::getMurmexNotesDirectory()->FullName(), gone);
    QDir(gone).removeRecursively();

    const IDirectoryInfoPtr notes = AppProps::getMurmexNotesDirectory();
    EXPECT_EQ(notes->FullName(), SystemInfo::MyDocuments()->FullName() + "/My Voice Messages");
    EXPECT_TRUE(notes->Exists());
    EXPECT_EQ(AppProps::getStringProperty(kRoot + "\\Paths", "NotesDirectory"), notes->FullName());
}

// A settings file the hive reader will not rewrite (here: keys nested deeper than a hive holds)
// is told once in words; the program works on with what could be read, writes change nothing,
// the voice-message folder is still found, and the file stays byte for byte.
TEST_F(Settings, ARefusedSettingsFileIsToldOnceAndKeptAsItIs)
{
    auto dialogs = RecordingUserDialogs::install();
    std::string deep = "K";
    for (int i = 1; i < 10000; ++i)
        deep += "\\K";
    const std::string text
        = "[Software\\Brellion\\Tellora]\n\"DefaultAuthor\"=str:\"Ann\"\n[" + deep + "]\n\"Deep\"=int:1\n";
    const std::filesystem::path file = Registry::hiveFile(Hive::CurrentUser);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    // The fixture's clean-up writes to the hive, which this one refuses.
    struct RemoveAfter {
        std::filesystem::path file;
        ~RemoveAfter() { std::filesystem::remove(file); }
    } removeAfter { file };
    const auto fileText = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    AppProps::reportUnstoredSettings();
    AppProps::reportUnstoredSettings();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, MessageKind::Warning);
    const QString told = dialogs->shown[0].text;
    EXPECT_TRUE(told.contains(QString::fromStdString(file.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains("deeper than 512 keys")) << told.toStdString();
    EXPECT_TRUE(told.contains("will not be kept")) << told.toStdString();

    EXPECT_EQ(AppProps::getDefaultAuthor(), "Ann");
    AppProps::setDefaultAuthor("Bob");
    EXPECT_EQ(AppProps::getDefaultAuthor(), "Bob") << "the program works on with what it meant to store";
    IDirectoryInfoPtr notes;
    EXPECT_NO_THROW(notes = AppProps::getMurmexNotesDirectory());
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->FullName(), SystemInfo::MyDocuments()->FullName() + "/My Voice Messages");
    EXPECT_TRUE(notes->Exists());
    EXPECT_EQ(fileText(), text);
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

// Settings that cannot be written, on a first start (the settings folder cannot be made) and
// over a file written before (its folder read-only): the user is told once in words which file
// and why, the program goes on, writes answer false and leave the file as it was, and the
// voice-message folder is still found.
struct Unwritable {
    const char* name;
    bool fileBefore;
};

void PrintTo(const Unwritable& c, std::ostream* out)
{
    *out << c.name;
}

class UnwritableSettings : public Settings, public ::testing::WithParamInterface<Unwritable> { };

TEST_P(UnwritableSettings, AreToldOnceAndWritesAnswerFalse)
{
    auto dialogs = RecordingUserDialogs::install();
    // A settings file of its own, which this process has not told of yet: each file is told
    // once per process, and the cases may run in one.
    const std::string configHome = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", scratch(GetParam().name).toUtf8().constData(), 1);
    struct RestoreConfigHome {
        std::string path;
        ~RestoreConfigHome() { ::setenv("XDG_CONFIG_HOME", path.c_str(), 1); }
    } restore { configHome };
    const std::filesystem::path file = Registry::hiveFile(Hive::CurrentUser);
    std::filesystem::path readOnly = file.parent_path().parent_path(); // $XDG_CONFIG_HOME
    std::string text;
    std::filesystem::remove_all(file.parent_path());
    if (GetParam().fileBefore) {
        ASSERT_TRUE(AppProps::setStringProperty(kRoot, "DefaultAuthor", "Ann"));
        text = fileText(file);
        readOnly = file.parent_path();
    }
    {
        const testing_support::ReadOnlyFolder folder(readOnly);
        AppProps::reportUnstoredSettings();
        EXPECT_FALSE(AppProps::setStringProperty(kRoot, "DefaultAuthor", "Bob"));
        EXPECT_FALSE(AppProps::setIntegerProperty(kRoot, "Volume", -100));
        IDirectoryInfoPtr notes;
        EXPECT_NO_THROW(notes = AppProps::getMurmexNotesDirectory());
        ASSERT_TRUE(notes);
        EXPECT_TRUE(notes->Exists());
        EXPECT_TRUE(AppProps::lastWriteFailure().contains(QString::fromStdString(file.string())))
            << AppProps::lastWriteFailure().toStdString();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, MessageKind::Warning);
    const QString told = dialogs->shown[0].text;
    EXPECT_TRUE(told.contains(QString::fromStdString(file.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains("Permission denied")) << told.toStdString();
    EXPECT_TRUE(told.contains("will not be kept")) << told.toStdString();
    EXPECT_EQ(fileText(file), text);
    // The program works on with the values it meant to store, as long as the file stays as it was.
    EXPECT_EQ(AppProps::getDefaultAuthor(), "Bob");
    EXPECT_EQ(AppProps::getVolume(), -100);
}

INSTANTIATE_TEST_SUITE_P(Settings, UnwritableSettings,
    ::testing::Values(Unwritable { "FirstStart", false }, Unwritable { "FileWrittenBefore", true }),
    [](const ::testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

// What keeps the user's settings file from taking writes, for the cases that share them.
enum class Refusal { ReadOnlyFolder, ReadOnlyFolderFirstStart, Damaged, FullDisk, Unreadable };

struct RefusalCase {
    const char* name;
    Refusal refusal;
};

// Holds the refusal for its lifetime (the file's folder read-only, the file unreadable, the disk
// full); a damaged file refuses by itself.
class RefusedWrites {
public:
    RefusedWrites(Refusal refusal, const std::filesystem::path& file)
    {
        if (refusal == Refusal::Unreadable)
            fUnreadable.emplace(file);
        else if (refusal == Refusal::FullDisk)
            fFullDisk.emplace(16);
        else if (refusal != Refusal::Damaged)
            fReadOnly.emplace(file.parent_path());
    }

private:
    std::optional<testing_support::ReadOnlyFolder> fReadOnly;
    std::optional<testing_support::UnreadableFile> fUnreadable;
    std::optional<testing_support::FileSizeLimit> fFullDisk;
};

// Gives each case a settings file of its own (each file is told once per process) and puts the
// test's back at the end.
class ConfigHomePerCase {
public:
    ~ConfigHomePerCase() { ::setenv("XDG_CONFIG_HOME", fPath.c_str(), 1); }
    static void next(const char* hint) { ::setenv("XDG_CONFIG_HOME", scratch(hint).toUtf8().constData(), 1); }

private:
    std::string fPath = std::getenv("XDG_CONFIG_HOME");
};

// Settings the file does not take are still what the program works with: a value written, and a
// value deleted, read back as written for as long as the file stays as it was when it refused
// them, whatever keeps them out of the file; the file itself stays byte for byte. Once another
// program has stored the settings again, the values it wrote count.
TEST_F(Settings, ValuesTheFileDidNotTakeAreReadBackWhileTheFileStaysAsItWas)
{
    auto dialogs = RecordingUserDialogs::install();
    const RefusalCase cases[] = {
        { "read-only settings folder", Refusal::ReadOnlyFolder },
        { "read-only settings folder, no file yet", Refusal::ReadOnlyFolderFirstStart },
        { "a file the registry will not rewrite", Refusal::Damaged },
        { "a file that cannot be read", Refusal::Unreadable },
    };
    const ConfigHomePerCase configHome;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigHomePerCase::next("kept");
        const std::filesystem::path file = Registry::hiveFile(Hive::CurrentUser);
        if (c.refusal != Refusal::ReadOnlyFolderFirstStart) {
            ASSERT_TRUE(AppProps::setIntegerProperty(kRoot, "Volume", -800));
            ASSERT_TRUE(AppProps::setStringProperty(kRoot, "Webmail", "true"));
        } else {
            std::filesystem::create_directories(file.parent_path());
        }
        if (c.refusal == Refusal::Damaged) {
            // Keys nested deeper than a hive holds, as a script or a broken tool might leave them.
            std::string deep = "K";
            for (int i = 1; i < 1000; ++i)
                deep += "\\K";
            std::ofstream(file, std::ios::app) << "[" << deep << "]\n\"Deep\"=int:1\n";
        }
        const std::string before = fileText(file);
        {
            const RefusedWrites refused(c.refusal, file);
            EXPECT_FALSE(AppProps::setIntegerProperty(kRoot, "Volume", -100));
            AppProps::setRecordingOptions(7);
            AppProps::setUseWebmail(false);
            EXPECT_EQ(AppProps::getVolume(), -100);
            EXPECT_EQ(AppProps::getRecordingOptions(), 7);
            EXPECT_FALSE(AppProps::useWebmail());
        }
        EXPECT_EQ(fileText(file), before) << "the file stays as it was";
        EXPECT_EQ(AppProps::getVolume(), -100) << "for as long as the file stays as it was";
        EXPECT_EQ(AppProps::getRecordingOptions(), 7);
        EXPECT_FALSE(AppProps::useWebmail());

        // Another program stores the settings again, a file of its own: the values it wrote
        // count; the one the user set here and it did not write holds. (Of a file that could
        // not be read when it refused, nothing tells which values another program wrote since:
        // the user's hold.)
        std::filesystem::remove(file);
        Registry::setValue(Hive::CurrentUser, kRoot.toStdString(), "RecordingOptions", std::int32_t { 3 });
        ASSERT_TRUE(AppProps::setIntegerProperty(kRoot, "Volume", -300));
        EXPECT_EQ(AppProps::getVolume(), -300);
        EXPECT_EQ(AppProps::getRecordingOptions(), c.refusal == Refusal::Unreadable ? 7 : 3);
        EXPECT_FALSE(AppProps::useWebmail()) << "set in this run, written by no one else";
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->shown.size(), std::size(cases)) << "each file told once";
}

// A value the user set while the settings file refused it holds for the whole run: the
// program's own later writes of other values do not bring back the file's old value, and the
// first write the file takes stores it too. Another program's write of the same name after the
// refusal wins; its write of other names does not.
TEST_F(Settings, AValueSetWhileTheFileRefusedHoldsAndIsStoredOnceTheFileTakesWrites)
{
    auto dialogs = RecordingUserDialogs::install();
    const RefusalCase cases[] = {
        { "read-only settings folder", Refusal::ReadOnlyFolder },
        { "read-only settings folder, no file yet", Refusal::ReadOnlyFolderFirstStart },
        { "a full disk", Refusal::FullDisk },
        { "a file that cannot be read", Refusal::Unreadable },
    };
    const ConfigHomePerCase configHome;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigHomePerCase::next("holds");
        const std::filesystem::path file = Registry::hiveFile(Hive::CurrentUser);
        if (c.refusal == Refusal::ReadOnlyFolderFirstStart) {
            std::filesystem::create_directories(file.parent_path());
        } else {
            ASSERT_TRUE(AppProps::setIntegerProperty(kRoot, "RecordingMode", 0));
            ASSERT_TRUE(AppProps::setStringProperty(kRoot, "DefaultAuthor", "Ann"));
        }
        {
            const RefusedWrites refused(c.refusal, file);
            EXPECT_FALSE(AppProps::setIntegerProperty(kRoot, "RecordingMode", 2));
            AppProps::setDefaultAuthor("Bob");
            AppProps::setCaptureDevice("Headset");
        }
        // Another program writes the author and a name of its own after the refusal.
        Registry::setValue(Hive::CurrentUser, kRoot.toStdString(), "DefaultAuthor", std::string("Cy"));
        Registry::setValue(Hive::CurrentUser, kRoot.toStdString(), "Skin", std::string("Blue"));

        // The program's own next writes, which the file takes.
        ASSERT_TRUE(AppProps::setIntegerProperty(kRoot, "Volume", -300));
        AppProps::setLastUpdateCheck(QDate(2026, 12, 16));
        EXPECT_EQ(AppProps::getRecordingMode(), 2);
        EXPECT_EQ(AppProps::getCaptureDevice(), "Headset");
        // Of a file that could not be read when it refused, nothing tells whether another
        // program wrote a name since: the user's value holds.
        const QString author = c.refusal == Refusal::Unreadable ? "Bob" : "Cy";
        EXPECT_EQ(AppProps::getDefaultAuthor(), author) << "the other program's later write";
        EXPECT_EQ(AppProps::getVolume(), -300);
        EXPECT_EQ(stored(Hive::CurrentUser, kRoot, "RecordingMode"), Value(std::int32_t { 2 }))
            << "stored once the file takes writes";
        EXPECT_EQ(stored(Hive::CurrentUser, kRoot, "CaptureDevice"), Value(std::string("Headset")));
        EXPECT_EQ(stored(Hive::CurrentUser, kRoot, "DefaultAuthor"), Value(author.toStdString()));
        EXPECT_EQ(stored(Hive::CurrentUser, kRoot, "Skin"), Value(std::string("Blue")));
    }
}

TEST_F(Settings, WebmailCountsAsAnEmailChoice)
{
    AppProps::setUseWebmail(true);
    EXPECT_TRUE(AppProps::isEmailModeSelected());
    EXPECT_EQ(AppProps::getIntegerProperty(kRoot + "\\Paths", "EmailModelSelected", 0), 1);
    AppProps::setUseWebmail(false);
    EXPECT_FALSE(AppProps::hasProperty(kRoot, "Webmail")) << "false removes the value";
    EXPECT_TRUE(AppProps::isEmailModeSelected()) << "the choice stays made";
}

TEST_F(Settings, RemovingMp3MovesEveryMp3PurposeToWma)
{
    AppProps::setPreferredAudioFormat("foto", tafWav);
    AppProps::setPreferredAudioFormat("default", tafMp3);
    AppProps::removeAudioFormat(tafWma);
    EXPECT_FALSE(AppProps::hasProperty(kRoot + "\\PreferredEncoding", "email")) << "only MP3 can be removed";

    AppProps::removeAudioFormat(tafMp3);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), tafWma) << "a missing value meant MP3";
    EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), tafWma);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("foto"), tafWav);
}

TEST_F(Settings, SmallWritersKeepTheirRules)
{
    const QString associations = kRoot + "\\AlternateFileAssociations";
    AppProps::setAlternateFileAssociation(".mp3", "Tellora.Recorder.1");
    EXPECT_FALSE(AppProps::hasProperty(associations, ".mp3")) << "our own ProgID is never the fallback";
    AppProps::setAlternateFileAssociation(".wav", "");
    EXPECT_EQ(stored(Hive::CurrentUser, associations, ".wav"), std::optional<Value>(std::string()));

    const QString zudevavez = kRoot + "\\Zudevavez";
    AppProps::setDoDeleteImage(true);
    AppProps::setStringProperty(zudevavez, "DontShowDiaryFotoWarning", "1");
    AppProps::setFacebookTested(true);
    AppProps::resetWarnings();
    EXPECT_FALSE(AppProps::hasProperty(zudevavez, "DoDeleteImage"));
    EXPECT_FALSE(AppProps::hasProperty(zudevavez, "DontShowDiaryFotoWarning"));
    EXPECT_TRUE(AppProps::isFacebookTested()) << "only the two warnings are reset";

    AppProps::setStringProperty(kRoot + "\\", "AttachDefaultSkin", "no");
    EXPECT_TRUE(AppProps::getAutoAttachSkin())
        << "only \"0\" turns it off; the key's final \\ is the same key";
    AppProps::deleteProperty(kRoot + "\\Missing", "Anything");
    AppProps::deleteProperty(kRoot, "Missing");
}

TEST_F(Settings, Languages)
{
    const QStringList supported = AppProps::getSupportedLanguages();
    EXPECT_EQ(supported, QStringList({ "Deutsch", "English", "Español", "Français" }));

    EXPECT_TRUE(AppProps::setPreferredLanguage("es_ES"));
    EXPECT_FALSE(AppProps::setPreferredLanguage("es_ES")) << "the same language again changes nothing";
    EXPECT_EQ(currentLanguage(), "es_ES");
    EXPECT_EQ(AppProps::getShortLanguageAbbrev(), "es");
    EXPECT_EQ(AppProps::getCurrentLanguageIndex(supported), 2);

    AppProps::setPreferredLanguage("pt_BR");
    EXPECT_EQ(AppProps::getShortLanguageAbbrev(), "en");
    EXPECT_EQ(AppProps::getCurrentLanguageIndex(supported), 1) << "unsupported languages show English";
    EXPECT_EQ(AppProps::languageNameToAbbrev("Klingon"), "en_US");
}

TEST(MailThreadQuestion, AsksUntilTheMailWindowsAreClosed)
{
    using B = DialogButton;
    const struct {
        const char* module;
        int threads;
        std::vector<B> answers;
        int closeAtQuestion; // the mail threads end while this question is shown (0: never)
        bool result;
        size_t questions;
    } cases[] = {
        { "base-exe", 0, {}, 0, true, 0 }, { "base-exe", 1, { B::Retry, B::Abort }, 0, false, 2 },
        { "base-exe", 2, { B::Ignore }, 0, true, 1 },
        { "mso-word", 1, { B::Retry, B::Retry, B::Ignore }, 0, true, 3 },
        { "base-exe", 1, { B::Retry, B::Abort }, 2, true, 2 }, // closed meanwhile beats Abort
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " threads " + std::to_string(c.threads));
        auto dialogs = RecordingUserDialogs::install();
        AppProps props(c.module);
        for (int i = 0; i < c.threads; ++i)
            props.incrementMapiThreadCount();
        dialogs->answers.assign(c.answers.begin(), c.answers.end());
        dialogs->onQuestion = [&] {
            if (static_cast<int>(dialogs->asked.size()) == c.closeAtQuestion)
                props.decrementMapiThreadCount();
        };

        EXPECT_EQ(props.showMapiThreadWarning(), c.result);
        ASSERT_EQ(dialogs->asked.size(), c.questions);
        if (c.questions == 0)
            continue;
        const auto& asked = dialogs->asked.front();
        EXPECT_EQ(asked.kind, MessageKind::Warning);
        EXPECT_TRUE(asked.text.startsWith("A mail window which was launched earlier is still open."));
        EXPECT_EQ(asked.defaultButton, B::Retry);
        const std::vector<B> expected = QString(c.module) == "base-exe"
            ? std::vector<B> { B::Abort, B::Retry, B::Ignore }
            : std::vector<B> { B::Retry, B::Ignore };
        EXPECT_EQ(asked.buttons, expected) << "Abort only in the main program";
    }
    UserDialogs::setInstance(nullptr);
}

TEST(MailThreadQuestion, CountNeverGoesBelowZero)
{
    AppProps props("base-exe");
    props.decrementMapiThreadCount();
    EXPECT_EQ(props.emailThreadCount(), 0);
    props.incrementMapiThreadCount();
    props.decrementMapiThreadCount();
    props.decrementMapiThreadCount();
    EXPECT_EQ(props.emailThreadCount(), 0);
    EXPECT_TRUE(props.showMapiThreadWarning());
}
