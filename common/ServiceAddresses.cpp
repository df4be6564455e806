/*
 * Gives the web addresses of outside services, each taken from a stored setting when that is
 * usable and from a built-in default otherwise. Page addresses come from joining a path onto the
 * address found. Nothing is cached here, so each call looks the setting up again.
 */
#include "common/ServiceAddresses.h"

#include "common/AppProps.h"
#include "platform/net/WebAddress.h"

namespace tellora {

namespace {

QUrl configured(const char* name, const char* builtIn)
{
    const QString stored = AppProps::getStringProperty(ServiceAddresses::settingsKey(), QLatin1String(name));
    if (!stored.isEmpty()) {
        // Strict parsing makes malformed text an invalid address instead of repairing it, so the
        // default is used.
        const QUrl url(stored.trimmed(), QUrl::StrictMode);
        if (platform::net::isWebAddress(url))
            return url;
    }
    return QUrl(QLatin1String(builtIn));
}

} // namespace

QString ServiceAddresses::settingsKey()
{
    return AppProps::subKey(QStringLiteral("Services"));
}

QUrl ServiceAddresses::productSite()
{
    return configured(kProductSite, "https://www.tellora.net");
}

QUrl ServiceAddresses::uploadService()
{
    return configured(kUploadService, "https://upload.tellora.net");
}

QUrl ServiceAddresses::skinServer()
{
    return configured(kSkinServer, "https://skins.tellora.net");
}

QString ServiceAddresses::advertisementPrefix()
{
    return configured(kAdvertisementPrefix, "https://ads.tellora.net/").toString();
}

QUrl ServiceAddresses::joined(const QUrl& base, const QString& pathAndQuery)
{
    QString tail = pathAndQuery;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    // A query left on the base would end up in front of the added path. For example, base path
    // /shop// with page.php?a=b gives /shop/page.php?a=b.
    QString head = base.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (head.endsWith(QLatin1Char('/')))
        head.chop(1);
    return QUrl(head + tail);
}

QUrl ServiceAddresses::productPage(const QString& pathAndQuery)
{
    return joined(productSite(), pathAndQuery);
}

QUrl ServiceAddresses::uploadPage(const QString& pathAndQuery)
{
    return joined(uploadService(), pathAndQuery);
}

QUrl ServiceAddresses::skinServerPage(const QString& pathAndQuery)
{
    return joined(skinServer(), pathAndQuery);
}

} // namespace tellora
