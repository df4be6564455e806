#include "common/SettingsValues.h"

#include "common/FileStamp.h"
#include "common/RegistryKey.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"

#include <QStringList>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace tellora::settings {

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

QString lastWriteFailure()
{
    UnstoredSettings& state = unstoredSettings();
    std::lock_guard lock(state.mutex);
    return state.lastFailure;
}

unsigned failedWrites()
{
    UnstoredSettings& state = unstoredSettings();
    std::lock_guard lock(state.mutex);
    return state.failures;
}

} // namespace tellora::settings
