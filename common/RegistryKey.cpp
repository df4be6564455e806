/*
 * Reads and writes registry values below one hive, holding the open key as a normalized path and
 * not as a system handle. openSubKey sets that path; the other methods convert it to UTF-8 and
 * hand it to reg::Registry together with the hive on each call. Standard exceptions from there end
 * in a default or an empty list for readers, and in an ERegistryException for writers, which all
 * go through setValue.
 */
#include "common/RegistryKey.h"

#include "common/ERegistryException.h"
#include "common/Translation.h"

namespace tellora {

namespace reg = platform::registry;

namespace {

// Key paths are kept without leading, trailing or doubled separators, so that "", "\" and "\\"
// all name the root and the guard below sees them as such. A "/" is part of a key name
// ("audio/mpeg"), not a separator.
QString normalizedKey(const QString& key)
{
    // For example "\Software\\Brellion\" becomes "Software\Brellion", and "\\" becomes the empty
    // string.
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QStringList toQStringList(const std::vector<std::string>& names)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return list;
}

} // namespace

RegistryKey::RegistryKey(Hive root, bool readOnly)
    : fRoot(root)
    , fReadOnly(readOnly)
{
}

RegistryKey::~RegistryKey()
{
    close();
}

std::unique_ptr<RegistryKey> RegistryKey::CurrentUser(bool readOnly)
{
    return std::make_unique<RegistryKey>(Hive::CurrentUser, readOnly);
}

std::unique_ptr<RegistryKey> RegistryKey::LocalMachine(bool readOnly)
{
    return std::make_unique<RegistryKey>(Hive::LocalMachine, readOnly);
}

std::unique_ptr<RegistryKey> RegistryKey::Users(bool readOnly)
{
    return std::make_unique<RegistryKey>(Hive::Users, readOnly);
}

std::unique_ptr<RegistryKey> RegistryKey::CurrentConfig(bool readOnly)
{
    return std::make_unique<RegistryKey>(Hive::CurrentConfig, readOnly);
}

std::unique_ptr<RegistryKey> RegistryKey::ClassesRoot(bool /*readOnly*/)
{
    return std::make_unique<RegistryKey>(Hive::ClassesRoot, false);
}

bool RegistryKey::openSubKey(const QString& subkey)
{
    return openSubKey(subkey, false);
}

bool RegistryKey::openSubKey(const QString& subkey, bool canCreate)
{
    // Closing comes first, so a failed open leaves no key open; later calls cannot act on the
    // previous key by mistake.
    close();
    const QString key = normalizedKey(subkey);
    const std::string path = utf8(key);
    bool present = false;
    try {
        // createKey runs only when the key does not exist and canCreate is set; an existing key is
        // opened as it is.
        present
            = reg::Registry::keyExists(fRoot, path) || (canCreate && reg::Registry::createKey(fRoot, path));
    } catch (const std::exception&) {
        present = false; // an unreadable hive opens nothing
    }
    if (!present)
        return false;
    fCurrentKey = key;
    fOpened = true;
    return true;
}

void RegistryKey::close()
{
    fOpened = false;
    fCurrentKey.clear();
}

QString RegistryKey::Name() const
{
    return fCurrentKey;
}

// Empty when no key is open, so the value methods then address the root of the hive itself.
std::string RegistryKey::currentPath() const
{
    return utf8(fCurrentKey);
}

QString RegistryKey::getStringValue(const QString& name) const
{
    try {
        const auto value = reg::Registry::getValue(fRoot, currentPath(), utf8(name));
        // The type is tested before std::get, which would throw on another alternative. Nothing is
        // converted: an integer value read as a string gives an empty string.
        if (value && std::holds_alternative<std::string>(*value))
            return QString::fromStdString(std::get<std::string>(*value));
    } catch (const std::exception&) {
    }
    return {};
}

int RegistryKey::getIntValue(const QString& name, int defaultValue) const
{
    try {
        const auto value = reg::Registry::getValue(fRoot, currentPath(), utf8(name));
        // A number stored as text, such as "5", is not parsed and gives defaultValue.
        if (value && std::holds_alternative<std::int32_t>(*value))
            return std::get<std::int32_t>(*value);
    } catch (const std::exception&) {
    }
    return defaultValue;
}

bool RegistryKey::getBooleanValue(const QString& name) const
{
    return getIntValue(name, 0) != 0;
}

void RegistryKey::setValue(const QString& name, const reg::Value& value)
{
    const QString failure = QStringLiteral("Failed to set data for '%1'").arg(name);
    // The refusal comes before the registry is touched, and with the same exception type as a
    // failed write, so callers need only one handler.
    if (fReadOnly)
        throw ERegistryException(failure);
    try {
        reg::Registry::setValue(fRoot, currentPath(), utf8(name), value);
    } catch (const std::exception& ex) {
        throw ERegistryException(failure + QStringLiteral(": ") + QString::fromUtf8(ex.what()));
    }
}

void RegistryKey::setStringValue(const QString& name, const QString& value)
{
    setValue(name, utf8(value));
}

void RegistryKey::setIntValue(const QString& name, int value)
{
    // Stored as the std::int32_t alternative because getIntValue, and through it getBooleanValue,
    // accepts no other.
    setValue(name, std::int32_t { value });
}

void RegistryKey::setBooleanValue(const QString& name, bool value)
{
    setValue(name, std::int32_t { value ? 1 : 0 });
}

void RegistryKey::getSubKeyNames(QStringList& names) const
{
    // Cleared before the query, so a failing one leaves an empty list and not the caller's old
    // names.
    names.clear();
    try {
        names = toQStringList(reg::Registry::subKeyNames(fRoot, currentPath()));
    } catch (const std::exception&) {
    }
}

void RegistryKey::getValueNames(QStringList& names) const
{
    names.clear();
    try {
        names = toQStringList(reg::Registry::valueNames(fRoot, currentPath()));
    } catch (const std::exception&) {
    }
}

void RegistryKey::deleteSubKeyTree(const QString& subkey)
{
    const QString key = normalizedKey(subkey);
    // Both parts are compared in normalized form, so a subkey of "\" is caught too. The test
    // precedes the read-only one, so a read-only object also throws here.
    if (fCurrentKey.isEmpty() && key.isEmpty())
        throw Exception(translate("Error: Trying to delete the complete registry tree! Aborted"));
    // Unlike setValue, a read-only object ignores the call without an exception.
    if (fReadOnly)
        return;
    // With "Software\Brellion" open, "Tellora" gives "Software\Brellion\Tellora", and an empty
    // subkey gives the open key itself. In that case fCurrentKey keeps naming the key after its
    // deletion, until close or openSubKey.
    const QString path = fCurrentKey.isEmpty() ? key
        : key.isEmpty()                        ? fCurrentKey
                                               : fCurrentKey + u'\\' + key;
    try {
        reg::Registry::deleteKeyTree(fRoot, utf8(path));
    } catch (const std::exception&) {
        // Like the other readers and the delete of a file handle: a failed delete is silent.
    }
}

} // namespace tellora
