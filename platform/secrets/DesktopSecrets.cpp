#include "platform/secrets/DesktopSecrets.h"

#include "platform/loader/Forwarding.h"
#include "platform/loader/LazyLibrary.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

TELLORA_LAZY_LIBRARY(
    libsecret, TELLORA_LIBSECRET_SONAME, "libsecret", "keeps passwords in the desktop's keyring")

namespace platform::secrets {

bool mayBeAsked();

namespace {

const SecretSchema* schema()
{
    static const SecretSchema kSchema = { "org.brellion.Tellora.Secret", SECRET_SCHEMA_NONE,
        {
            { "key", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SecretSchemaAttributeType(0) },
        } };
    return &kSchema;
}

// The function of libsecret, or null when no store can be used: without a session bus libsecret
// would start one of its own, which no desktop would answer.
template <class Function> Function* function(const char* name)
{
    if (!mayBeAsked())
        return nullptr;
    try {
        return reinterpret_cast<Function*>(platform::loader::libsecret().function(name));
    } catch (const platform::loader::LibraryMissing&) {
        return nullptr;
    }
}

// The error's message is not needed: any error means the store cannot be used now.
bool failed(GError* error)
{
    if (!error)
        return false;
    if (auto* freeError = function<void(GError*)>("g_error_free"))
        freeError(error);
    return true;
}

// Runs call (which takes a GCancellable) and takes its question back once the wait's bound has
// passed or its stop token is asked to stop: libsecret's calls end at once with an error then.
template <class Call> auto bounded(const Wait& wait, Call&& call)
{
    auto* make = function<GCancellable*()>("g_cancellable_new");
    auto* cancel = function<void(GCancellable*)>("g_cancellable_cancel");
    auto* release = function<void(gpointer)>("g_object_unref");
    if (!make || !cancel || !release)
        return call(nullptr);
    GCancellable* cancellable = make();
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;
    std::jthread watch([&](std::stop_token own) {
        std::unique_lock lock(mutex);
        // The caller's stop wakes the watch; the lock keeps the wake from slipping in before it waits.
        std::stop_callback callerStops(wait.stop, [&] {
            std::lock_guard wake(mutex);
            answered.notify_all();
        });
        answered.wait_for(lock, own, wait.bound, [&] { return done || wait.stop.stop_requested(); });
        if (!done)
            cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    answered.notify_all();
    watch.join();
    release(cancellable);
    return result;
}

} // namespace

bool mayBeAsked()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
}

std::optional<std::string> lookup(const std::string& key, const Wait& wait)
{
    auto* find = function<decltype(secret_password_lookup_sync)>("secret_password_lookup_sync");
    auto* release = function<decltype(secret_password_free)>("secret_password_free");
    if (!find || !release)
        return std::nullopt;
    GError* error = nullptr;
    gchar* value = bounded(wait, [&](GCancellable* cancellable) {
        return find(schema(), cancellable, &error, "key", key.c_str(), nullptr);
    });
    if (failed(error))
        return std::nullopt;
    std::string result = value ? value : "";
    if (value)
        release(value);
    return result;
}

bool store(const std::string& key, const std::string& label, const std::string& value, const Wait& wait)
{
    auto* keep = function<decltype(secret_password_store_sync)>("secret_password_store_sync");
    if (!keep)
        return false;
    GError* error = nullptr;
    const gboolean stored = bounded(wait, [&](GCancellable* cancellable) {
        return keep(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), cancellable, &error,
            "key", key.c_str(), nullptr);
    });
    return !failed(error) && stored;
}

bool clear(const std::string& key, const Wait& wait)
{
    auto* drop = function<decltype(secret_password_clear_sync)>("secret_password_clear_sync");
    if (!drop)
        return false;
    GError* error = nullptr;
    bounded(wait, [&](GCancellable* cancellable) {
        return drop(schema(), cancellable, &error, "key", key.c_str(), nullptr);
    });
    return !failed(error);
}

} // namespace platform::secrets
