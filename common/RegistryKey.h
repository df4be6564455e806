#pragma once

#include "common/CommonExport.h"
#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tellora {

// One registry root with an access mode and at most one open key. Readers turn missing and
// mistyped values into defaults; only writes and the guarded deleteSubKeyTree throw.
class TELLORA_COMMON_EXPORT RegistryKey {
public:
    using Hive = platform::registry::Hive;

    // Read-only objects refuse writes; the others may write.
    RegistryKey(Hive root, bool readOnly);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    static std::unique_ptr<RegistryKey> CurrentUser(bool readOnly);
    static std::unique_ptr<RegistryKey> LocalMachine(bool readOnly);
    static std::unique_ptr<RegistryKey> Users(bool readOnly);
    static std::unique_ptr<RegistryKey> CurrentConfig(bool readOnly);
    // Always with full access, whatever readOnly says.
    static std::unique_ptr<RegistryKey> ClassesRoot(bool readOnly);

    bool openSubKey(const QString& subkey);
    // Closes the key opened before, then opens subkey below the root ("Software\Brellion\Tellora"),
    // creating it when canCreate. True when the key is open afterwards.
    bool openSubKey(const QString& subkey, bool canCreate);
    // Closes the open key; the object stays usable (the owner frees it).
    void close();
    // The path of the open key below the root; empty when none is open.
    QString Name() const;

    // Empty when missing or not a string.
    QString getStringValue(const QString& name) const;
    // Throw ERegistryException when the write fails.
    void setStringValue(const QString& name, const QString& value);
    void setIntValue(const QString& name, int value);
    // As the integer 1 or 0.
    void setBooleanValue(const QString& name, bool value);
    // defaultValue when missing or not an integer.
    int getIntValue(const QString& name, int defaultValue) const;
    // Non-zero integer; false when missing or not an integer.
    bool getBooleanValue(const QString& name) const;
    // Cleared first.
    void getSubKeyNames(QStringList& names) const;
    void getValueNames(QStringList& names) const;
    // Deletes subkey (below the open key) with everything below it. Refuses to delete the whole
    // root: with no key open and an empty subkey it throws Exception and deletes nothing.
    void deleteSubKeyTree(const QString& subkey);

private:
    void setValue(const QString& name, const platform::registry::Value& value);
    std::string currentPath() const;

    bool fOpened = false;
    Hive fRoot;
    bool fReadOnly;
    QString fCurrentKey;
};

} // namespace tellora
