#pragma once

#include "platform/registry/Registry.h"

#include <QString>

#include <optional>
#include <string>

// The values of the user's settings file as the suite's settings read and write them: what a
// write that the file did not take leaves in the process in its place, and how such a write is
// told to the user. AppProps is the only reader and writer; its files share these.
namespace tellora::settings {

namespace reg = platform::registry;

// What the process keeps of a value instead of the file: nothing when the file holds what was
// stored last; an empty value when the value was deleted.
std::optional<std::optional<reg::Value>> keptValue(const QString& subkey, const QString& name);

// After a write: the value the file did not take is kept; a value the file took is the file's,
// and the file takes the values kept before it too.
void keepValue(const QString& subkey, const QString& name, std::optional<reg::Value> value, bool stored);

// The raw value under a key of the hive, or nothing when the key or value is missing or the hive
// cannot be read.
std::optional<reg::Value> rawValue(reg::Hive hive, const QString& subkey, const QString& name);

// The user's integer value, or nothing when it is missing or of another type.
std::optional<int> intValue(const QString& subkey, const QString& name);

// Tells the user once per process and file that the settings are not kept, and why.
void tellUnstoredSettings(const std::string& refusal, const std::string& cause);

// A write that did not reach the settings file: remembered for the window that asked for it and
// told once.
void writeFailed(const reg::RegistryError& error);

// Writes one value under subkey of the user's key, creating the key; false when the file did
// not take it.
bool storeValue(const QString& subkey, const QString& name, const reg::Value& value);

// The sentence about the last write that did not reach the file; empty while all did.
QString lastWriteFailure();
// How many writes of this process did not reach the file.
unsigned failedWrites();

} // namespace tellora::settings
