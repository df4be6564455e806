#include "platform/secrets/DesktopSecrets.h"

#include "platform/loader/Forwarding.h"
#include "platform/loader/LazyLibrary.h"

#include <libsecret/secret.h>

#include <cstdlib>

TELLORA_LAZY_LIBRARY(
    libsecret, TELLORA_LIBSECRET_SONAME, "libsecret", "keeps passwords in the desktop's keyring")

namespace platform::secrets {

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
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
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

} // namespace

std::optional<std::string> lookup(const std::string& key)
{
    auto* find = function<decltype(secret_password_lookup_sync)>("secret_password_lookup_sync");
    auto* release = function<decltype(secret_password_free)>("secret_password_free");
    if (!find || !release)
        return std::nullopt;
    GError* error = nullptr;
    gchar* value = find(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (failed(error))
        return std::nullopt;
    std::string result = value ? value : "";
    if (value)
        release(value);
    return result;
}

bool store(const std::string& key, const std::string& label, const std::string& value)
{
    auto* keep = function<decltype(secret_password_store_sync)>("secret_password_store_sync");
    if (!keep)
        return false;
    GError* error = nullptr;
    const gboolean stored = keep(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
        &error, "key", key.c_str(), nullptr);
    return !failed(error) && stored;
}

bool clear(const std::string& key)
{
    auto* drop = function<decltype(secret_password_clear_sync)>("secret_password_clear_sync");
    if (!drop)
        return false;
    GError* error = nullptr;
    drop(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    return !failed(error);
}

} // namespace platform::secrets
