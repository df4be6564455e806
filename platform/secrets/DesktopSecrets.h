#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

// The desktop's secret store (the Secret Service a desktop session runs, as GNOME Keyring or
// KWallet serve it), reached through libsecret, which is loaded at the first call. Each secret is
// found by its key under the suite's own schema. Where no store can be used (no session bus, no
// service on it, libsecret missing) every call says so, and the caller keeps the secret elsewhere.
//
// Every call waits for the service's answer, and a store may be slow to give one: the desktop can
// ask the user for a new keyring's password first, and a service that hangs keeps the bus waiting
// for long. So a call never runs on a window's thread, and it waits at most its bound: a store
// that has not answered by then (or whose wait the caller's stop token ends) counts as one that
// cannot be used, and its question is taken back.
namespace platform::secrets {

struct Wait {
    std::chrono::milliseconds bound = std::chrono::seconds(5);
    std::stop_token stop = {};
};

// Whether a store may be asked at all: a session bus is there. Waits on nothing (no library is
// loaded, no file read), so a window's thread may ask it.
bool mayBeAsked();

// The value kept under key; an empty optional when no store can be used, else the value ("" when
// none is kept).
std::optional<std::string> lookup(const std::string& key, const Wait& wait = {});

// Keeps value under key, labelled for the desktop's keyring window. False when no store can be used.
bool store(const std::string& key, const std::string& label, const std::string& value, const Wait& wait = {});

// Drops the value kept under key. False when no store can be used.
bool clear(const std::string& key, const Wait& wait = {});

} // namespace platform::secrets
