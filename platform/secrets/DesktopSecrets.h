#pragma once

#include <optional>
#include <string>

// The desktop's secret store (the Secret Service a desktop session runs, as GNOME Keyring or
// KWallet serve it), reached through libsecret, which is loaded at the first call. Each secret is
// found by its key under the suite's own schema. Where no store can be used (no session bus, no
// service on it, libsecret missing) every call says so, and the caller keeps the secret elsewhere.
//
// Calls wait for the service's answer: call them where a short wait does no harm.
namespace platform::secrets {

// The value kept under key; an empty optional when no store can be used, else the value ("" when
// none is kept).
std::optional<std::string> lookup(const std::string& key);

// Keeps value under key, labelled for the desktop's keyring window. False when no store can be used.
bool store(const std::string& key, const std::string& label, const std::string& value);

// Drops the value kept under key. False when no store can be used.
bool clear(const std::string& key);

} // namespace platform::secrets
