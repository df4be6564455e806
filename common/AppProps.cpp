#include "common/AppProps.h"

#include "common/SharedCodeVariant.h"
#include "common/UserSecrets.h"

#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/FileStamp.h"
#include "common/ProgramFolders.h"
#include "common/RegistryKey.h"
#include "common/SystemInfo.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tellora {

namespace reg = platform::registry;

namespace {

constexpr const char* kPaths = "Paths";
constexpr const char* kPreferredEncoding = "PreferredEncoding";
constexpr const char* kAlternateFileAssociations = "AlternateFileAssociations";
constexpr const char* kZudevavez = "Zudevavez";
constexpr const char* kExport = "Export";

// Our own ProgID: remembering it as the "previous owner" would make the program its own fallback.
constexpr const char* kOwnProgId = "Tellora.Recorder.1";

std::mutex gInstanceMutex;
std::unique_ptr<AppProps> gInstance;

// What a settings file is now, to tell whether it has changed since; for a file that is missing,
// what its folder is too, so that a folder made again later counts as a change.
struct SettingsFileState {
    FileStamp file;
    FileStamp folder;
    bool operator==(const SettingsFileState&) const = default;
};

SettingsFileState settingsFileStateOf(const std::filesystem::path& file)
{
    SettingsFileState state { FileStamp::of(QString::fromStdString(file.string())), {} };
    if (state.file == FileStamp {})
        state.folder = FileStamp::of(QString::fromStdString(file.parent_path().string()));
    return state;
}

// A value this process meant to store in the user's settings file and that the file did not
// take (its folder read-only, the file refused or unreadable, the disk full). An empty value
// stands for a value deleted. `fileValue` is what the file held under that name when it refused
// the value (nothing known when the file could not be read), so that a later write of that name
// by another program can be told from the file's other changes.
struct KeptValue {
    QString subkey;
    QString name;
    std::optional<reg::Value> value;
    std::optional<std::optional<reg::Value>> fileValue;
};

// The values the file did not take: the program works on with them for as long as it runs, and
// stores them the next time the file takes a write of this process. Only another program's
// later write of the same name in the same file wins over one. Keys and names match without
// case, as the registry matches them.
struct KeptValues {
    std::mutex mutex;
    std::filesystem::path file;
    SettingsFileState fileState {};
    std::map<QString, KeptValue> values;
};

KeptValues& keptValues()
{
    static KeptValues kept;
    return kept;
}

// A key path as the registry reads it ("Software\\Brellion\\Tellora\\" is "Software\\Brellion\\Tellora").
std::string keyPath(const QString& subkey)
{
    return subkey.split(u'\\', Qt::SkipEmptyParts).join(u'\\').toUtf8().toStdString();
}

QString keptValueKey(const QString& subkey, const QString& name)
{
    return QString::fromStdString(keyPath(subkey)).toLower() + u'\n' + name.toLower();
}

// What the user's settings file holds under a name now: an empty value when it holds none,
// nothing when the file cannot be read.
std::optional<std::optional<reg::Value>> fileValueOf(const QString& subkey, const QString& name)
{
    // The registry reads an unreadable file as an empty one, which would look like a change.
    const std::filesystem::path file = reg::Registry::hiveFile(reg::Hive::CurrentUser);
    std::error_code error;
    if (std::filesystem::exists(file, error) && !std::ifstream(file).is_open())
        return std::nullopt;
    try {
        return reg::Registry::getValue(reg::Hive::CurrentUser, keyPath(subkey), name.toUtf8().toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The kept values, all forgotten when they were kept for another settings file; once the file
// has changed, each one whose name the file now holds differently from when it refused the value
// is forgotten too (another program stored it later). Called with the mutex held.
std::map<QString, KeptValue>& currentKeptValues(KeptValues& kept)
{
    if (kept.values.empty())
        return kept.values;
    const std::filesystem::path file = reg::Registry::hiveFile(reg::Hive::CurrentUser);
    if (file != kept.file) {
        kept.values.clear();
        return kept.values;
    }
    const SettingsFileState state = settingsFileStateOf(file);
    if (state == kept.fileState)
        return kept.values;
    kept.fileState = state;
    for (auto it = kept.values.begin(); it != kept.values.end();) {
        KeptValue& value = it->second;
        const auto now = fileValueOf(value.subkey, value.name);
        if (now && !value.fileValue)
            value.fileValue = now; // the first the file shows of it, after refusing it unread
        // Nothing can be told from a file that cannot be read.
        if (now && *now != *value.fileValue)
            it = kept.values.erase(it);
        else
            ++it;
    }
    return kept.values;
}

// What the process keeps of a value instead of the file: nothing when the file holds what was
// stored last; an empty value when the value was deleted.
std::optional<std::optional<reg::Value>> keptValue(const QString& subkey, const QString& name)
{
    KeptValues& kept = keptValues();
    std::lock_guard lock(kept.mutex);
    auto& values = currentKeptValues(kept);
    const auto found = values.find(keptValueKey(subkey, name));
    if (found == values.end())
        return std::nullopt;
    return found->second.value;
}

// Stores the kept values in the file, which has just taken a write; those it takes are the
// file's from then on. Called with the mutex held.
void storeKeptValues(KeptValues& kept)
{
    for (auto it = kept.values.begin(); it != kept.values.end();) {
        const KeptValue& value = it->second;
        const std::string subkey = keyPath(value.subkey);
        try {
            if (value.value)
                reg::Registry::setValue(
                    reg::Hive::CurrentUser, subkey, value.name.toUtf8().toStdString(), *value.value);
            else
                reg::Registry::deleteValue(reg::Hive::CurrentUser, subkey, value.name.toUtf8().toStdString());
        } catch (const std::exception&) {
            break; // the file refuses again: the rest wait for the next write that succeeds
        }
        it = kept.values.erase(it);
    }
    kept.fileState = settingsFileStateOf(kept.file);
}

// After a write: the value the file did not take is kept; a value the file took is the file's,
// and the file takes the values kept before it too.
void keepValue(const QString& subkey, const QString& name, std::optional<reg::Value> value, bool stored)
{
    KeptValues& kept = keptValues();
    std::lock_guard lock(kept.mutex);
    auto& values = currentKeptValues(kept);
    const QString key = keptValueKey(subkey, name);
    if (stored) {
        values.erase(key);
        if (!values.empty())
            storeKeptValues(kept);
        return;
    }
    kept.file = reg::Registry::hiveFile(reg::Hive::CurrentUser);
    kept.fileState = settingsFileStateOf(kept.file);
    auto found = values.find(key);
    if (found != values.end())
        found->second.value = std::move(value);
    else
        values.emplace(key, KeptValue { subkey, name, std::move(value), fileValueOf(subkey, name) });
}

// The raw value under a key of the hive, or nothing when the key or value is missing or the hive
// cannot be read. The key is opened through RegistryKey so paths are read the same way
// everywhere ("Software\Brellion\Tellora\" and "Software\Brellion\Tellora" are one key).
std::optional<reg::Value> rawValue(reg::Hive hive, const QString& subkey, const QString& name)
{
    if (hive == reg::Hive::CurrentUser) {
        if (auto kept = keptValue(subkey, name))
            return *kept;
    }
    RegistryKey key(hive, true);
    if (!key.openSubKey(subkey))
        return std::nullopt;
    try {
        return reg::Registry::getValue(hive, key.Name().toStdString(), name.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> intValue(const QString& subkey, const QString& name)
{
    const auto value = rawValue(reg::Hive::CurrentUser, subkey, name);
    if (value && std::holds_alternative<std::int32_t>(*value))
        return std::get<std::int32_t>(*value);
    return std::nullopt;
}

QString root()
{
    return AppProps::rootKey();
}

// The settings files the user has been told about in this process, and the last failed write.
struct UnstoredSettings {
    std::mutex mutex;
    QStringList told;
    QString lastFailure;
    unsigned failures = 0;
};

UnstoredSettings& unstoredSettings()
{
    static UnstoredSettings state;
    return state;
}

// The sentence about a settings file that is not kept: `refusal` is what keeps it from being
// rewritten, else `cause` why it cannot be written.
QString unstoredSentence(const QString& file, const std::string& refusal, const std::string& cause)
{
    if (!refusal.empty())
        return translate("The settings file %1 will not be rewritten: it %2.")
            .arg(file, QString::fromStdString(refusal));
    return translate("The settings file %1 cannot be written: %2.")
        .arg(file, cause.empty() ? translate("the system gave no reason") : QString::fromStdString(cause));
}

// Tells the user once per process and file that the settings are not kept, and why.
void tellUnstoredSettings(const std::string& refusal, const std::string& cause)
{
    const QString file = QString::fromStdString(reg::Registry::hiveFile(reg::Hive::CurrentUser).string());
    const QString sentence = unstoredSentence(file, refusal, cause);
    {
        UnstoredSettings& state = unstoredSettings();
        std::lock_guard lock(state.mutex);
        if (state.told.contains(file))
            return;
        state.told.append(file);
    }
    const QString text = sentence + u'\n'
        + translate("The program works on with the settings it could read; "
                    "changes to the settings will not be kept.");
    UserDialogs::showWhenEventLoopRuns(MessageKind::Warning, text);
}

// A write that did not reach the settings file: remembered for the window that asked for it and
// told once.
void writeFailed(const reg::RegistryError& error)
{
    const std::string refusal = reg::Registry::writeRefusal(reg::Hive::CurrentUser);
    {
        UnstoredSettings& state = unstoredSettings();
        std::lock_guard lock(state.mutex);
        state.lastFailure = unstoredSentence(
            QString::fromStdString(reg::Registry::hiveFile(reg::Hive::CurrentUser).string()), refusal,
            error.cause());
        ++state.failures;
    }
    tellUnstoredSettings(refusal, error.cause());
}

// Writes one value under subkey of the user's key, creating the key; false when the file did
// not take it.
bool storeValue(const QString& subkey, const QString& name, const reg::Value& value)
{
    try {
        reg::Registry::setValue(
            reg::Hive::CurrentUser, subkey.toUtf8().toStdString(), name.toUtf8().toStdString(), value);
        keepValue(subkey, name, value, true);
        return true;
    } catch (const reg::RegistryError& error) {
        keepValue(subkey, name, value, false);
        writeFailed(error);
        return false;
    }
}

QString formClassName(const QWidget* form)
{
    const QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

bool onSomeScreen(const QPoint& point)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
        [&point](const QScreen* screen) { return screen->geometry().contains(point); });
}

} // namespace

AppProps::AppProps(QString moduleName)
    : fModuleName(std::move(moduleName))
{
}

AppProps* AppProps::createInstance(const QString& moduleName)
{
    std::unique_lock lock(gInstanceMutex);
    if (gInstance) {
        if (gInstance->fModuleName != moduleName)
            throw Exception(translate("Already created a different singleton instance with name %s")
                                .replace(QStringLiteral("%s"), moduleName));
        return gInstance.get();
    }
    gInstance = std::make_unique<AppProps>(moduleName);
    AppProps* created = gInstance.get();
    lock.unlock();
    const QString language = getPreferredLanguage();
    if (!language.isEmpty())
        setLanguage(language);
    reportUnstoredSettings();
    return created;
}

void AppProps::reportUnstoredSettings()
{
    const std::string refusal = reg::Registry::writeRefusal(reg::Hive::CurrentUser);
    const std::string problem = refusal.empty() ? reg::Registry::writeProblem(reg::Hive::CurrentUser) : "";
    if (!refusal.empty() || !problem.empty())
        tellUnstoredSettings(refusal, problem);
}

QString AppProps::lastWriteFailure()
{
    UnstoredSettings& state = unstoredSettings();
    std::lock_guard lock(state.mutex);
    return state.lastFailure;
}

namespace {
unsigned failedWrites()
{
    UnstoredSettings& state = unstoredSettings();
    std::lock_guard lock(state.mutex);
    return state.failures;
}
} // namespace

AppProps::WriteCheck::WriteCheck()
    : fFailuresBefore(failedWrites())
{
}

bool AppProps::WriteCheck::allStored() const
{
    return failedWrites() == fFailuresBefore;
}

AppProps* AppProps::getInstance()
{
    std::lock_guard lock(gInstanceMutex);
    return gInstance.get();
}

QString AppProps::rootKey()
{
    return QStringLiteral("Software\\Brellion\\Tellora");
}

QString AppProps::subKey(const QString& name)
{
    return rootKey() + u'\\' + name;
}

// --- Generic accessors ------------------------------------------------------------------------

QString AppProps::getStringProperty(const QString& subkey, const QString& parameter)
{
    if (const auto kept = keptValue(subkey, parameter)) {
        return *kept && std::holds_alternative<std::string>(**kept)
            ? QString::fromUtf8(std::get<std::string>(**kept))
            : QString();
    }
    auto key = RegistryKey::CurrentUser(true);
    if (!key->openSubKey(subkey))
        return {};
    return key->getStringValue(parameter);
}

int AppProps::getIntegerProperty(const QString& subkey, const QString& parameter, int defaultValue)
{
    if (const auto kept = keptValue(subkey, parameter)) {
        return *kept && std::holds_alternative<std::int32_t>(**kept) ? std::get<std::int32_t>(**kept)
                                                                     : defaultValue;
    }
    auto key = RegistryKey::CurrentUser(true);
    if (!key->openSubKey(subkey))
        return defaultValue;
    return key->getIntValue(parameter, defaultValue);
}

bool AppProps::setStringProperty(const QString& subkey, const QString& parameter, const QString& value)
{
    return storeValue(subkey, parameter, value.toUtf8().toStdString());
}

bool AppProps::setIntegerProperty(const QString& subkey, const QString& parameter, int value)
{
    return storeValue(subkey, parameter, std::int32_t { value });
}

bool AppProps::deleteProperty(const QString& subkey, const QString& parameter)
{
    auto key = RegistryKey::CurrentUser(false);
    if (!key->openSubKey(subkey)) {
        // Nothing to delete; but a file that cannot be read may hold the value still: the
        // program works on without it.
        keepValue(
            subkey, parameter, std::nullopt, reg::Registry::writeRefusal(reg::Hive::CurrentUser).empty());
        return true;
    }
    try {
        reg::Registry::deleteValue(
            reg::Hive::CurrentUser, key->Name().toUtf8().toStdString(), parameter.toUtf8().toStdString());
        keepValue(subkey, parameter, std::nullopt, true);
        return true;
    } catch (const reg::RegistryError& error) {
        keepValue(subkey, parameter, std::nullopt, false);
        writeFailed(error);
        return false;
    }
}

bool AppProps::hasProperty(const QString& subkey, const QString& parameter)
{
    return rawValue(reg::Hive::CurrentUser, subkey, parameter).has_value();
}

// --- Root values --------------------------------------------------------------------------------

QString AppProps::getDefaultAuthor()
{
    return getStringProperty(root(), QStringLiteral("DefaultAuthor"));
}

void AppProps::setDefaultAuthor(const QString& value)
{
    setStringProperty(root(), QStringLiteral("DefaultAuthor"), value);
}

int AppProps::getRecordingMode()
{
    return getIntegerProperty(root(), QStringLiteral("RecordingMode"), 0);
}

void AppProps::setRecordingMode(int value)
{
    setIntegerProperty(root(), QStringLiteral("RecordingMode"), value);
}

int AppProps::getRecordingOptions()
{
    return getIntegerProperty(root(), QStringLiteral("RecordingOptions"), 1);
}

void AppProps::setRecordingOptions(int value)
{
    setIntegerProperty(root(), QStringLiteral("RecordingOptions"), value);
}

double AppProps::getAudioBoost()
{
    const double boost = getIntegerProperty(root(), QStringLiteral("AudioBoost"), 100) / 100.0;
    return std::max(boost, 1.0);
}

void AppProps::setAudioBoost(double value)
{
    // nearbyint rounds in the default mode, to nearest with halves to even (1.125 -> 112).
    const double hundredths = std::nearbyint(value * 100.0);
    int stored = 100;
    if (hundredths >= static_cast<double>(std::numeric_limits<int>::max()))
        stored = std::numeric_limits<int>::max();
    else if (hundredths > 100.0) // also false for NaN
        stored = static_cast<int>(hundredths);
    setIntegerProperty(root(), QStringLiteral("AudioBoost"), stored);
}

bool AppProps::getAutoAttachSkin()
{
    const auto value = rawValue(reg::Hive::CurrentUser, root(), QStringLiteral("AttachDefaultSkin"));
    return !(value && std::holds_alternative<std::string>(*value) && std::get<std::string>(*value) == "0");
}

void AppProps::setAutoAttachSkin(bool value)
{
    setStringProperty(
        root(), QStringLiteral("AttachDefaultSkin"), value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString AppProps::getDefaultSkin()
{
    return getStringProperty(root(), QStringLiteral("DefaultSkin"));
}

void AppProps::setDefaultSkin(const QUuid& skinId)
{
    setStringProperty(root(), QStringLiteral("DefaultSkin"), skinId.toString(QUuid::WithBraces).toUpper());
}

bool AppProps::useWebmail()
{
    return hasProperty(root(), QStringLiteral("Webmail"));
}

void AppProps::setUseWebmail(bool value)
{
    if (value)
        setStringProperty(root(), QStringLiteral("Webmail"), QStringLiteral("true"));
    else
        deleteProperty(root(), QStringLiteral("Webmail"));
}

int AppProps::getAccessibilityLevel()
{
    return getIntegerProperty(root(), QStringLiteral("AccessibilityLevel"), 0);
}

void AppProps::setAccessibilityLevel(int value)
{
    setIntegerProperty(root(), QStringLiteral("AccessibilityLevel"), value);
}

int AppProps::getVolume()
{
    return getIntegerProperty(root(), QStringLiteral("Volume"), -800);
}

void AppProps::setVolume(int value)
{
    setIntegerProperty(root(), QStringLiteral("Volume"), value);
}

QString AppProps::getCaptureDevice()
{
    return getStringProperty(root(), QStringLiteral("CaptureDevice"));
}

void AppProps::setCaptureDevice(const QString& value)
{
    setStringProperty(root(), QStringLiteral("CaptureDevice"), value);
}

// --- Paths --------------------------------------------------------------------------------------

IDirectoryInfoPtr AppProps::getMurmexNotesDirectory()
{
    const QString stored = getStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"));
    if (!stored.isEmpty()) {
        IDirectoryInfoPtr dir = DirectoryInfo::create(stored);
        if (dir->Exists())
            return dir;
    }
    return setMurmexNotesDefaultDir();
}

void AppProps::setMurmexNotesDirectory(const IDirectoryInfoPtr& dir)
{
    if (dir)
        setStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"), dir->FullName());
}

IDirectoryInfoPtr AppProps::setMurmexNotesDefaultDir()
{
    IDirectoryInfoPtr documents = SystemInfo::MyDocuments();
    if (!documents) // no documents folder on this desktop: the home folder takes its place
        documents = SystemInfo::getSpecialFolder(40);
    if (!documents)
        documents = DirectoryInfo::create(QString());
    IDirectoryInfoPtr notes = DirectoryInfo::create(documents, translate("My Voice Messages"));
    notes->createDirectories();
    // Settings that cannot be stored were told once; every later look at the folder finds it
    // again by its default name.
    setStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"), notes->FullName());
    return notes;
}

QString AppProps::getDiaryDirectory()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("DiaryDirectory"));
}

void AppProps::setDiaryDirectory(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("DiaryDirectory"), value);
}

IFileInfoPtr AppProps::getLameEncoderPath()
{
    const QString name = QStringLiteral("LameEncoder");
    const QString user = getStringProperty(subKey(kPaths), name);
    if (!user.isEmpty())
        return FileInfo::create(user);
    auto machine = RegistryKey::LocalMachine(true);
    if (machine->openSubKey(subKey(kPaths))) {
        const QString path = machine->getStringValue(name);
        if (!path.isEmpty())
            return FileInfo::create(path);
    }
    // Inside an office program only a stored encoder counts.
    if (isAddInVariant())
        return nullptr;
    IFileInfoPtr own = lameEncoderLibrary();
    if (own->Exists())
        setStringProperty(subKey(kPaths), name, own->FullName());
    return own;
}

void AppProps::setLameEncoderPath(const IFileInfoPtr& file)
{
    if (file)
        setStringProperty(subKey(kPaths), QStringLiteral("LameEncoder"), file->FullName());
    else
        deleteProperty(subKey(kPaths), QStringLiteral("LameEncoder"));
}

bool AppProps::isEmailModeSelected()
{
    if (getIntegerProperty(subKey(kPaths), QStringLiteral("EmailModelSelected"), 0) != 0)
        return true;
    if (!useWebmail())
        return false;
    setEmailModeSelected(true);
    return true;
}

void AppProps::setEmailModeSelected(bool value)
{
    setIntegerProperty(subKey(kPaths), QStringLiteral("EmailModelSelected"), value ? 1 : 0);
}

QString AppProps::getFileToLaunch()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("FileToLaunch"));
}

void AppProps::setFileToLaunch(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("FileToLaunch"), value);
}

QString AppProps::getFotoFile()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("FotoFile"));
}

