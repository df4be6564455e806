/*
 * Checks that service addresses come from the stored settings where these hold a usable web
 * address, and from built-in defaults otherwise. Store writes a setting, the ServiceAddresses
 * getters are then asked for the result, and clear runs before and after each test so that none
 * sees an address stored by another.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/ServiceAddresses.h"

using namespace tellora;

namespace {

class Addresses : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        // A setting that a test stores has to be named in this list, or it stays behind for the
        // tests that follow.
        for (const char* name : { ServiceAddresses::kProductSite, ServiceAddresses::kUploadService,
                 ServiceAddresses::kSkinServer, ServiceAddresses::kAdvertisementPrefix })
            AppProps::deleteProperty(ServiceAddresses::settingsKey(), QLatin1String(name));
    }
    static void store(const char* name, const char* value)
    {
        // Name and value are read as Latin-1, so plain ASCII addresses pass unchanged.
        AppProps::setStringProperty(
            ServiceAddresses::settingsKey(), QLatin1String(name), QLatin1String(value));
    }
};

TEST_F(Addresses, DefaultsAreHttps)
{
    for (const QUrl& url : { ServiceAddresses::productSite(), ServiceAddresses::uploadService(),
             ServiceAddresses::skinServer(), QUrl(ServiceAddresses::advertisementPrefix()) })
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << url.toString().toStdString();
}

TEST_F(Addresses, StoredValueReplacesTheDefault)
{
    // Plain http with a port is accepted from the settings, although the defaults are https.
    store(ServiceAddresses::kUploadService, "http://127.0.0.1:40123");
    EXPECT_EQ(ServiceAddresses::uploadService(), QUrl(QStringLiteral("http://127.0.0.1:40123")));
    EXPECT_EQ(ServiceAddresses::uploadPage(QStringLiteral("/Tellora.php?a=1&b=2")).toString(),
        QStringLiteral("http://127.0.0.1:40123/Tellora.php?a=1&b=2"));
    // The other addresses keep their defaults.
    EXPECT_EQ(ServiceAddresses::productSite().scheme(), QStringLiteral("https"));
}

TEST_F(Addresses, StoredValueThatIsNoWebAddressIsIgnored)
{
    // The first two have a scheme that is not for web pages, the third has none, and the last has
    // no host.
    for (const char* bad : { "file:///etc/passwd", "javascript:alert(1)", "not an address", "http://" }) {
        store(ServiceAddresses::kProductSite, bad);
        EXPECT_EQ(ServiceAddresses::productSite(), QUrl(QStringLiteral("https://www.tellora.net"))) << bad;
    }
}

TEST_F(Addresses, JoinKeepsOneSlashAndTheBasePath)
{
    struct Case {
        const char* base;
        const char* tail;
        const char* joined;
    };
    const Case cases[] = {
        { "https://h.example", "/email.php", "https://h.example/email.php" },
        { "https://h.example/", "email.php", "https://h.example/email.php" },
        { "https://h.example/site/", "/help/en/a.html", "https://h.example/site/help/en/a.html" },
        { "http://127.0.0.1:8080", "/show.php?0123", "http://127.0.0.1:8080/show.php?0123" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceAddresses::joined(QUrl(QLatin1String(c.base)), QLatin1String(c.tail)).toString(),
            QLatin1String(c.joined))
            << c.base << " + " << c.tail;
}

} // namespace
