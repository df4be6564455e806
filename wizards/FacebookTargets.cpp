/*
 * Turns the chosen post target into the list type and permissions the web service needs, and
 * builds the sign-in address from them. applyFacebookTarget has to run before
 * facebookAuthorizationUrl, which reads the permissions and the change-of-user mark it leaves in
 * info. The reference identifier is kept in the application settings, not in info.
 */
#include "wizards/FacebookTargets.h"

#include "common/AppProps.h"
#include "common/ServiceAddresses.h"

#include <QUuid>

namespace tellora {

FacebookTargetNeeds facebookTargetNeeds(FacebookTarget target)
{
    switch (target) {
    case FacebookTarget::OwnWall:
        return {};
    case FacebookTarget::FriendsWall:
        return { QStringLiteral("friends"), {}, true };
    case FacebookTarget::FriendList:
        return { QStringLiteral("friendlists"), {}, true };
    case FacebookTarget::LikedPage:
        return { QStringLiteral("likes"), QStringLiteral("user_likes"), true };
    case FacebookTarget::AdministeredPage:
        return { QStringLiteral("pages"), QStringLiteral("manage_pages"), true };
    case FacebookTarget::FanPage:
        // The service knows the fan page: no recipient to pick.
        return { QStringLiteral("friends"), {}, false };
    }
    // Reached only by a value outside the enumeration, which is then treated like the user's own
    // wall.
    return {};
}

bool applyFacebookTarget(RFacebookInfo& info, FacebookTarget target, bool changeUser)
{
    const FacebookTargetNeeds needs = facebookTargetNeeds(target);
    info.ListType = needs.listType;
    info.PermissonsNeeded = needs.permissionsNeeded;
    // Reset on each call, so a change of user asked for earlier does not stick when the step is
    // run again.
    info.ChangeFacebookUser = false;
    if (changeUser) {
        AppProps::setFacebookReference(QString());
        info.PermissionsRequested.clear();
        info.ChangeFacebookUser = true;
    }
    return needs.needsRecipient;
}

QString newFacebookReference()
{
    // Id128 writes the 16 bytes without braces or dashes, which gives the 32 digits.
    const QString reference = QUuid::createUuid().toString(QUuid::Id128).toLower();
    AppProps::setFacebookReference(reference);
    return reference;
}

QUrl facebookAuthorizationUrl(const QString& reference, const RFacebookInfo& info)
{
    QString query = QStringLiteral("/facebook/authorize.php?ref=")
        + QString::fromLatin1(QUrl::toPercentEncoding(reference))
        + (info.ChangeFacebookUser ? QStringLiteral("&intro=changeuser") : QStringLiteral("&intro=start"));
    if (!info.PermissonsNeeded.isEmpty())
        query += QStringLiteral("&extperms=")
            + QString::fromLatin1(QUrl::toPercentEncoding(info.PermissonsNeeded));
    return ServiceAddresses::uploadPage(query);
}

} // namespace tellora