void AppProps::setFotoFile(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("FotoFile"), value);
}

QString AppProps::getAttachFotoDir()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("AttachFotoDir"));
}

void AppProps::setAttachFotoDir(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("AttachFotoDir"), value);
}

QString AppProps::getSoundFileImportDir()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("SoundFileImportDir"));
}

void AppProps::setSoundFileImportDir(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("SoundFileImportDir"), value);
}

// --- PreferredEncoding --------------------------------------------------------------------------

TAudioFormat AppProps::getPreferredAudioFormat(const QString& modulename)
{
    const auto value = intValue(subKey(kPreferredEncoding), modulename);
    // The office add-in records WMA unless told otherwise; the main program MP3.
    if (!value || *value < tafWma || *value > tafAdpcm)
        return isAddInVariant() ? tafWma : tafMp3;
    return static_cast<TAudioFormat>(*value);
}

void AppProps::setPreferredAudioFormat(const QString& modulename, TAudioFormat format)
{
    setIntegerProperty(subKey(kPreferredEncoding), modulename, format);
}

void AppProps::removeAudioFormat(TAudioFormat format)
{
    if (format != tafMp3)
        return;
    for (const char* purpose : { "email", "foto", "default" }) {
        if (getPreferredAudioFormat(QString::fromLatin1(purpose)) == tafMp3)
            setPreferredAudioFormat(QString::fromLatin1(purpose), tafWma);
    }
}

