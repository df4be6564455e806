#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <QUrl>

namespace tellora {

// The outside addresses the suite talks to. Each has a built-in default over https and can be
// replaced by a string value under "Software\Brellion\Tellora\Services" (a test points them at
// its loopback server; an installation may point them at its own mirror). A stored value that
// is not an http or https address with a host is ignored, so a damaged setting never sends a
// request to a file or a script.
//
//   ProductSite          the product web site: help pages, command pages, e-mail and show pages,
//                        greeting cards, the skin and sound catalogue
//   UploadService        the web service that takes uploads and posts to the social network
//   SkinServer           the server skins are downloaded from
//   AdvertisementPrefix  addresses the help window lets through without a look
class TELLORA_COMMON_EXPORT ServiceAddresses {
public:
    static QUrl productSite();
    static QUrl uploadService();
    static QUrl skinServer();
    static QString advertisementPrefix();

    // base with pathAndQuery put after its path: productPage("/email.php"),
    // uploadPage("/Tellora.php?a=b"). A leading "/" is added when missing.
    static QUrl productPage(const QString& pathAndQuery);
    static QUrl uploadPage(const QString& pathAndQuery);
    static QUrl skinServerPage(const QString& pathAndQuery);
    static QUrl joined(const QUrl& base, const QString& pathAndQuery);

    // The value names under the Services key.
    static constexpr const char* kProductSite = "ProductSite";
    static constexpr const char* kUploadService = "UploadService";
    static constexpr const char* kSkinServer = "SkinServer";
    static constexpr const char* kAdvertisementPrefix = "AdvertisementPrefix";
    static QString settingsKey();
};

} // namespace tellora
