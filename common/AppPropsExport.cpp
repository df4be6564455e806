#include "common/AppProps.h"

#include "common/UserSecrets.h"

namespace tellora {

namespace {

constexpr const char* kExport = "Export";

} // namespace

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

} // namespace tellora