// --- AlternateFileAssociations ------------------------------------------------------------------

void AppProps::setAlternateFileAssociation(const QString& extension, const QString& progId)
{
    if (progId == QLatin1String(kOwnProgId))
        return;
    setStringProperty(subKey(kAlternateFileAssociations), extension, progId);
}

QString AppProps::getAlternateFileAssociation(const QString& extension)
{
    return getStringProperty(subKey(kAlternateFileAssociations), extension);
}

// --- Zudevavez ----------------------------------------------------------------------------------

QString AppProps::getInitializedVersion()
{
    return getStringProperty(subKey(kZudevavez), QStringLiteral("Initialized"));
}

void AppProps::setInitializedVersion(const QString& version)
{
    setStringProperty(subKey(kZudevavez), QStringLiteral("Initialized"), version);
}

QString AppProps::getLastUpdateCheck()
{
    return getStringProperty(subKey(kZudevavez), QStringLiteral("LastUpdateCheck"));
}

void AppProps::setLastUpdateCheck(const QDate& day)
{
    setStringProperty(
        subKey(kZudevavez), QStringLiteral("LastUpdateCheck"), day.toString(QStringLiteral("yyyy-MM-dd")));
}

bool AppProps::getDoDeleteImage()
{
    return getIntegerProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"), 0) == 1;
}

void AppProps::setDoDeleteImage(bool value)
{
    setIntegerProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"), value ? 1 : 0);
}

void AppProps::resetWarnings()
{
    deleteProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"));
    deleteProperty(subKey(kZudevavez), QStringLiteral("DontShowDiaryFotoWarning"));
}

bool AppProps::isFacebookTested()
{
    return getIntegerProperty(subKey(kZudevavez), QStringLiteral("FacebookTested"), 0) == 1;
}

void AppProps::setFacebookTested(bool value)
{
    setIntegerProperty(subKey(kZudevavez), QStringLiteral("FacebookTested"), value ? 1 : 0);
}

bool AppProps::isHelpPageHidden(const QString& pageName)
{
    return hasProperty(subKey(kZudevavez), pageName);
}

void AppProps::setHelpPageHidden(const QString& pageName, bool hidden)
{
    if (hidden)
        setStringProperty(subKey(kZudevavez), pageName, QStringLiteral("1"));
    else
        deleteProperty(subKey(kZudevavez), pageName);
}

// --- Export -------------------------------------------------------------------------------------

// The sign-in reference posts on the user's behalf: it is kept as a secret of the user, never in
// the settings. One found there (kept so before) moves out of them at its first read.
QString AppProps::getFacebookReference()
{
    const QString inSettings = getStringProperty(subKey(kExport), QStringLiteral("Facebook"));
    if (inSettings.isEmpty())
        return UserSecrets::read(QStringLiteral("Facebook"));
    if (UserSecrets::write(QStringLiteral("Facebook"), inSettings))
        deleteProperty(subKey(kExport), QStringLiteral("Facebook"));
    return inSettings;
}

void AppProps::setFacebookReference(const QString& value)
{
    UserSecrets::write(QStringLiteral("Facebook"), value);
    if (hasProperty(subKey(kExport), QStringLiteral("Facebook")))
        deleteProperty(subKey(kExport), QStringLiteral("Facebook"));
}

// --- Machine-wide -------------------------------------------------------------------------------

bool AppProps::getInitialFileAssociation(const QString& kind)
{
    auto machine = RegistryKey::LocalMachine(true);
    if (!machine->openSubKey(root()))
        return false;
    return machine->getStringValue(QStringLiteral("InitialFileAssociation") + kind) == u"1";
}

QString AppProps::getApplicationVersion()
{
    // The main program is built together with this code, so the build's version is its version,
    // whether or not the program file is where the installation would put it.
    return buildVersionText();
}

// --- Languages ----------------------------------------------------------------------------------

QString AppProps::getPreferredLanguage()
{
    const QString stored = getStringProperty(root(), QStringLiteral("Language"));
    return stored.isEmpty() ? currentLanguage() : stored;
}

bool AppProps::setPreferredLanguage(const QString& lang)
{
    if (lang == getPreferredLanguage())
        return false;
    setStringProperty(root(), QStringLiteral("Language"), lang);
    setLanguage(lang);
    return true;
}

QString AppProps::getShortLanguageAbbrev()
{
    const QString prefix = currentLanguage().left(2).toLower();
    if (prefix == u"de" || prefix == u"es" || prefix == u"fr")
        return prefix;
    return QStringLiteral("en");
}

QStringList AppProps::getSupportedLanguages()
{
    return { QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Español"),
        QStringLiteral("Français") };
}

QString AppProps::languageNameToAbbrev(const QString& name)
{
    if (name == u"Deutsch")
        return QStringLiteral("de_DE");
    if (name == u"Español")
        return QStringLiteral("es_ES");
    if (name == u"Français")
        return QStringLiteral("fr_FR");
    return QStringLiteral("en_US");
}

int AppProps::getCurrentLanguageIndex(const QStringList& sl)
{
    const QString preferred = getPreferredLanguage();
    for (qsizetype i = 0; i < sl.size(); ++i) {
        if (languageNameToAbbrev(sl.at(i)) == preferred)
            return static_cast<int>(i);
    }
    return 1;
}

// --- Window placement ---------------------------------------------------------------------------

void AppProps::savePosition(const QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const Qt::WindowStates state = form->windowState();
    // The restored rectangle, so that a window closed maximized comes back to its old size.
    const QRect rect
        = state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? form->normalGeometry() : form->geometry();
    const int stateValue = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
    setIntegerProperty(subkey, name + QStringLiteral(".x"), rect.x());
    setIntegerProperty(subkey, name + QStringLiteral(".y"), rect.y());
    setIntegerProperty(subkey, name + QStringLiteral(".w"), rect.width());
    setIntegerProperty(subkey, name + QStringLiteral(".h"), rect.height());
    setIntegerProperty(subkey, name + QStringLiteral(".state"), stateValue);
}

void AppProps::restorePosition(QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const auto x = intValue(subkey, name + QStringLiteral(".x"));
    const auto y = intValue(subkey, name + QStringLiteral(".y"));
    const auto w = intValue(subkey, name + QStringLiteral(".w"));
    const auto h = intValue(subkey, name + QStringLiteral(".h"));
    const auto state = intValue(subkey, name + QStringLiteral(".state"));
    if (!x || !y || !w || !h || !state)
        return;
    form->setGeometry(*x, *y, *w, *h);
    if (*state == 2)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    else if (!onSomeScreen(QPoint(*x, *y)))
        form->move(0, 0);
}

void AppProps::saveXyPosition(const QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    setIntegerProperty(subkey, name + QStringLiteral(".x"), form->geometry().x());
    setIntegerProperty(subkey, name + QStringLiteral(".y"), form->geometry().y());
}

void AppProps::restoreXyPosition(QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const auto x = intValue(subkey, name + QStringLiteral(".x"));
    const auto y = intValue(subkey, name + QStringLiteral(".y"));
    if (!x || !y || !onSomeScreen(QPoint(*x, *y)))
        return;
    form->setGeometry(QRect(QPoint(*x, *y), form->size()));
}

// --- Mail threads -------------------------------------------------------------------------------

void AppProps::incrementMapiThreadCount()
{
    ++fEmailThreadCount;
}

void AppProps::decrementMapiThreadCount(QObject* /*sender*/)
{
    int count = fEmailThreadCount.load();
    while (count > 0 && !fEmailThreadCount.compare_exchange_weak(count, count - 1)) { }
}

bool AppProps::showMapiThreadWarning()
{
    const QString text = translate(
        "A mail window which was launched earlier is still open. Please close the mail window before "
        "continuing and click retry. If you click ignore, your email client may report an error.");
    std::vector<DialogButton> buttons;
    if (fModuleName == QLatin1String(kMainModule))
        buttons.push_back(DialogButton::Abort);
    buttons.push_back(DialogButton::Retry);
    buttons.push_back(DialogButton::Ignore);

    while (fEmailThreadCount > 0) {
        const DialogButton answer
            = UserDialogs::instance()->askQuestion(MessageKind::Warning, text, buttons, DialogButton::Retry);
        if (fEmailThreadCount <= 0)
            return true;
        if (answer == DialogButton::Abort)
            return false;
        if (answer != DialogButton::Retry) // Ignore, or a box closed some other way
            return true;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    return true;
}

} // namespace tellora
